#include "PropertyBag.h"

#include "platform/Platform.h"

#include <cmath>

PropertyBag::PropertyBag(std::initializer_list<std::pair<QString, QString>> pairs)
{
    for (const auto &p : pairs) {
        const int i = Find(p.first);
        if (i >= 0)
            m_items[size_t(i)].second = p.second;
        else
            m_items.push_back(p);
    }
}

int PropertyBag::Find(const QString &key) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].first.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool PropertyBag::Contains(const QString &key) const { return Find(key) >= 0; }

QString PropertyBag::ReadProperty(const QString &key, const QString &defaultValue) const
{
    const int i = Find(key);
    return i >= 0 ? m_items[size_t(i)].second : defaultValue;
}

bool PropertyBag::ReadBool(const QString &key, bool defaultValue) const
{
    const int i = Find(key);
    if (i < 0)
        return defaultValue;
    return Platform::TextToBool(m_items[size_t(i)].second, defaultValue);
}

int PropertyBag::ReadInt(const QString &key, int defaultValue) const
{
    const int i = Find(key);
    if (i < 0)
        return defaultValue;
    const QString t = m_items[size_t(i)].second.trimmed();
    // Colours are often written in hexadecimal: "&H8000000F" or "0x0098B6BC".
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        QString h = t.mid(2);
        if (h.endsWith(QLatin1Char('&')))
            h.chop(1);
        bool ok = false;
        const uint v = h.toUInt(&ok, 16);
        return ok ? int(v) : defaultValue;
    }
    double d = 0;
    if (!Platform::TextToDouble(t, d) || !std::isfinite(d))
        return defaultValue;
    return Platform::CLng(d);
}

double PropertyBag::ReadDouble(const QString &key, double defaultValue) const
{
    const int i = Find(key);
    if (i < 0)
        return defaultValue;
    double d = 0;
    if (!Platform::TextToDouble(m_items[size_t(i)].second.trimmed(), d) || !std::isfinite(d))
        return defaultValue;
    return d;
}

void PropertyBag::WriteProperty(const QString &key, const QString &value, const QString &defaultValue)
{
    const int i = Find(key);
    if (value == defaultValue) {
        if (i >= 0)
            m_items.erase(m_items.begin() + i);
        return;
    }
    if (i >= 0)
        m_items[size_t(i)].second = value;
    else
        m_items.emplace_back(key, value);
}

void PropertyBag::WriteBool(const QString &key, bool value, bool defaultValue)
{
    WriteProperty(key, Platform::BoolText(value), Platform::BoolText(defaultValue));
}

void PropertyBag::WriteInt(const QString &key, int value, int defaultValue)
{
    WriteProperty(key, QString::number(value), QString::number(defaultValue));
}

void PropertyBag::WriteDouble(const QString &key, double value, double defaultValue)
{
    WriteProperty(key, Platform::DoubleToText(value), Platform::DoubleToText(defaultValue));
}

QFont PropertyBag::ReadFont(const QString &prefix, const QString &defaultName, double defaultSize) const
{
    const QString name = ReadProperty(prefix + QStringLiteral("_Name"), defaultName);
    double size = ReadDouble(prefix + QStringLiteral("_Size"), defaultSize);
    if (!(size > 0) || size > 1000)
        size = defaultSize;
    return Platform::MakeFont(name, size, ReadBool(prefix + QStringLiteral("_Bold"), false),
                              ReadBool(prefix + QStringLiteral("_Italic"), false),
                              ReadBool(prefix + QStringLiteral("_Underline"), false));
}

void PropertyBag::WriteFont(const QString &prefix, const QFont &font, const QString &defaultName, double defaultSize)
{
    WriteProperty(prefix + QStringLiteral("_Name"), font.family(), defaultName);
    // Sizes keep four decimal places, so a size read back compares equal to the default.
    const double size = std::round(Platform::FontSize(font) * 10000.0) / 10000.0;
    WriteProperty(prefix + QStringLiteral("_Size"), Platform::DoubleToText(size), Platform::DoubleToText(defaultSize));
    WriteBool(prefix + QStringLiteral("_Bold"), font.bold(), false);
    WriteBool(prefix + QStringLiteral("_Italic"), font.italic(), false);
    WriteBool(prefix + QStringLiteral("_Underline"), font.underline(), false);
}

QStringList PropertyBag::Keys() const
{
    QStringList keys;
    for (const auto &p : m_items)
        keys << p.first;
    return keys;
}

void PropertyBag::SaveToSettings(const QString &appName, const QString &section) const
{
    for (const auto &p : m_items)
        Platform::SaveSetting(appName, section, p.first, p.second);
}

PropertyBag PropertyBag::LoadFromSettings(const QString &appName, const QString &section)
{
    PropertyBag bag;
    for (const QString &k : Platform::GetSettingKeys(appName, section))
        bag.m_items.emplace_back(k, Platform::GetSetting(appName, section, k, QString()));
    return bag;
}
