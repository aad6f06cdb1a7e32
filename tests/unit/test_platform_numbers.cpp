// Number text of the platform layer under a point and a comma locale: the texts the
// settings store and the labels hold, the rounding of patterns and conversions.
#include "platform/Platform.h"
#include "core/Korvane_Global.h"
#include "CommaCLocale.h"

#include <QLocale>
#include <QTest>
#include <functional>
#include <cmath>
#include <limits>

using namespace Platform;

namespace {
// Each case runs under a point locale and under a comma locale; the comma row
// expects the same text with its decimal sign changed.
void addBothLocales(const char *name, const QString &pointText, std::function<void(QTestData &)> values)
{
    // One call adds two rows, such as "en_US half" and "de_DE half", so the name given has to be
    // unique only within its table.
    for (const char *loc : {"en_US", "de_DE"}) {
        const bool comma = QByteArray(loc) == "de_DE";
        QString expected = pointText;
        // Every point in the text is exchanged, so the expected text may hold a point only as its
        // decimal sign.
        if (comma)
            expected.replace(QLatin1Char('.'), QLatin1Char(','));
        // The order of the values is fixed: locale first, then what the callback streams, then the
        // expected text. The addColumn calls of each table must follow the same order and types.
        QTestData &row = QTest::addRow("%s %s", loc, name) << QString::fromLatin1(loc);
        values(row);
        row << expected;
    }
}
} // namespace

// Every table here starts with a locale column, which init turns into the default QLocale before
// the row runs. The tests themselves call the Platform functions without naming a locale, so what
// they check is how those follow the default.
class TestPlatformNumbers : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // This fetch runs for every row, so a new test needs a locale column even when its result
        // does not depend on one.
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
    }
    // The default locale is shared by the whole process and is put back after each row.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void decimalSign_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QChar>("sign");
        QTest::newRow("point") << "en_US" << QChar('.');
        QTest::newRow("comma") << "de_DE" << QChar(',');
    }
    void decimalSign()
    {
        QFETCH(QChar, sign);
        QCOMPARE(DecimalSign(), sign);
    }

    void singleToText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("expected");
        // Wraps one value in a callback, so that addBothLocales can place it between the locale
        // and the expected text.
        auto v = [](float f) { return [f](QTestData &r) { r << f; }; };
        addBothLocales("half", "0.5", v(0.5f));
        addBothLocales("negative", "-0.25", v(-0.25f));
        addBothLocales("whole", "131", v(131.0f));
        addBothLocales("zero", "0", v(0.0f));
        // The sign of negative zero is dropped.
        addBothLocales("negative zero", "0", v(-0.0f));
        // Widened to double, 0.1f is 0.100000001490116. Seven digits hide the difference, so the
        // text must be made from the single precision value.
        addBothLocales("tenth is not widened", "0.1", v(0.1f));
        addBothLocales("seven digits", "0.3333333", v(1.0f / 3.0f));
        // 0.0001 is the smallest size still written in fixed form. The next rows go below it and
        // change to an exponent of at least two digits.
        addBothLocales("small keeps fixed form", "0.0001", v(0.0001f));
        addBothLocales("exponent below 0.0001", "1.5E-05", v(1.5e-05f));
        addBothLocales("whole exponent", "5E-05", v(5e-05f));
        // Seven digits before the decimal sign still fit the fixed form. Ten million needs eight
        // and takes the exponent.
        addBothLocales("largest fixed", "1234567", v(1234567.0f));
        addBothLocales("ten million", "1E+07", v(1e7f));
        addBothLocales("large mantissa", "2.5E+10", v(2.5e10f));
        // 1.6777216 has eight digits, so the last two, 16, round to 2.
        addBothLocales("rounded to seven", "1.677722E+07", v(16777216.0f));
        addBothLocales("negative exponent form", "-3.75E-08", v(-3.75e-08f));
    }
    void singleToText()
    {
        QFETCH(float, value);
        QFETCH(QString, expected);
        QCOMPARE(SingleToText(value), expected);
    }

    void doubleToText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        auto v = [](double d) { return [d](QTestData &r) { r << d; }; };
        addBothLocales("half", "0.5", v(0.5));
        addBothLocales("tenth", "0.1", v(0.1));
        addBothLocales("fifteen digits", "0.333333333333333", v(1.0 / 3.0));
        // The counterpart of the single precision case: fifteen digits do show what widening 0.1f
        // brings along.
        addBothLocales("single widened", "0.100000001490116", v(double(0.1f)));
        addBothLocales("exponent", "1.5E-05", v(1.5e-05));
        // Fifteen digits is the limit of the fixed form, and 1E+15 would need sixteen.
        addBothLocales("largest fixed", "123456789012345", v(123456789012345.0));
        addBothLocales("exponent above", "1E+15", v(1e15));
        addBothLocales("negative", "-2.5", v(-2.5));
        addBothLocales("sample period", "4E-09", v(4e-09));
        // Rounded to 15 digits the largest values would pass the largest double.
        addBothLocales("largest", "1.79769313486231E+308", v(std::numeric_limits<double>::max()));
        // The largest double begins 1.7976931348623157. Rounded to 15 digits it would end in 232,
        // beyond the range, and could not be read back, so the last digit stays at 1.
        addBothLocales("most negative", "-1.79769313486231E+308", v(-std::numeric_limits<double>::max()));
        // This neighbour, 1.7976931348623155E+308, would round up to the same unreadable text, so
        // handling the largest value alone is not enough.
        addBothLocales("below the largest", "1.79769313486231E+308", v(std::nextafter(std::numeric_limits<double>::max(), 0.0)));
    }
    void doubleToText()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        const QString text = DoubleToText(value);
        QCOMPARE(text, expected);
        // What the program writes, it reads back.
        double back = 0;
        QVERIFY(TextToDouble(text, back));
        // The texts are compared and not the numbers: 15 digits do not always restore the exact
        // double, as with one third, but writing the number again must give the same text.
        QCOMPARE(DoubleToText(back), text);
    }

    void format_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        auto v = [](double d, const char *p) { return [d, p](QTestData &r) { r << d << QString::fromLatin1(p); }; };
        addBothLocales("one decimal", "3.1", v(3.14159, "0.0"));
        // Halves go away from zero here, so 0.25 becomes 0.3, where rounding to even would give
        // 0.2.
        addBothLocales("half away from zero", "0.3", v(0.25, "0.0"));
        addBothLocales("negative half away from zero", "-0.3", v(-0.25, "0.0"));
        // The double nearest to 2.675 lies slightly below it, so rounding the stored value would
        // give 2.67. The expected 2.68 follows the decimal digits as one would write them, and
        // 1.005 below is the same case.
        addBothLocales("half as written, not as stored", "2.68", v(2.675, "0.00"));
        addBothLocales("half as written 1.005", "1.01", v(1.005, "0.00"));
        addBothLocales("carry into the whole part", "10.00", v(9.995, "0.00"));
        addBothLocales("whole rounds up", "1", v(0.99, "0"));
        addBothLocales("long whole part", "123456.8", v(123456.789, "0.0"));
        addBothLocales("tiny", "0.000", v(1e-20, "0.000"));
        // The sign is judged after the rounding: -0.04 becomes 0.0, not -0.0.
        addBothLocales("negative rounding to zero has no sign", "0.0", v(-0.04, "0.0"));
        addBothLocales("negative zero has no sign", "0.0", v(-0.0, "0.0"));
        // Letters after the digit places are copied as they stand.
        addBothLocales("unit suffix", "12.500ms", v(12.5, "0.000ms"));
        addBothLocales("volts suffix", "-1.25V", v(-1.25, "0.00V"));
        addBothLocales("kilohertz", "1.50KHz", v(1.5, "0.00KHz"));
        // A bare percent sign multiplies by 100 before the rounding, so 0.005 in the next row
        // becomes 0.5 and then 1%.
        addBothLocales("percent", "50%", v(0.5, "0%"));
        addBothLocales("percent half up", "1%", v(0.005, "0%"));
        addBothLocales("negative percent", "-1%", v(-0.005, "0%"));
        addBothLocales("percent one decimal", "50.0%", v(0.5, "0.0%"));
        addBothLocales("offset full scale", "100.0%", v(2.0 * 127 / 254, "0.0%"));
        // 2 / 254 is 0.00787, or 0.787 percent, which rounds to 0.8.
        addBothLocales("offset one step", "0.8%", v(2.0 * 1 / 254, "0.0%"));
        addBothLocales("offset minus 64", "-50.4%", v(2.0 * -64 / 254, "0.0%"));
        addBothLocales("delay midpoint", "50.0%", v(32768.0 / 65535.0, "0.0%"));
        // In the pattern itself a single backslash stands before the percent sign. It makes the
        // sign plain text, so -50 is not multiplied by 100.
        addBothLocales("escaped percent is literal", "-50% trig", v(-50, "0\\% trig"));
        addBothLocales("prefix", "x1", v(1, "x0"));
        // One digit place is a minimum, not a width: all three digits are written.
        addBothLocales("prefix three digits", "x100", v(100, "x0"));
        addBothLocales("four decimals", "-0.0391", v(-0.039125, "0.0000"));
        // Without a digit place the pattern comes back alone and the number is not shown.
        addBothLocales("no digit places", "V/div", v(5, "V/div"));
    }
    void format()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(Format(value, pattern), expected);
    }

    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("lng");
        QTest::addColumn<int>("integer");
        const int lmax = std::numeric_limits<int32_t>::max(), lmin = std::numeric_limits<int32_t>::min();
        // One input with the result expected from CLng and the one expected from CInt. Halves go
        // to the even neighbour, unlike in Format: 2.5 gives 2 and 3.5 gives 4. Values out of
        // range stop at the nearest limit, so 40000.4 is 40000 for CLng but 32767 for CInt.
        struct Row { const char *name; double v; int l; int i; };
        const Row rows[] = {
            {"2.5 to even", 2.5, 2, 2},        {"3.5 to even", 3.5, 4, 4},     {"-2.5 to even", -2.5, -2, -2},
            {"-3.5 to even", -3.5, -4, -4},    {"0.5 to even", 0.5, 0, 0},     {"1.5 to even", 1.5, 2, 2},
            {"below half", 2.4999, 2, 2},      {"above half", 2.5001, 3, 3},
            {"beyond 32 bits", 1e10, lmax, 32767}, {"below 32 bits", -1e10, lmin, -32768},
            {"beyond 16 bits", 40000.4, 40000, 32767},
        };
        // No text is involved, so one locale is enough. The column is there for init.
        for (const Row &r : rows)
            QTest::newRow(r.name) << "en_US" << r.v << r.l << r.i;
    }
    void wholeNumbers()
    {
        QFETCH(double, value);
        QFETCH(int, lng);
        QFETCH(int, integer);
        QCOMPARE(CLng(value), lng);
        QCOMPARE(int(CInt(value)), integer);
    }

    void hex_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<uint>("value");
        QTest::addColumn<QString>("expected");
        // No leading zeros are written, yet zero itself keeps one digit.
        QTest::newRow("zero") << "en_US" << 0u << "0";
        QTest::newRow("byte") << "en_US" << 255u << "FF";
        QTest::newRow("colour") << "en_US" << 0xABCDEFu << "ABCDEF";
        // The value is taken as unsigned, so the bits of -1 give eight F digits and no minus sign.
        QTest::newRow("minus one") << "en_US" << uint(int32_t(-1)) << "FFFFFFFF";
        QTest::newRow("system colour") << "en_US" << 0x8000000Fu << "8000000F";
    }
    void hex()
    {
        QFETCH(uint, value);
        QFETCH(QString, expected);
        QCOMPARE(Hex(value), expected);
    }

    // Stored numbers read back whatever decimal sign they were written with.
    void textToDouble_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        for (const char *loc : {"en_US", "de_DE"}) {
            const QString l = QString::fromLatin1(loc);
            QTest::addRow("%s point", loc) << l << "0.5" << true << 0.5;
            // Both signs are read under both locales, so a file written under one still reads
            // under the other.
            QTest::addRow("%s comma", loc) << l << "0,5" << true << 0.5;
            QTest::addRow("%s exponent", loc) << l << "1.5E-05" << true << 1.5e-05;
            QTest::addRow("%s comma exponent", loc) << l << "1,5E-05" << true << 1.5e-05;
            QTest::addRow("%s whole", loc) << l << "131" << true << 131.0;
            QTest::addRow("%s blanks", loc) << l << " -2.25 " << true << -2.25;
            // Under de_DE the point would normally group thousands and this text would mean 1000.
            // Here it has to be 1.
            QTest::addRow("%s point is never grouping", loc) << l << "1.000" << true << 1.0;
            QTest::addRow("%s word", loc) << l << "abc" << false << 0.0;
            QTest::addRow("%s empty", loc) << l << "" << false << 0.0;
            // Beyond the range of a double the conversion reports failure and does not hand out
            // infinity.
            QTest::addRow("%s overflow", loc) << l << "1E+400" << false << 0.0;
            QTest::addRow("%s trailing text", loc) << l << "0.5V" << false << 0.0;
        }
    }
    void textToDouble()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // No row expects -7, so finding it afterwards shows that a failed conversion left the
        // output alone. The 0.0 in the failing rows is not used.
        double out = -7;
        QCOMPARE(TextToDouble(text, out), ok);
        if (ok)
            QCOMPARE(out, value);
        else
            QCOMPARE(out, -7.0);
    }

    // What a written number reads back as: the store must not lose precision.
    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<float>("value");
        // These values survive being cut to seven digits. One third would not: its text 0.3333333
        // reads back as a neighbouring float.
        for (const char *loc : {"en_US", "de_DE"})
            for (float f : {0.5f, -0.25f, 1.5e-05f, 1e7f, 0.1f, 2.5e-3f, 3.4e38f})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(loc)).arg(double(f))))
                    << QString::fromLatin1(loc) << f;
    }
    void textRoundTrip()
    {
        QFETCH(float, value);
        double back = 0;
        QVERIFY(TextToDouble(SingleToText(value), back));
        // The comparison is made in single precision, because the text 0.1 reads as the double
        // 0.1, which differs from 0.1f widened.
        QCOMPARE(float(back), value);
    }

    // The application object sets the C library's locale from the environment; with
    // a decimal comma there, the texts still follow the program's own locale only,
    // and stored numbers written with a point still read as they were written.
    void underACommaCLibraryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("de_DE") << "de_DE";
    }
    void underACommaCLibraryLocale()
    {
        QFETCH(QString, locale);
        // A named object, so it lives until the test ends and covers every conversion below.
        const CommaCLocale commaC;
        if (!commaC.Active())
            QSKIP("no locale with a decimal comma can be had here");
        // Taken from the default QLocale, so in the en_US row a point is expected although the C
        // library uses a comma.
        const QChar d = DecimalSign();
        auto sign = [d](QString t) { return t.replace(QLatin1Char('.'), d); };
        QCOMPARE(SingleToText(1.5f), sign(QStringLiteral("1.5")));
        QCOMPARE(SingleToText(187500.0f), QStringLiteral("187500"));
        QCOMPARE(SingleToText(-1.5e-05f), sign(QStringLiteral("-1.5E-05")));
        QCOMPARE(DoubleToText(0.1), sign(QStringLiteral("0.1")));
        QCOMPARE(Format(-24.0, QStringLiteral("0.0dB")), sign(QStringLiteral("-24.0dB")));
        QCOMPARE(Format(2.675, QStringLiteral("0.00")), sign(QStringLiteral("2.68")));
        // 1234.5 rounds away from zero, and no grouping sign appears between the digits.
        QCOMPARE(Format(1234.5, QStringLiteral("0")), QStringLiteral("1235"));
        double back = 0;
        QVERIFY(TextToDouble(SingleToText(0.1f), back));
        QCOMPARE(float(back), 0.1f);
        // Both spellings are read in both rows, whatever the two locales say.
        QCOMPARE(Korvane_Global::LocaleStringToSingle(QStringLiteral("2.5")), 2.5f);
        QCOMPARE(Korvane_Global::LocaleStringToSingle(QStringLiteral("2,5")), 2.5f);
    }
};

QTEST_GUILESS_MAIN(TestPlatformNumbers)
#include "test_platform_numbers.moc"
