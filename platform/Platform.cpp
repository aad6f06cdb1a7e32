#include "Platform.h"

#include "platform/DebugLog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Platform {

QString ProgramName() { return QStringLiteral("KorvaneX7"); }

QString ProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists: the folder of the running executable,
    // never the working folder.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

// ---------------------------------------------------------------- automation
QString AutomationFile() { return qEnvironmentVariable("KORVANEX7_AUTOMATION"); }
bool AutomationOn() { return !AutomationFile().isEmpty(); }

void AutomationWrite(const QString &text)
{
    const QString path = AutomationFile();
    if (path.isEmpty())
        return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        f.write(text.toUtf8());
        f.close();
    }
}

// ---------------------------------------------------------------- message boxes
int MsgBox(const QString &text, int style, const QString &title)
{
    const QString t = title.isEmpty() ? ProgramName() : title;
    if (AutomationOn()) {
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        AutomationWrite(QStringLiteral("MSGBOX\n") + t + QLatin1Char('\n') + lines + QStringLiteral("\n.\n"));
        return 1;
    }
    // Without a window system to answer on (no application object, or the offscreen
    // platform of the tests) a modal box would wait for ever: report it on stderr.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(t), qPrintable(text));
        return 1;
    }
    QMessageBox box;
    box.setWindowTitle(t);
    box.setText(text);
    switch (style & 0x70) {
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return 1;
}

// ---------------------------------------------------------------- numbers
QChar DecimalSign() { return QLocale().decimalPoint().at(0); }

// The application object sets the C library's locale from the environment, and
// under a locale with a decimal comma printf writes "1,5e+00" and strtod stops at
// a '.'. The digits here go through to_chars, which writes as printf does in the
// "C" locale, and are read back in that locale.
double CStrToDouble(const char *text, char **end)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text, end, c);
}

// v as printf's "%.<decimals>e" writes it in the "C" locale; returns the length.
static int ScientificText(char (&buf)[64], double v, int decimals)
{
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, decimals);
    *r.ptr = 0;
    return int(r.ptr - buf);
}

// The text of a number as the program's settings and labels hold it: the shortest
// text that reads back to the same value at the type's precision (7 significant
// digits for a Single, 15 for a Double), the locale's decimal sign, and the
// exponent form "1.5E-05" / "1E+07" below 0.0001 or from 10^digits up.
static QString VbNumberText(double v, int digits)
{
    if (v == 0)
        return QStringLiteral("0");
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString mant;
    int exp10 = 0;
    for (int p = 1; p <= digits; ++p) {
        char buf[64];
        ScientificText(buf, v, p - 1);
        double back = CStrToDouble(buf);
        const bool same = digits <= 7 ? float(back) == float(v) : back == v;
        // Within half a unit of the last digit of the largest double, the rounding
        // goes past it and the text would read back as infinity: the digits of the
        // nearest values below are written instead.
        for (double w = v; p == digits && std::isinf(back);) {
            w = std::nextafter(w, 0.0);
            ScientificText(buf, w, p - 1);
            back = CStrToDouble(buf);
        }
        if (same || p == digits) {
            const QString s = QString::fromLatin1(buf);
            const int e = s.indexOf(QLatin1Char('e'));
            mant = s.left(e);
            exp10 = s.mid(e + 1).toInt();
            break;
        }
    }
    const bool neg = mant.startsWith(QLatin1Char('-'));
    if (neg)
        mant.remove(0, 1);
    QString digitsOnly = mant;
    digitsOnly.remove(QLatin1Char('.'));
    while (digitsOnly.size() > 1 && digitsOnly.endsWith(QLatin1Char('0')))
        digitsOnly.chop(1);
    const QChar dp = DecimalSign();
    QString out;
    if (exp10 < -4 || exp10 >= digits) {
        out = digitsOnly.left(1);
        if (digitsOnly.size() > 1)
            out += dp + digitsOnly.mid(1);
        out += QStringLiteral("E%1%2").arg(exp10 < 0 ? QLatin1Char('-') : QLatin1Char('+')).arg(std::abs(exp10), 2, 10, QLatin1Char('0'));
    } else if (exp10 < 0) {
        out = QStringLiteral("0") + dp + QString(-exp10 - 1, QLatin1Char('0')) + digitsOnly;
    } else {
        const int intDigits = exp10 + 1;
        if (digitsOnly.size() <= intDigits)
            out = digitsOnly + QString(intDigits - digitsOnly.size(), QLatin1Char('0'));
        else
            out = digitsOnly.left(intDigits) + dp + digitsOnly.mid(intDigits);
    }
    return neg ? QLatin1Char('-') + out : out;
}

QString SingleToText(float v) { return VbNumberText(double(v), 7); }
QString DoubleToText(double v) { return VbNumberText(v, 15); }
QString LongToText(int64_t v) { return QString::number(v); }

// |v| rounded half away from zero to `decimals` places, as the decimal digits of
// |v| x 10^decimals (at least decimals + 1 of them). The rounding works on the
// value's 15 significant digits, so 2.675 shows 2.68 as it reads, not as the
// nearest binary value 2.67499999... would round.
static std::string RoundedDigits(double v, int decimals)
{
    const double a = std::fabs(v);
    std::string n;
    if (std::isfinite(a) && a != 0) {
        char buf[64];
        const int len = ScientificText(buf, a, 14);   // d.dddddddddddddde+XX
        const std::string_view text(buf, size_t(len));
        const size_t e = text.find('e');
        std::string d(1, buf[0]);
        d.append(text.substr(2, e - 2));              // 15 significant digits
        const int exp10 = std::atoi(buf + e + 1);
        const int keep = exp10 + 1 + decimals;        // digits before the cut
        if (keep >= int(d.size())) {
            n = d + std::string(size_t(keep) - d.size(), '0');
        } else if (keep >= 0) {
            n = d.substr(0, size_t(keep));
            if (d[size_t(keep)] >= '5') {
                int i = int(n.size()) - 1;
                while (i >= 0 && n[size_t(i)] == '9')
                    n[size_t(i--)] = '0';
                if (i >= 0)
                    ++n[size_t(i)];
                else
                    n.insert(n.begin(), '1');
            }
        }
    }
    if (n.empty())
        n.push_back('0');
    if (int(n.size()) < decimals + 1)
        n.insert(0, size_t(decimals + 1) - n.size(), '0');
    return n;
}

namespace {
// A format pattern taken apart: literal prefix, a number part of '0', '#', '.' and
// ',', then a literal suffix. An unescaped '%' multiplies by 100; "\x" and "..."
// are literals.
struct FormatPattern {
    bool used = false;
    QString pattern, prefix, suffix;
    bool percent = false, hasNumber = false;
    int decimals = 0, minInt = 0;
};

FormatPattern ParsePattern(const QString &pattern)
{
    FormatPattern f;
    f.used = true;
    f.pattern = pattern;
    QString num;
    int state = 0; // 0 prefix, 1 number, 2 suffix
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            (state == 0 ? f.prefix : f.suffix) += pattern[++i];
            if (state == 1)
                state = 2;
            continue;
        }
        if (c == QLatin1Char('"')) {
            const int end = pattern.indexOf(QLatin1Char('"'), i + 1);
            const QString lit = pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            if (state == 1)
                state = 2;
            (state == 0 ? f.prefix : f.suffix) += lit;
            i = end < 0 ? pattern.size() : end;
            continue;
        }
        const bool numChar = c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',');
        if (numChar && state < 2) {
            state = 1;
            num += c;
            continue;
        }
        if (c == QLatin1Char('%'))
            f.percent = true;
        if (state == 1)
            state = 2;
        (state == 0 ? f.prefix : f.suffix) += c;
    }
    f.hasNumber = !num.isEmpty();
    const int dot = num.indexOf(QLatin1Char('.'));
    f.decimals = dot < 0 ? 0 : int(num.size() - dot - 1);
    f.minInt = int((dot < 0 ? num : num.left(dot)).count(QLatin1Char('0')));
    return f;
}

// The read-outs format the same few patterns with every frame.
const FormatPattern &PatternOf(const QString &pattern)
{
    static thread_local std::array<FormatPattern, 8> kept;
    static thread_local size_t next = 0;
    for (const FormatPattern &f : kept)
        if (f.used && f.pattern == pattern)
            return f;
    FormatPattern &slot = kept[next];
    next = (next + 1) % kept.size();
    slot = ParsePattern(pattern);
    return slot;
}
} // namespace

QString Format(double v, const QString &pattern)
{
    const FormatPattern &f = PatternOf(pattern);
    if (f.percent)
        v *= 100.0;
    if (!f.hasNumber)
        return f.prefix + f.suffix;
    const std::string digits = RoundedDigits(v, f.decimals);
    // Leading zeros beyond the pattern's '0' places go; '#' places show nothing for 0.
    size_t ipStart = 0, ipEnd = digits.size() - size_t(f.decimals);
    while (int(ipEnd - ipStart) > f.minInt && digits[ipStart] == '0')
        ++ipStart;
    const int pad = std::max(0, f.minInt - int(ipEnd - ipStart));
    // A value that rounds to zero at the places shown carries no sign.
    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    QString out;
    out.reserve(1 + f.prefix.size() + pad + qsizetype(digits.size()) + 1 + f.suffix.size());
    if (v < 0 && !isZero)
        out += QLatin1Char('-');
    out += f.prefix;
    out += QString(pad, QLatin1Char('0'));
    out += QLatin1StringView(digits.data() + ipStart, qsizetype(ipEnd - ipStart));
    if (f.decimals > 0) {
        out += DecimalSign();
        out += QLatin1StringView(digits.data() + ipEnd, f.decimals);
    }
    out += f.suffix;
    return out;
}

template <typename T> static T RoundHalfEven(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::nearbyint(v); // default rounding mode: half to even
    if (r >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (r <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    return T(r);
}

int32_t CLng(double v) { return RoundHalfEven<int32_t>(v); }
int16_t CInt(double v) { return RoundHalfEven<int16_t>(v); }
QString Hex(uint32_t v) { return QString::number(v, 16).toUpper(); }
QString BoolText(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

bool TextToBool(const QString &text, bool defaultValue)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok)
        return d != 0;
    return defaultValue;
}

bool TextToLong(const QString &text, int32_t &out)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    out = int32_t(v);
    return true;
}

bool TextToDouble(const QString &text, double &out)
{
    // A text with the locale's decimal sign follows the locale's rules; any other
    // text was written with "." or "," on a machine with the other sign. "." is
    // never taken for a thousands separator, so "0.5" is a half under every locale.
    const QString t = text.trimmed();
    bool ok = false;
    double v = 0;
    if (t.contains(DecimalSign()))
        v = QLocale().toDouble(t, &ok);
    if (!ok) {
        QString u = t;
        u.replace(QLatin1Char(','), QLatin1Char('.'));
        v = QLocale::c().toDouble(u, &ok);
    }
    if (ok && std::isfinite(v)) {
        out = v;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- colours
QColor ToQColor(uint32_t colour)
{
    if (colour & 0x80000000u) {
        const QPalette pal = QGuiApplication::palette();
        switch (colour & 0xFF) {
        case 5: return pal.color(QPalette::Base);          // window background
        case 8: return pal.color(QPalette::Text);          // window text
        case 15: return pal.color(QPalette::Button);       // button face
        case 18: return pal.color(QPalette::ButtonText);   // button text
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 16: return pal.color(QPalette::Dark);         // button shadow
        case 20: return pal.color(QPalette::Light);        // button highlight
        case 17: return pal.color(QPalette::Disabled, QPalette::Text);
        case 4: return pal.color(QPalette::Window);        // menu
        case 24: return pal.color(QPalette::ToolTipBase);
        case 23: return pal.color(QPalette::ToolTipText);
        default: return pal.color(QPalette::Window);
        }
    }
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

uint32_t FromQColor(const QColor &c) { return RGB(c.red(), c.green(), c.blue()); }

// ---------------------------------------------------------------- twips
static double LogicalDpiX()
{
    if (auto *s = QGuiApplication::primaryScreen())
        return s->logicalDotsPerInchX() > 0 ? s->logicalDotsPerInchX() : 96.0;
    return 96.0;
}
static double LogicalDpiY()
{
    if (auto *s = QGuiApplication::primaryScreen())
        return s->logicalDotsPerInchY() > 0 ? s->logicalDotsPerInchY() : 96.0;
    return 96.0;
}
double TwipsPerPixelX() { return 1440.0 / LogicalDpiX(); }
double TwipsPerPixelY() { return 1440.0 / LogicalDpiY(); }
int TwipsToPixelsX(double twips) { return int(std::lround(twips / TwipsPerPixelX())); }
int TwipsToPixelsY(double twips) { return int(std::lround(twips / TwipsPerPixelY())); }
double PixelsToTwipsX(double px) { return px * TwipsPerPixelX(); }
double PixelsToTwipsY(double px) { return px * TwipsPerPixelY(); }

// ---------------------------------------------------------------- fonts
// The program names Windows fonts; each is drawn in a Debian font whose widths come
// closest to it: Liberation for the Arial family (the same widths), Liberation Sans for
// MS Sans Serif (close to Arial's widths; DejaVu Sans is some 15 % wider and cut
// "0.03V/div" off on the channel tabs), Liberation Sans Narrow for the small, narrow
// Small Fonts, Comic Neue for Comic Sans MS.
namespace {
struct FontStandIn {
    const char *name;
    const char *family;
    double scale; // size factor for captions up to 9 pt, where the stand-in must be drawn smaller to fit
};
// Arial Narrow and Comic Sans MS caption the tabs' small round buttons (24 x 16 pixels,
// an 18-pixel face): at their full size "cmp", "FFT", "null" and "trig" reach past the
// face onto the bevel, so at caption sizes their stand-ins are drawn a little smaller.
const FontStandIn kStandIns[] = {
    {"Arial", "Liberation Sans", 1.0},
    {"Aerial", "Liberation Sans", 1.0},
    {"Arial Black", "Liberation Sans", 1.0},
    {"Arial Narrow", "Liberation Sans Narrow", 0.85},
    {"Comic Sans MS", "Comic Neue", 0.9},
    {"Small Fonts", "Liberation Sans Narrow", 1.0},
    {"MS Sans Serif", "Liberation Sans", 1.0},
    {"Microsoft Sans Serif", "Liberation Sans", 1.0},
};
constexpr double kCaptionPoints = 9.0;
} // namespace

void InstallFontSubstitutes()
{
    for (const FontStandIn &s : kStandIns)
        QFont::insertSubstitution(QString::fromLatin1(s.name), QString::fromLatin1(s.family));
}

bool LoadIconFont()
{
    static int id = -2;
    if (id != -2)
        return id >= 0;
    id = -1;
    const QStringList candidates = {QStringLiteral(":/fonts/KorvaneX7.ttf"),
                                    QDir(ProgramFolder()).filePath(QStringLiteral("KorvaneX7.ttf"))};
    for (const QString &c : candidates) {
        if (QFile::exists(c)) {
            id = QFontDatabase::addApplicationFont(c);
            if (id >= 0)
                break;
        }
    }
    return id >= 0;
}

static double StandInScale(const QString &name)
{
    for (const FontStandIn &s : kStandIns)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return s.scale;
    return 1.0;
}

double FontSize(const QFont &font)
{
    const double scale = StandInScale(font.family());
    const double size = font.pointSizeF() / scale;
    return size <= kCaptionPoints + 1e-6 ? size : font.pointSizeF();
}

QFont MakeFont(const QString &name, double pointSize, bool bold, bool italic, bool underline)
{
    QFont f(name);
    if (pointSize > 0)
        f.setPointSizeF(pointSize <= kCaptionPoints ? pointSize * StandInScale(name) : pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    // The system draws these fonts glyph by glyph at their advances, with no pair
    // kerning and no ligatures; laid out the same way, Latin text also skips the
    // shaper, which read-outs that change with every frame would otherwise run.
    f.setKerning(false);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// ---------------------------------------------------------------- shell
bool OpenDocument(const QString &target)
{
    if (AutomationOn()) {
        AutomationWrite(QStringLiteral("OPEN ") + target + QLatin1Char('\n'));
        return true;
    }
    const QUrl url = target.contains(QStringLiteral("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    return QDesktopServices::openUrl(url);
}

QString SaveFileDialog(QWidget *parent, const QString &title, const QString &filter, const QString &initialName)
{
    if (AutomationOn())
        return qEnvironmentVariable("KORVANEX7_SAVE_AS");
    // The chosen name is where a save starts, not always a file that is written, so
    // the dialog never asks about replacing it; the caller owns what gets written.
    return QFileDialog::getSaveFileName(parent, title, initialName, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString OSProductName() { return QSysInfo::prettyProductName(); }

void SelectWindowSystem()
{
    // The toolkit's X11 backing store sends repainted areas through shared memory,
    // and then waits for a round trip with the server before it repaints any of them
    // again. The program repaints small areas (the trigger status box) at every tick,
    // each of which would wait so; its plots reach the server through shared memory
    // of their own (ScreenSurface). Small areas go better in the requests themselves.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    // Window shapes, positions and stacking need X11, also inside a Wayland session.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // Without an X server the toolkit would abort the process; say why instead.
        std::fprintf(stderr, "KorvaneX7 needs an X11 display, and DISPLAY is not set.\n"
                             "Start it in a desktop session, or without one under xvfb-run.\n");
        std::exit(1);
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
}

namespace {
void (*g_sleepObserver)(int) = nullptr;
}

void SetSleepObserver(void (*observer)(int ms)) { g_sleepObserver = observer; }

void Sleep(int ms)
{
    if (g_sleepObserver)
        g_sleepObserver(ms);
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

} // namespace Platform
