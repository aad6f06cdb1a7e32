// Reading a tab's settings section: each value falls back to its key's default
// when it is missing, does not convert, or lies outside its control's range.
#pragma once

#include <QString>
#include <cstdint>

namespace TabSettings {

class Reader {
public:
    Reader(const QString &appName, const QString &section) : app(appName), sec(section) {}

    QString Text(const QString &key) const;
    // "True"/"False" or a number (non-zero is true).
    bool Bool(const QString &key, bool defaultValue) const;
    // Decimal text; a fraction is rounded half to even.
    int32_t Long(const QString &key, int32_t defaultValue, int32_t lowest, int32_t highest) const;
    // The locale's decimal sign (or '.').
    float Single(const QString &key, float defaultValue) const;
    float Single(const QString &key, float defaultValue, float lowest, float highest) const;

private:
    QString app, sec;
};

} // namespace TabSettings
