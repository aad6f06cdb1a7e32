// Reading a tab's settings section: the platform's typed reads (a missing or
// unreadable value gives the key's default), plus the control's range: a value
// outside it gives the default too.
#pragma once

#include <QString>
#include <cstdint>

namespace TabSettings {

class Reader {
public:
    Reader(const QString &appName, const QString &section) : app(appName), sec(section) {}

    bool Bool(const QString &key, bool defaultValue) const;
    int32_t Long(const QString &key, int32_t defaultValue, int32_t lowest, int32_t highest) const;
    // A whole number as stored (a fraction rounded half to even, beyond the 32-bit range
    // the nearest end), for a control that ignores a value outside its own range and so
    // keeps the value it has; unreadable gives the default.
    int32_t Whole(const QString &key, int32_t defaultValue) const;
    float Single(const QString &key, float defaultValue) const;
    float Single(const QString &key, float defaultValue, float lowest, float highest) const;
    // The stored text as it is, for values that need a conversion of their own.
    QString Text(const QString &key, const QString &defaultValue) const;

private:
    QString app, sec;
};

} // namespace TabSettings
