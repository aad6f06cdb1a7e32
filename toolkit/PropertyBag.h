// The design data of a toolkit control: its persisted properties as text values
// under keys that match without regard to case. A window configures each of its
// controls by handing it a bag (ReadProperties) and can collect the control's
// current design data again (WriteProperties). A value equal to its default is
// never stored, so reading it back with the same default gives the same value.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

class PropertyBag
{
public:
    PropertyBag() = default;
    PropertyBag(std::initializer_list<std::pair<QString, QString>> pairs);

    bool Contains(const QString &key) const;
    // The stored text, or defaultValue when the key is absent.
    QString ReadProperty(const QString &key, const QString &defaultValue) const;
    bool ReadBool(const QString &key, bool defaultValue) const;
    int ReadInt(const QString &key, int defaultValue) const;          // half to even, saturating
    double ReadDouble(const QString &key, double defaultValue) const;

    // Stores value unless it equals defaultValue (then any stored value is removed).
    void WriteProperty(const QString &key, const QString &value, const QString &defaultValue);
    void WriteBool(const QString &key, bool value, bool defaultValue);
    void WriteInt(const QString &key, int value, int defaultValue);
    void WriteDouble(const QString &key, double value, double defaultValue);

    // A font as five keys: prefix + "_Name", "_Size", "_Bold", "_Italic", "_Underline".
    QFont ReadFont(const QString &prefix, const QString &defaultName, double defaultSize) const;
    void WriteFont(const QString &prefix, const QFont &font, const QString &defaultName, double defaultSize);

    // Keys in the order they were first stored (as spelled when stored).
    QStringList Keys() const;
    bool IsEmpty() const { return m_items.empty(); }
    void Clear() { m_items.clear(); }

    // Settings store round trip: every stored key under appName/section.
    void SaveToSettings(const QString &appName, const QString &section) const;
    static PropertyBag LoadFromSettings(const QString &appName, const QString &section);

private:
    int Find(const QString &key) const;
    std::vector<std::pair<QString, QString>> m_items;
};

// The font the toolkit's controls fall back to when their design data names none.
inline constexpr const char *ToolkitDefaultFontName = "Aerial";

// Registers the toolkit's compiled-in resources (the icon font). Static libraries
// need this called once before the resources are used.
void KorvaneToolkit_InitResources();
