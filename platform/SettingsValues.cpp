/*
 * Turns stored setting texts into typed values. Each typed getter passes its default and a
 * converter to ReadTyped, which fetches the text, runs the converter and picks between result and
 * default. The converters report failure only through their return value, so they also serve texts
 * from elsewhere.
 */
#include "SettingsValues.h"

#include "Platform.h"
#include "platform/DebugLog.h"

#include <cmath>
#include <limits>

namespace Platform {

bool SettingTextToLong(const QString &text, int32_t &out)
{
    // The whole-number reading goes first; a text it refuses gets a second chance as a decimal.
    if (TextToLong(text, out))
        return true;
    double d = 0;
    if (!TextToDouble(text, d))
        return false;
    // The range is tested after rounding: 2147483647.4 passes as 2147483647, while 2147483647.5
    // rounds to 2147483648 and is refused before CLng sees it.
    const double r = std::nearbyint(d);
    if (r < double(std::numeric_limits<int32_t>::min()) || r > double(std::numeric_limits<int32_t>::max()))
        return false;
    out = CLng(d);
    return true;
}

bool SettingTextToDouble(const QString &text, double &out) { return TextToDouble(text, out); }

bool SettingTextToBool(const QString &text, bool &out)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        out = false;
        return true;
    }
    // The number is not rounded before the test, so a value of 0.5 counts as true.
    double d = 0;
    if (!TextToDouble(t, d))
        return false;
    out = d != 0;
    return true;
}

namespace {

void NoteUnreadable(const QString &appName, const QString &section, const QString &key, const QString &text)
{
    Korvane_Global::Log.PrintLog(QStringLiteral("Setting %1 [%2] %3: unreadable value \"%4\", default used")
                                     .arg(appName, section, key, text));
}

// The stored value read by `parse`; a missing key gives the default, and so does a
// value that does not convert, with a line in the debug log.
template <typename T, typename Parse>
T ReadTyped(const QString &appName, const QString &section, const QString &key, T defaultValue, Parse parse)
{
    // The null default marks a missing key, which returns without a log line; an empty but
    // non-null text still goes to the parser.
    const QString text = GetSetting(appName, section, key, QString());
    if (text.isNull())
        return defaultValue;
    // A failing parser may leave anything in v; it is dropped.
    T v{};
    if (parse(text, v))
        return v;
    NoteUnreadable(appName, section, key, text);
    return defaultValue;
}

} // namespace

int32_t GetSettingLong(const QString &appName, const QString &section, const QString &key, int32_t defaultValue)
{
    return ReadTyped(appName, section, key, defaultValue, SettingTextToLong);
}

double GetSettingDouble(const QString &appName, const QString &section, const QString &key, double defaultValue)
{
    return ReadTyped(appName, section, key, defaultValue, SettingTextToDouble);
}

float GetSettingSingle(const QString &appName, const QString &section, const QString &key, float defaultValue)
{
    return ReadTyped(appName, section, key, defaultValue, [](const QString &text, float &out) {
        double v = 0;
        // 1e39 is finite as a double but infinite as a float, so the check follows the narrowing.
        if (!SettingTextToDouble(text, v) || !std::isfinite(float(v)))
            return false;
        out = float(v);
        return true;
    });
}

bool GetSettingBool(const QString &appName, const QString &section, const QString &key, bool defaultValue)
{
    return ReadTyped(appName, section, key, defaultValue, SettingTextToBool);
}

} // namespace Platform
