// The real program with the simulated stack, driven by script: the statistics
// window's read-outs of a 1 kHz sine and a 0.5 V level, the spectrum window's line
// and scale, and an offset null measured through the dialog that comes back after a
// restart.
#include "ScriptedProgram.h"
#include "TestSupport.h"

#include "platform/Platform.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void Store(const QList<std::tuple<QString, QString, QString>> &settings)
{
    for (const auto &[section, key, value] : settings)
        Platform::SaveSetting(QStringLiteral("KorvaneX7"), section, key, value);
    // The program reads the file: it must be on disk before the program starts.
    Platform::FlushSettings();
}

// 0.3 V/div on a channel: the x1 probe on the middle range.
QList<std::tuple<QString, QString, QString>> PointThreeVolts(int channel)
{
    const QString section = QStringLiteral("Channel%1Settings").arg(channel);
    return {{section, "ProbeType0", "True"}, {section, "ProbeType1", "False"}, {section, "VoltsKnob", "1"}};
}

} // namespace

class TestStatsE2E : public QObject {
    Q_OBJECT
private slots:
    // A 1 V sine of 1 kHz and a 0.5 V level at 0.3 V/div and 1 ms/div: about 2 V
    // peak-to-peak at 1 kHz, and 0.5 V on average; the spectrum of the sine shows its
    // line at 1 kHz.
    void sineAndLevel()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        auto settings = PointThreeVolts(1) + PointThreeVolts(2);
        settings.append({QStringLiteral("Channel1Settings"), QStringLiteral("ChannelFFT"), QStringLiteral("True")});
        // The spectrum in dB (a first run without math settings ends on the linear plot).
        settings.append({QStringLiteral("MathTabSettings"), QStringLiteral("FFTPlotType0"), QStringLiteral("True")});
        settings.append({QStringLiteral("MathTabSettings"), QStringLiteral("FFTPlotType1"), QStringLiteral("False")});
        settings.append({QStringLiteral("ScopeSettings"), QStringLiteral("TimeBase"), QStringLiteral("16")});   // 1 ms/div
        Store(settings);
        const QString picture = config.filePath(QStringLiteral("spectrum.png"));

        TestSupport::ScriptOptions o;
        o.sim = QStringLiteral("modules=2;signal1=sine,1000,1,0;signal2=dc,0,0,0.5");
        o.configDir = config.path();
        const TestSupport::ScriptRun r = TestSupport::RunScript(QStringLiteral("# read-outs of a captured record, not of the empty one before it\n"
                                                                               "waitfor 30000 text Korvane_StatsForm/1ChStats_5 1.00KHz\n"
                                                                               "waitfor 30000 text Korvane_StatsForm/2ChStats_3 +0.50\n"
                                                                               "waitfor 30000 frames 1\n"
                                                                               "text Korvane_StatsForm/1ChStats_2\n"
                                                                               "text Korvane_StatsForm/1ChStats_3\n"
                                                                               "text Korvane_StatsForm/1ChStats_4\n"
                                                                               "text Korvane_StatsForm/1ChStats_5\n"
                                                                               "text Korvane_StatsForm/2ChStats_2\n"
                                                                               "text Korvane_StatsForm/2ChStats_3\n"
                                                                               "text Korvane_StatsForm/2ChStats_4\n"
                                                                               "text Korvane_StatsForm/2ChStats_5\n"
                                                                               "text Korvane_StatsForm/5ChStats_1\n"
                                                                               "text Korvane_FFTForm/FFTStatsMag\n"
                                                                               "grab Korvane_FFTForm/Canvas ") +
                                                                    picture + QStringLiteral("\nclose\n"),
                                                                o);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.scriptErrors().isEmpty(), qPrintable(r.scriptErrors().join('\n')));

        QCOMPARE(r.text(QStringLiteral("Korvane_StatsForm/1ChStats_2")), QStringLiteral("0.3"));
        QCOMPARE(r.text(QStringLiteral("Korvane_StatsForm/1ChStats_3")), QStringLiteral("+0.00"));
        const double pkpk = r.text(QStringLiteral("Korvane_StatsForm/1ChStats_4")).toDouble();
        QVERIFY2(std::fabs(pkpk - 2.0) < 0.05, qPrintable(r.text(QStringLiteral("Korvane_StatsForm/1ChStats_4"))));
        QCOMPARE(r.text(QStringLiteral("Korvane_StatsForm/1ChStats_5")), QStringLiteral("1.00KHz"));
        QCOMPARE(r.text(QStringLiteral("Korvane_StatsForm/2ChStats_2")), QStringLiteral("0.3"));
        QCOMPARE(r.text(QStringLiteral("Korvane_StatsForm/2ChStats_3")), QStringLiteral("+0.50"));
        QCOMPARE(r.text(QStringLiteral("Korvane_StatsForm/2ChStats_4")), QStringLiteral("0.00"));
        QCOMPARE(r.text(QStringLiteral("Korvane_StatsForm/2ChStats_5")), QStringLiteral("low signal"));
        QCOMPARE(r.text(QStringLiteral("Korvane_StatsForm/5ChStats_1")), QStringLiteral("M1"));

        // 1 ms/div takes a sample every 10 us: the spectrum reaches 50 kHz, 2.5 kHz a division.
        QCOMPARE(r.text(QStringLiteral("Korvane_FFTForm/FFTStatsMag")),
                 QStringLiteral("HORZ: 2500Hz/div VERT: 3dB/div, Full-scale Ranges:  CH1:±3V"));
        // The sine's line is the highest point of the yellow trace, at 1 kHz of the 50 kHz
        // drawn across bins 1..1024: bin 20.5, within the first 2 % of the width. (Where
        // the inverting crosshair crosses the blue graticule it leaves white-yellow, not
        // the trace's pure yellow.)
        const QImage image(picture);
        QVERIFY(!image.isNull());
        int top = image.height(), column = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < top; ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() > 200 && c.blue() < 30) {
                    top = y;
                    column = x;
                    break;
                }
            }
        QVERIFY(column >= 0);
        const double bin = 1 + column * 1024.0 / image.width();
        QVERIFY2(bin >= 17 && bin <= 24, qPrintable(QStringLiteral("peak at bin %1").arg(bin)));
        // A third of full scale stands about 16 dB below the top of the 60 dB drawn,
        // far above the floor at the bottom.
        QVERIFY2(top > image.height() / 5 && top < image.height() / 2, qPrintable(QStringLiteral("peak %1 of %2").arg(top).arg(image.height())));
    }

    // A null measured through the dialog on a 50 mV input (the stand-in for a module's
    // residual offset) is subtracted at once and comes back after a restart.
    void nullComesBackAfterARestart()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        Store(PointThreeVolts(1));
        TestSupport::ScriptOptions o;
        o.sim = QStringLiteral("modules=1;signal1=dc,0,0,0.05;serials=KX7-NULLTEST");
        o.configDir = config.path();

        const TestSupport::ScriptRun first =
            TestSupport::RunScript(QStringLiteral("waitfor 30000 text Korvane_StatsForm/1ChStats_3 +0.05\n"
                                                  "text Korvane_StatsForm/1ChStats_3\n"
                                                  "click Korvane_Tab1#1/OffsetNullButton\n"
                                                  "click Korvane_OffsetNullForm/ApplyNullButton\n"
                                                  "waitfor 30000 text Korvane_OffsetNullForm/CurrentNullText 0.3 Volts/Div offset = 2.000 ADC steps\n"
                                                  "waitfor 30000 text Korvane_StatsForm/1ChStats_3 +0.00\n"
                                                  "text Korvane_OffsetNullForm/CurrentNullText\n"
                                                  "text Korvane_StatsForm/1ChStats_3\n"
                                                  "click Korvane_OffsetNullForm/DoneNullButton\n"
                                                  "close\n"),
                                   o);
        QVERIFY(first.finished);
        QCOMPARE(first.exitCode, 0);
        QVERIFY2(first.scriptErrors().isEmpty(), qPrintable(first.scriptErrors().join('\n')));
        // 50 mV at 0.3 V/div is 2 ADC steps.
        QCOMPARE(first.automation.filter(QStringLiteral("TEXT Korvane_StatsForm/1ChStats_3")).value(0),
                 QStringLiteral("TEXT Korvane_StatsForm/1ChStats_3 +0.05"));
        QCOMPARE(first.text(QStringLiteral("Korvane_OffsetNullForm/CurrentNullText")),
                 QStringLiteral("0.3 Volts/Div offset = 2.000 ADC steps"));
        QCOMPARE(first.text(QStringLiteral("Korvane_StatsForm/1ChStats_3")), QStringLiteral("+0.00"));
        QCOMPARE(Platform::GetSetting(QStringLiteral("KorvaneX7_CalData_KX7-NULLTEST"), QStringLiteral("OffsetNull"),
                                      QStringLiteral("Range1"), QString()),
                 QStringLiteral("2"));

        // The next start, on a 120 mV input: 5 steps, less the restored null of 2, read
        // 3 steps, 0.07 V (0.12 V without the null, 0.00 before the first capture).
        o.sim = QStringLiteral("modules=1;signal1=dc,0,0,0.12;serials=KX7-NULLTEST");
        const TestSupport::ScriptRun second =
            TestSupport::RunScript(QStringLiteral("waitfor 30000 text Korvane_StatsForm/1ChStats_3 +0.07\n"
                                                  "click Korvane_Tab1#1/OffsetNullButton\n"
                                                  "text Korvane_OffsetNullForm/CurrentNullText\n"
                                                  "text Korvane_StatsForm/1ChStats_3\n"
                                                  "close\n"),
                                   o);
        QVERIFY(second.finished);
        QCOMPARE(second.exitCode, 0);
        QVERIFY2(second.scriptErrors().isEmpty(), qPrintable(second.scriptErrors().join('\n')));
        QCOMPARE(second.text(QStringLiteral("Korvane_OffsetNullForm/CurrentNullText")),
                 QStringLiteral("0.3 Volts/Div offset = 2.000 ADC steps"));
        QCOMPARE(second.text(QStringLiteral("Korvane_StatsForm/1ChStats_3")), QStringLiteral("+0.07"));
    }
};

QTEST_MAIN(TestStatsE2E)
#include "test_stats_e2e.moc"
