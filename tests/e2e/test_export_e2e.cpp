// The real program with the simulated stack: the data tab saves what is on show
// (records of known inputs, and their spectra), a failing folder and a cancelled
// dialog write nothing; the about tab lists the modules in use, details the one on
// the chosen line and opens only a valid web address from the program's update.url.
#include "ProgramCopy.h"
#include "ScriptedProgram.h"
#include "TestFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>

namespace {

// The numbers of the value lines (those before the first empty line).
QList<double> Values(const QStringList &lines)
{
    QList<double> out;
    for (const QString &l : lines) {
        if (l.isEmpty())
            break;
        out << QLocale::c().toDouble(l);
    }
    return out;
}

QString Header(const QStringList &lines, const QString &start)
{
    for (const QString &l : lines)
        if (l.startsWith(start))
            return l.mid(start.size());
    return QString();
}

// Inputs whose records are known: ch1 and ch4 steady levels, ch2 a 100 kHz sine,
// ch3 anything (its box is cleared). Every channel shows 0.3 V/div with the x10
// probe, so the files hold ten times the input's volts.
const QString kSim = QStringLiteral("modules=4;signal1=dc,0,0,0.1;signal2=sine,100000,0.2,0;signal4=dc,0,0,-0.05");

const QString kErrorBox =
    QStringLiteral("KorvaneX7\n"
                   "An error occured while trying to access the file...the operation was unsuccessful !\n"
                   "The file may be open in another application?  Please check and try again.");

} // namespace

class TestExportE2E : public QObject {
    Q_OBJECT
private slots:
    void savesWhatIsOnShow()
    {
        QTemporaryDir out;
        TestSupport::ScriptOptions o;
        o.sim = kSim;
        o.environment = {{QStringLiteral("KORVANEX7_SAVE_AS"), out.filePath(QStringLiteral("bench.run.txt"))}};
        const TestSupport::ScriptRun r = TestSupport::RunScript(QStringLiteral(
            "click Korvane_Tab1#1/FFTButton\n"
            "click Korvane_Tab1#2/FFTButton\n"
            "# math 1 = ch1 + ch4, math 2 = ch4 - ch1\n"
            "value Korvane_TabMath/Math1Combo2 3\n"
            "value Korvane_TabMath/MathChannelEn1 1\n"
            "value Korvane_TabMath/Math2Combo0 3\n"
            "value Korvane_TabMath/Math2Combo1 1\n"
            "value Korvane_TabMath/MathChannelEn2 1\n"
            "waitfor 30000 frames 3\n"
            "# stopped, so the record on show stays while it is saved\n"
            "click Korvane_Main/RunButton\n"
            "waitfor 30000 text Korvane_Main/RunButton stopped\n"
            "value Korvane_TabData/SaveCh3 0\n"
            "click Korvane_TabData/SaveDataButton\n"
            "text Korvane_TabData/SaveDataButton\n"
            "close\n"), o);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.scriptErrors(), QStringList());
        QCOMPARE(r.messageBoxes(), QStringList());
        QCOMPARE(r.text(QStringLiteral("Korvane_TabData/SaveDataButton")), QStringLiteral("done"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{"bench.ch1data.txt", "bench.ch1fft.txt", "bench.ch2data.txt", "bench.ch2fft.txt",
                              "bench.ch4data.txt", "bench.math1data.txt", "bench.math2data.txt"}));

        // Steady inputs read back as their level, one ADC step (3 V / 127) at most off.
        const double step = 3.0 / 127;
        for (const auto &[file, volts] : {std::pair{"bench.ch1data.txt", 1.0}, std::pair{"bench.ch4data.txt", -0.5}}) {
            const QStringList lines = TestSupport::ReadCrLfLines(out.filePath(QString::fromLatin1(file)));
            const QList<double> v = Values(lines);
            QCOMPARE(v.size(), 3000);
            for (double x : v)
                QVERIFY2(std::abs(x - volts) <= step, qPrintable(QStringLiteral("%1: %2").arg(file).arg(x)));
            QCOMPARE(lines.size(), 3000 + 7);
            QCOMPARE(Header(lines, QStringLiteral("VERTICAL FULL SCALE (+/-v): ")), QStringLiteral("3"));
            QCOMPARE(Header(lines, QStringLiteral("BANDWIDTH LIMIT: ")), QStringLiteral("False"));
            QCOMPARE(Header(lines, QStringLiteral("SOFTWARE: ")), QStringLiteral("KorvaneX7 Ver2.0.6"));
        }

        // The sine: its peaks at +-2 V.
        const QStringList ch2 = TestSupport::ReadCrLfLines(out.filePath(QStringLiteral("bench.ch2data.txt")));
        const QList<double> v2 = Values(ch2);
        QCOMPARE(v2.size(), 3000);
        QVERIFY(std::abs(*std::max_element(v2.begin(), v2.end()) - 2.0) <= 2 * step);
        QVERIFY(std::abs(*std::min_element(v2.begin(), v2.end()) + 2.0) <= 2 * step);
        QCOMPARE(Header(ch2, QStringLiteral("DATA FOR CH: ")), QStringLiteral("2"));
        const double period = QLocale::c().toDouble(Header(ch2, QStringLiteral("SAMPLE PERIOD (s): ")));
        QVERIFY(period > 0);

        // Its spectrum peaks at 100 kHz, on the frequency step the file states.
        const QStringList f2 = TestSupport::ReadCrLfLines(out.filePath(QStringLiteral("bench.ch2fft.txt")));
        const QList<double> bins = Values(f2);
        QCOMPARE(bins.size(), 1024);
        const double freqStep = QLocale::c().toDouble(Header(f2, QStringLiteral("FREQ STEP (Hz): ")));
        QVERIFY(std::abs(freqStep - 0.5 / period / 1024) <= 1e-6 * freqStep + 1e-6);
        const int peak = int(std::max_element(bins.begin(), bins.end()) - bins.begin()) + 1;   // bin 1 is line 0
        QVERIFY2(std::abs(peak * freqStep - 100000.0) <= 2 * freqStep,
                 qPrintable(QStringLiteral("peak at bin %1, %2 Hz").arg(peak).arg(peak * freqStep)));
        QCOMPARE(Header(f2, QStringLiteral("FFT FOR CH: ")), QStringLiteral("2"));
        // A first start shows the linear plot (the math tab's restore without stored keys).
        QCOMPARE(Header(f2, QStringLiteral("PLOT TYPE: ")), QStringLiteral("Linear Plot"));

        // The math traces on their own scales: the sum and the difference of the levels,
        // within the inputs' steps and one step of the math scale.
        for (const auto &[file, header, volts] :
             {std::tuple{"bench.math1data.txt", "1 + 4", 0.5}, std::tuple{"bench.math2data.txt", "4 - 1", -1.5}}) {
            const QStringList lines = TestSupport::ReadCrLfLines(out.filePath(QString::fromLatin1(file)));
            QCOMPARE(Header(lines, QStringLiteral("DATA FOR CH: ")), QString::fromLatin1(header));
            QVERIFY(Header(lines, QStringLiteral("BANDWIDTH LIMIT: ")).isNull());
            const double fullScale = QLocale::c().toDouble(Header(lines, QStringLiteral("VERTICAL FULL SCALE (+/-v): ")));
            QVERIFY(fullScale >= 3);
            const QList<double> v = Values(lines);
            QCOMPARE(v.size(), 3000);
            for (double x : v)
                QVERIFY2(std::abs(x - volts) <= 2 * step + fullScale / 127,
                         qPrintable(QStringLiteral("%1: %2").arg(file).arg(x)));
        }
    }

    void errorAndCancel_data()
    {
        QTest::addColumn<QString>("saveAs");       // relative to the output folder; empty cancels
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("folder that does not exist") << "missing/run.txt" << QStringList{kErrorBox};
        QTest::newRow("cancelled dialog") << "" << QStringList{};
    }
    void errorAndCancel()
    {
        QFETCH(QString, saveAs);
        QFETCH(QStringList, boxes);
        QTemporaryDir out;
        TestSupport::ScriptOptions o;
        o.sim = kSim;
        if (!saveAs.isEmpty())
            o.environment = {{QStringLiteral("KORVANEX7_SAVE_AS"), out.filePath(saveAs)}};
        QTemporaryDir pictures;
        const QString button = pictures.filePath(QStringLiteral("button.png"));
        const TestSupport::ScriptRun r = TestSupport::RunScript(QStringLiteral(
            "click Korvane_TabData/SaveDataButton\n"
            "text Korvane_TabData/SaveDataButton\n"
            "# the button draws 50 ms after a change\n"
            "wait 100\n"
            "grab Korvane_TabData/SaveDataButton %1\n"
            "close\n").arg(button), o);
        QVERIFY(r.finished);
        QCOMPARE(r.scriptErrors(), QStringList());
        QCOMPARE(r.messageBoxes(), boxes);
        QCOMPARE(r.text(QStringLiteral("Korvane_TabData/SaveDataButton")), QStringLiteral("save"));
        // The button keeps the data tab's colour that start-up gave it (0xFF1B8C).
        const QImage image(button);
        QVERIFY(!image.isNull());
        int fill = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                fill += (image.pixel(x, y) & 0xFFFFFF) == 0x8C1BFF;
        QVERIFY2(fill > image.width() * image.height() / 4, qPrintable(QString::number(fill)));
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // Module 2 fails to open: the lists hold modules 1, 3 and 4, and the second line
    // details module 3. The built program's folder has no update.url: the link does nothing.
    void aboutTabLists()
    {
        TestSupport::ScriptOptions o;
        o.sim = QStringLiteral("modules=4;open_fail=2");
        const TestSupport::ScriptRun r = TestSupport::RunScript(QStringLiteral(
            "text Korvane_TabAbout/VersionText\n"
            "value Korvane_TabAbout/KorvaneList 0\n"
            "text Korvane_TabAbout/KorvaneList\n"
            "value Korvane_TabAbout/KorvaneList 1\n"
            "text Korvane_TabAbout/KorvaneList\n"
            "value Korvane_TabAbout/KorvaneList 2\n"
            "text Korvane_TabAbout/KorvaneList\n"
            "value Korvane_TabAbout/DebugList 2\n"
            "text Korvane_TabAbout/DebugList\n"
            "value Korvane_TabAbout/DebugList 3\n"
            "click Korvane_TabAbout/WebLink\n"
            "close\n"), o);
        QVERIFY(r.finished);
        QCOMPARE(r.text(QStringLiteral("Korvane_TabAbout/VersionText")), QStringLiteral("Ver2.0.6"));
        // The list has three lines: a fourth cannot be chosen.
        QCOMPARE(r.scriptErrors().size(), 1);
        QVERIFY(r.scriptErrors()[0].startsWith(QStringLiteral("SCRIPT ERROR 10 ")));
        QVERIFY(r.text(QStringLiteral("Korvane_TabAbout/KorvaneList")).startsWith(QStringLiteral("4:KX7-20414 ")));
        QVERIFY(r.text(QStringLiteral("Korvane_TabAbout/DebugList")).startsWith(QStringLiteral("4:")));
        const QStringList boxes = r.messageBoxes();
        QCOMPARE(boxes.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const int n = QList<int>{1, 3, 4}[i];
            const QStringList lines = boxes[i].split(QLatin1Char('\n'));
            QCOMPARE(lines.mid(1, 3), (QStringList{QStringLiteral("Device %1").arg(n), QStringLiteral("----------"),
                                                   QStringLiteral("Name: KorvaneX7")}));
            QCOMPARE(lines[4], QStringLiteral("COM: %1 (open)").arg(n + 2));
            QCOMPARE(lines[5], QStringLiteral("Serial Number: KX7-2041%1").arg(n));
            QCOMPARE(lines[8], QStringLiteral("Connected In Stack: True"));
        }
        QVERIFY(!r.automation.join(QLatin1Char('\n')).contains(QStringLiteral("OPEN ")));
    }

    // A copy of the program folder with an update.url: a web address is opened
    // through the desktop, a file address is not.
    void updateLink_data()
    {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("web address") << QByteArray("[InternetShortcut]\r\nURL=https://example.com/updates\r\n")
                                     << "OPEN https://example.com/updates";
        QTest::newRow("file address") << QByteArray("[InternetShortcut]\r\nURL=file:///home/http/update.html\r\n")
                                      << "";
    }
    void updateLink()
    {
        QFETCH(QByteArray, link);
        QFETCH(QString, opened);
        const TestSupport::ProgramCopy folder;
        QVERIFY2(folder.isValid(), qPrintable(folder.error()));
        QFile url(folder.filePath(QStringLiteral("update.url")));
        QVERIFY(url.open(QIODevice::WriteOnly));
        url.write(link);
        url.close();
        TestSupport::ScriptOptions o;
        o.programDir = folder.path();
        const TestSupport::ScriptRun r = TestSupport::RunScript(QStringLiteral(
            "click Korvane_TabAbout/WebLink\n"
            "close\n"), o);
        QVERIFY(r.finished);
        QCOMPARE(r.scriptErrors(), QStringList());
        QStringList opens;
        for (const QString &l : r.automation)
            if (l.startsWith(QStringLiteral("OPEN ")))
                opens << l;
        QCOMPARE(opens, opened.isEmpty() ? QStringList() : QStringList{opened});
    }
};

QTEST_GUILESS_MAIN(TestExportE2E)
#include "test_export_e2e.moc"
