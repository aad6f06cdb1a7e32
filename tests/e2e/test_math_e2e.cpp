// The real program with two simulated modules at 0.5 V and 0.2 V DC, driven by
// script: the math traces A+B, A-B, AxB and A÷B are drawn at the heights their
// values give on their own scales, a math spectrum is switched on with the shared
// window and plot type, and the math settings survive a close and a new start.
#include "ScriptedProgram.h"
#include "TestSupport.h"

#include "platform/Platform.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

const QString Sim = QStringLiteral("modules=2;signal1=dc,0,0,0.5;signal2=dc,0,0,0.2");
const QString Divide = QString(QChar(0x00F7));

// Both channels on 0.3 V/div with the x1 probe: a volts per step of 3 / 127. The
// modules round to whole counts (halves up), so the inputs read 21 and 8 counts.
constexpr double Step = 3.0 / 127.0;
const double CountsA = std::floor(0.5 / Step + 0.5);
const double CountsB = std::floor(0.2 / Step + 0.5);

// The mean row of the pixels of one colour in the middle column of a plot picture,
// in counts of the plot's scale (+126 at the top edge, -126 at the bottom); NaN when
// the colour is not there.
double TraceLevel(const QImage &image, uint32_t colour)
{
    const QRgb rgb = Platform::ToQColor(colour).rgb();
    const int x = image.width() / 2;
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == rgb) {
            sum += y + 0.5;
            ++n;
        }
    if (n == 0)
        return std::nan("");
    return 126.0 - sum / n / image.height() * 252.0;
}

} // namespace

class TestMathE2E : public QObject {
    Q_OBJECT
private slots:
    void mathTracesSpectraAndSettings();
};

void TestMathE2E::mathTracesSpectraAndSettings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("config"));
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    const QString app = QStringLiteral("KorvaneX7");
    for (const char *section : {"Channel1Settings", "Channel2Settings"}) {
        Platform::SaveSetting(app, section, "ProbeType0", "True");
        Platform::SaveSetting(app, section, "ProbeType1", "False");
        Platform::SaveSetting(app, section, "VoltsKnob", "1");
    }
    Platform::FlushSettings();
    TestSupport::ScriptOptions options;
    options.sim = Sim;
    options.configDir = config;

    const QString sums = dir.filePath(QStringLiteral("sums.png"));
    const QString products = dir.filePath(QStringLiteral("products.png"));
    const QString again = dir.filePath(QStringLiteral("again.png"));
    // Math 1 = ch1 + ch2, math 2 = ch1 - ch2; then x and ÷; then math 1's spectrum,
    // Hamming window, dB plot.
    TestSupport::ScriptRun r = TestSupport::RunScript(
        QStringLiteral("value Korvane_TabMath/Math1Combo2 1\n"
                       "value Korvane_TabMath/Math2Combo1 1\n"
                       "value Korvane_TabMath/Math2Combo2 1\n"
                       "value Korvane_TabMath/MathChannelEn1 1\n"
                       "value Korvane_TabMath/MathChannelEn2 1\n"
                       "waitfor 30000 frames 2\n"
                       "text Korvane_TabMath/Math1VoltsKnob\n"
                       "grab Korvane_Main/MainPlotCanvas %1\n"
                       "value Korvane_TabMath/Math1Combo1 2\n"
                       "value Korvane_TabMath/Math2Combo1 3\n"
                       "waitfor 30000 frames 2\n"
                       "grab Korvane_Main/MainPlotCanvas %2\n"
                       "value Korvane_TabMath/FFTWindowCombo 2\n"
                       "value Korvane_TabMath/FFTPlotType0 1\n"
                       "click Korvane_TabMath/FFTButton0\n"
                       "waitfor 30000 frames 2\n"
                       "text Korvane_FFTForm\n"
                       "close\n")
            .arg(sums, products),
        options);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.scriptErrors(), QStringList());
    // The inputs' 0.3 V/div raised the math range from 0.03 V/div.
    QCOMPARE(r.text("Korvane_TabMath/Math1VoltsKnob"), QStringLiteral("0.3V/d"));

    // Heights: the operands themselves, then the math results on 0.3 V/div.
    const double a = CountsA * Step, b = CountsB * Step;
    const double perVolt = 127.0 / 3.0;
    const QImage sumsImage(sums), productsImage(products);
    QVERIFY(!sumsImage.isNull() && !productsImage.isNull());
    const struct {
        const QImage &image;
        uint32_t colour;
        double counts;
        const char *what;
    } levels[] = {
        {sumsImage, 0x00FFFF, CountsA, "ch1"},
        {sumsImage, 0xFFE21B, CountsB, "ch2"},
        {sumsImage, 0x4040C0, (a + b) * perVolt, "A+B"},
        {sumsImage, 0x8080F0, (a - b) * perVolt, "A-B"},
        {productsImage, 0x4040C0, a * b * perVolt, "AxB"},
        {productsImage, 0x8080F0, a / b * perVolt, "A/B"},
    };
    const double countsPerPixel = 252.0 / sumsImage.height();
    for (const auto &l : levels) {
        const double shown = TraceLevel(l.image, l.colour);
        QVERIFY2(std::fabs(shown - l.counts) <= 1.5 * countsPerPixel,
                 qPrintable(QStringLiteral("%1 at %2 counts, expected %3").arg(l.what).arg(shown).arg(l.counts)));
    }

    // The spectrum of math trace 1 with the chosen window and plot type, in its window.
    QVERIFY(!r.text("Korvane_FFTForm").isNull());
    bool spectrum = false;
    for (const QString &line : r.traced(QStringLiteral("FFT")))
        spectrum = spectrum || line.startsWith(QLatin1String("FFT(*,2048,0.5,2,"));
    QVERIFY(spectrum);

    const QString math = QStringLiteral("MathTabSettings");
    const QMap<QString, QString> saved = {
        {"MathChannelEn1", "1"}, {"MathChannelEn2", "1"}, {"Math1ChannelA", "0"}, {"Math1Operator", "2"},
        {"Math1ChannelB", "1"},  {"Math2Operator", "3"},  {"Math2ChannelB", "1"}, {"Math1VoltsKnob", "1"},
        {"Math1FFT", "True"},    {"FFTWindow", "2"},      {"FFTPlotType0", "True"}, {"FFTPlotType1", "False"}};
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        QCOMPARE(Platform::GetSetting(app, math, it.key(), QStringLiteral("absent")), it.value());

    // A new start takes it all back: the same choices, the same picture, the spectrum.
    r = TestSupport::RunScript(QStringLiteral("waitfor 30000 frames 2\n"
                                              "text Korvane_TabMath/Math1Combo1\n"
                                              "text Korvane_TabMath/Math2Combo1\n"
                                              "text Korvane_TabMath/MathChannelEn2\n"
                                              "text Korvane_TabMath/FFTWindowCombo\n"
                                              "grab Korvane_Main/MainPlotCanvas %1\n"
                                              "close\n")
                                   .arg(again),
                               options);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.text("Korvane_TabMath/Math1Combo1"), QStringLiteral("x"));
    QCOMPARE(r.text("Korvane_TabMath/Math2Combo1"), Divide);
    QCOMPARE(r.text("Korvane_TabMath/MathChannelEn2"), QStringLiteral("1"));
    QCOMPARE(r.text("Korvane_TabMath/FFTWindowCombo"), QStringLiteral("Hamming"));
    QVERIFY(r.traced(QStringLiteral("FFT")).value(0).startsWith(QLatin1String("FFT(*,2048,0.5,2,")));
    const QImage againImage(again);
    for (uint32_t colour : {0x4040C0u, 0x8080F0u})
        QVERIFY(std::fabs(TraceLevel(againImage, colour) - TraceLevel(productsImage, colour)) < 0.5);
}

QTEST_GUILESS_MAIN(TestMathE2E)
#include "test_math_e2e.moc"
