/*
 * Each read passes the reader's application name and section to the platform's typed getters; the
 * ranged forms then check the result against the caller's limits.
 */
#include "TabSettings.h"

#include "platform/Platform.h"
#include "platform/SettingsValues.h"

#include <cfloat>

namespace TabSettings {

bool Reader::Bool(const QString &key, bool defaultValue) const
{
    return Platform::GetSettingBool(app, sec, key, defaultValue);
}

int32_t Reader::Long(const QString &key, int32_t defaultValue, int32_t lowest, int32_t highest) const
{
    const int32_t v = Platform::GetSettingLong(app, sec, key, defaultValue);
    // Both limits are themselves accepted, and a value outside is replaced, not clamped: with 0..3
    // and default 1, a stored 7 gives 1, not 3.
    return (v < lowest || v > highest) ? defaultValue : v;
}

int32_t Reader::Whole(const QString &key, int32_t defaultValue) const
{
    // Read as a double so that a fraction or a huge number reaches CLng intact: 2.5 becomes 2.
    const double v = Platform::GetSettingDouble(app, sec, key, double(defaultValue));
    return Platform::CLng(v);
}

float Reader::Single(const QString &key, float defaultValue) const
{
    return Platform::GetSettingSingle(app, sec, key, defaultValue);
}

float Reader::Single(const QString &key, float defaultValue, float lowest, float highest) const
{
    const float v = Platform::GetSettingSingle(app, sec, key, defaultValue);
    return (v < lowest || v > highest) ? defaultValue : v;
}

QString Reader::Text(const QString &key, const QString &defaultValue) const
{
    return Platform::GetSetting(app, sec, key, defaultValue);
}

} // namespace TabSettings
