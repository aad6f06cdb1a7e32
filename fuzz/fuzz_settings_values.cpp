// libFuzzer harness: the typed reads of the settings store and the tab settings
// reader. Any text is stored under one key and read back as every type, under one
// of several locales (the first input byte). A read gives the key's default unless
// the text reads as that type; a value that reads is finite, keeps the control's
// range, and reads back the same from the text the program itself would write.
#include "FuzzCheck.h"

#include "panels/TabSettings.h"
#include "platform/Platform.h"
#include "platform/SettingsValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

using namespace Platform;

namespace {

const QString App = QStringLiteral("FuzzSettings");
const QString Section = QStringLiteral("Values");
const QString Key = QStringLiteral("Value");

// Locales whose numbers differ: the decimal sign, the group sign (a blank, an
// apostrophe), the minus sign and the digits.
const char *const Locales[] = {"C", "en_US", "de_DE", "fr_FR", "de_CH", "sv_SE", "ar_EG", "fa_IR", "hi_IN", "nb_NO"};

template <typename T> T Take(const uint8_t *&data, size_t &size)
{
    T v{};
    const size_t n = std::min(size, sizeof v);
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
}

bool SameFloat(float a, float b) { return a == b && std::signbit(a) == std::signbit(b); }

// The text the program writes for a value reads back as that value.
void CheckWritten(float f, double d, int32_t l)
{
    if (std::isfinite(f)) {
        // 7 significant digits: the text stays the same once read.
        const QString text = SingleToText(f);
        SaveSetting(App, Section, Key, text);
        const float back = GetSettingSingle(App, Section, Key, std::numeric_limits<float>::quiet_NaN());
        Check(std::isfinite(back));
        Check(SingleToText(back) == text);
        Check(std::fabs(double(back) - double(f)) <= std::fabs(double(f)) * 1e-6 || std::fabs(f) < 1e-37f);
    }
    if (std::isfinite(d)) {
        const QString text = DoubleToText(d);
        SaveSetting(App, Section, Key, text);
        const double back = GetSettingDouble(App, Section, Key, std::numeric_limits<double>::quiet_NaN());
        Check(std::isfinite(back));
        // 15 significant digits: the text stays the same once read.
        Check(DoubleToText(back) == text);
        Check(std::fabs(back - d) <= std::fabs(d) * 1e-14);
    }
    SaveSetting(App, Section, Key, LongToText(l));
    Check(GetSettingLong(App, Section, Key, l ^ 1) == l);
    for (bool b : {false, true}) {
        SaveSetting(App, Section, Key, BoolText(b));
        Check(GetSettingBool(App, Section, Key, !b) == b);
    }
}

// The text reaches the settings file and is read from it again unchanged: another
// application name is given a copy of the file, so its store reads it from disk.
void CheckThroughFile(const QString &text)
{
    static const QString reread = QStringLiteral("FuzzSettingsReread");
    SaveSetting(App, Section, Key, text);
    FlushSettings();
    static const QByteArray from = QFile::encodeName(SettingsFilePath(App));
    static const QByteArray to = QFile::encodeName(SettingsFilePath(reread));
    static const QByteArray copy = to + ".new";
    std::string bytes;
    if (std::FILE *in = std::fopen(from.constData(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            bytes.append(buffer, n);
        std::fclose(in);
    }
    std::FILE *out = std::fopen(copy.constData(), "wb");
    Check(out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fclose(out) == 0);
    // A new file in its place, so the store sees a change and reads it.
    Check(std::rename(copy.constData(), to.constData()) == 0);
    Check(GetSetting(reread, Section, Key, QStringLiteral("<missing>")) == text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Memory-backed when possible: every input writes the settings file.
    static QTemporaryDir config(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fuzz_settings_XXXXXX")
                                                                         : QDir::tempPath() + QStringLiteral("/fuzz_settings_XXXXXX"));
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    KeepApplication<QCoreApplication>("fuzz_settings_values");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t locale = Take<uint8_t>(data, size);
    QLocale::setDefault(QLocale(QString::fromLatin1(Locales[locale % std::size(Locales)])));
    const int32_t a = Take<int32_t>(data, size), b = Take<int32_t>(data, size);
    float fa = Take<float>(data, size), fb = Take<float>(data, size);
    const double raw = Take<double>(data, size);
    if (!std::isfinite(fa))
        fa = 0;
    if (!std::isfinite(fb))
        fb = 1;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    CheckThroughFile(text);
    Check(GetSetting(App, Section, Key, QString()) == text);

    // Whole numbers: an integer text is taken as written; a decimal text is rounded
    // half to even; anything else, or beyond 32 bits, gives the default.
    int32_t whole = 0;
    const bool wholeOk = SettingTextToLong(text, whole);
    const int32_t l = GetSettingLong(App, Section, Key, a);
    Check(l == (wholeOk ? whole : a));
    int32_t exact = 0;
    double d = 0;
    const bool numberOk = TextToDouble(text, d);
    Check(!numberOk || std::isfinite(d));
    if (TextToLong(text, exact)) {
        Check(wholeOk && whole == exact);
    } else if (numberOk) {
        const double r = std::nearbyint(d);
        const bool fits = r >= double(std::numeric_limits<int32_t>::min()) && r <= double(std::numeric_limits<int32_t>::max());
        Check(wholeOk == fits);
        Check(!fits || double(whole) == r);
    } else {
        Check(!wholeOk);
    }

    // Numbers: finite, the text's value, else the default.
    const double dv = GetSettingDouble(App, Section, Key, raw);
    if (numberOk)
        Check(dv == d);
    else
        Check(std::memcmp(&dv, &raw, sizeof dv) == 0);
    const float sv = GetSettingSingle(App, Section, Key, fa);
    if (numberOk && std::isfinite(float(d)))
        Check(sv == float(d));
    else
        Check(SameFloat(sv, fa));

    // True / False in any case, else a number (non-zero is true), else the default.
    const QString t = text.trimmed();
    const bool boolDefault = a & 1;
    const bool bv = GetSettingBool(App, Section, Key, boolDefault);
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        Check(bv);
    else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        Check(!bv);
    else if (numberOk)
        Check(bv == (d != 0));
    else
        Check(bv == boolDefault);

    // The tab reader: the control's range holds, or the default is given.
    const TabSettings::Reader reader(App, Section);
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    const int32_t rl = reader.Long(Key, a, lo, hi);
    Check(rl >= lo && rl <= hi);
    Check(rl == (l >= lo && l <= hi ? l : a));
    const int32_t rw = reader.Whole(Key, a);
    Check(rw == (numberOk ? CLng(d) : a));
    if (numberOk)
        Check(double(rw) == std::clamp(std::nearbyint(d), double(std::numeric_limits<int32_t>::min()),
                                       double(std::numeric_limits<int32_t>::max())));
    const float flo = std::min(fa, fb), fhi = std::max(fa, fb);
    const float rs = reader.Single(Key, fa, flo, fhi);
    Check(rs >= flo && rs <= fhi);
    Check(reader.Bool(Key, boolDefault) == bv);
    Check(reader.Text(Key, QString()) == text);

    // A missing key gives the default of every read.
    DeleteSetting(App, Section, Key);
    Check(GetSettingLong(App, Section, Key, a) == a);
    Check(SameFloat(GetSettingSingle(App, Section, Key, fa), fa));
    Check(GetSettingBool(App, Section, Key, boolDefault) == boolDefault);

    CheckWritten(fa, raw, a);
    return 0;
}
