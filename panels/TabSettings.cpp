#include "TabSettings.h"

#include "platform/Platform.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace TabSettings {

QString Reader::Text(const QString &key) const { return Platform::GetSetting(app, sec, key, QString()); }

bool Reader::Bool(const QString &key, bool defaultValue) const
{
    return Platform::TextToBool(Text(key), defaultValue);
}

int32_t Reader::Long(const QString &key, int32_t defaultValue, int32_t lowest, int32_t highest) const
{
    const QString t = Text(key);
    int32_t v = 0;
    if (!Platform::TextToLong(t, v)) {
        double d = 0;
        if (!Platform::TextToDouble(t, d) || d < double(std::numeric_limits<int32_t>::min()) - 0.5 ||
            d > double(std::numeric_limits<int32_t>::max()) + 0.5)
            return defaultValue;
        v = Platform::CLng(d);
    }
    return (v < lowest || v > highest) ? defaultValue : v;
}

float Reader::Single(const QString &key, float defaultValue) const
{
    return Single(key, defaultValue, -FLT_MAX, FLT_MAX);
}

float Reader::Single(const QString &key, float defaultValue, float lowest, float highest) const
{
    double d = 0;
    if (!Platform::TextToDouble(Text(key), d) || !std::isfinite(d) || d < double(lowest) || d > double(highest))
        return defaultValue;
    return float(d);
}

} // namespace TabSettings
