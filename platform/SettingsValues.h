// Typed reads of the settings store. The store holds texts ("True", "131", "0,5");
// a value that is missing or does not read as the wanted type gives the caller's
// default, so a damaged settings file never stops the program or leaks a wrong
// value into a control. Unreadable values are noted in the debug log.
#pragma once

#include <QString>
#include <cstdint>

namespace Platform {

// A whole number in decimal; a decimal text is rounded half to even; outside the
// 32-bit range gives the default.
int32_t GetSettingLong(const QString &appName, const QString &section, const QString &key, int32_t defaultValue);
// A number written with the locale's decimal sign, "." or ","; not finite gives the default.
float GetSettingSingle(const QString &appName, const QString &section, const QString &key, float defaultValue);
double GetSettingDouble(const QString &appName, const QString &section, const QString &key, double defaultValue);
// "True" / "False" in any case, or a number (non-zero is true).
bool GetSettingBool(const QString &appName, const QString &section, const QString &key, bool defaultValue);

// The conversions behind them, for texts read elsewhere: true when the text reads.
bool SettingTextToLong(const QString &text, int32_t &out);
bool SettingTextToDouble(const QString &text, double &out);
bool SettingTextToBool(const QString &text, bool &out);

} // namespace Platform
