// Numbers as text the way the program has always written and read them: the
// shortest text that reads back, format patterns, rounding half to even, and
// reading whatever decimal sign the text uses.
#include "Platform.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <string_view>

namespace Platform {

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

} // namespace Platform
