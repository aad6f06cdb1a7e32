// The main window's frame in the real program, driven by script: the user's guide
// button opens the guide the build made, the full-screen window opens with its
// settings line following the timebase and the channel switches, and the
// minimise buttons and tab grips leave a program that still closes in order.
#include "ScriptedProgram.h"
#include "TestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::RunScript;
using TestSupport::ScriptRun;

// Drives the built program through its main window's buttons and judges each run from outside.
// Each slot passes RunScript a script ending in close, then reads the returned run: exit code,
// script errors, the OPEN and TEXT lines of its automation output, the driver trace, or a picture
// the script grabbed. The slots share no members, so they don't depend on each other's order. The
// check of finished comes first because a failed QVERIFY leaves the slot, so nothing is read from
// an incomplete run.
class TestFrameE2E : public QObject {
    Q_OBJECT
private slots:
    void guideButtonOpensTheBuiltGuide();
    void fullScreenWindowShowsTheSettings();
    void minimiseAndTabGripsThenClose();
};

void TestFrameE2E::guideButtonOpensTheBuiltGuide()
{
    // This string is both the file read here and the path expected in the OPEN line below.
    const QString guide = TestSupport::ProgramDir() + QStringLiteral("/UsersGuide/KorvaneX7ug.pdf");
    QFile pdf(guide);
    QVERIFY2(pdf.open(QIODevice::ReadOnly), "the build puts the guide into the program folder");
    // A PDF starts with these five bytes, so an empty or wrong file of the right name fails here.
    QCOMPARE(pdf.read(5), QByteArray("%PDF-"));

    const ScriptRun r = RunScript(QStringLiteral("click Korvane_Main/UsersGuideButton\nclose\n"));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.scriptErrors(), QStringList());
    QCOMPARE(r.messageBoxes(), QStringList());
    // contains compares whole entries, so a path spelled differently or followed by other text
    // does not match.
    QVERIFY2(r.automation.contains(QStringLiteral("OPEN ") + guide), qPrintable(r.automation.join('\n')));
}

void TestFrameE2E::fullScreenWindowShowsTheSettings()
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("fullscreen.png"));
    // The label is read once before the changes and once after them, with a wait for frames ahead
    // of each reading. The clicks after the grab have no checks of their own; they must only leave
    // no script error and exit code 0.
    const ScriptRun r = RunScript(QStringLiteral("click Korvane_Main/FullScreenButton\n"
                                                 "waitfor 30000 frames 2\n"
                                                 "text Korvane_FullScreenTimeForm/ScopeSettingsLabel\n"
                                                 "value Korvane_Main/TimeBaseKnob 10\n"
                                                 "click Korvane_Tab1#2/ChannelOnButton\n"
                                                 "click Korvane_Tab1#3/BWLimitButton\n"
                                                 "waitfor 30000 frames 2\n"
                                                 "text Korvane_FullScreenTimeForm/ScopeSettingsLabel\n"
                                                 "text Korvane_FullScreenTimeForm/OtherInfoLabel\n"
                                                 "grab Korvane_FullScreenTimeForm ") +
                                  picture +
                                  QStringLiteral("\n"
                                                 "click Korvane_FullScreenTimeForm/ClipboardButton\n"
                                                 "dblclick Korvane_FullScreenTimeForm/Canvas\n"
                                                 "click Korvane_FullScreenTimeForm/Canvas right\n"
                                                 "click Korvane_Main/FullScreenButton\n"
                                                 "close\n"));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.scriptErrors(), QStringList());
    // The label is read twice and r.text returns a single string, so both readings are collected
    // from the raw output in script order.
    const QStringList lines = [&] {
        QStringList out;
        for (const QString &l : r.automation)
            if (l.startsWith(QStringLiteral("TEXT Korvane_FullScreenTimeForm/ScopeSettingsLabel ")))
                out << l.mid(QStringLiteral("TEXT Korvane_FullScreenTimeForm/ScopeSettingsLabel ").size());
        return out;
    }();
    // Guards the indexing below: with fewer readings the slot ends here instead of reading past
    // the list.
    QCOMPARE(lines.size(), 2);
    // Four modules on at 0.3 V/div at the start; then 10 us/div, channel 2 off, channel 3 band-limited.
    QCOMPARE(lines[0], QStringLiteral("HORZ:1us/div VERT: CH1:0.3V/div CH2:0.3V/div CH3:0.3V/div CH4:0.3V/div"));
    QCOMPARE(lines[1], QStringLiteral("HORZ:10us/div VERT: CH1:0.3V/div CH3:0.3V/div(bw) CH4:0.3V/div"));
    // Only the start is compared, as the text goes on after this prefix.
    QVERIFY(r.text(QStringLiteral("Korvane_FullScreenTimeForm/OtherInfoLabel"))
                .startsWith(QStringLiteral("KorvaneX7 Ver2.0.6.  DATA ACQUIRED AT: ")));
    // The window as drawn: the plot with traces on black.
    const QImage shot(picture);
    QVERIFY(!shot.isNull());
    QVERIFY(shot.width() > 300 && shot.height() > 200);
    // Counts brightness, not hue: pure green has a qGray of 127 and counts, while pure red (87)
    // and pure blue (39) do not. Every second pixel is sampled both ways, so a 400 x 300 picture
    // gives 200 x 150 = 30000 samples.
    int coloured = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            coloured += qGray(shot.pixel(x, y)) > 100;
    QVERIFY(coloured > 100);
}

void TestFrameE2E::minimiseAndTabGripsThenClose()
{
    // The button's text is read after both minimise clicks and the last wait, so it tells the
    // state in the minimised window.
    const ScriptRun r = RunScript(QStringLiteral("click Korvane_Tab1#1/Image1\n"
                                                 "click Korvane_TabHorz/Image1\n"
                                                 "waitfor 30000 frames 2\n"
                                                 "click Korvane_Main/MinimiseMostlyButton\n"
                                                 "waitfor 30000 frames 2\n"
                                                 "click Korvane_Main/MinimiseButton\n"
                                                 "waitfor 30000 frames 2\n"
                                                 "text Korvane_Main/RunButton\n"
                                                 "close\n"));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.scriptErrors(), QStringList());
    // Acquisition goes on while the window is minimised, and the close still closes every module.
    QCOMPARE(r.text(QStringLiteral("Korvane_Main/RunButton")), QStringLiteral("running"));
    // One Close per module. The driver's own CloseDrvr call must not be counted here, or the size
    // would be 5.
    QCOMPARE(r.traced(QStringLiteral("Close")).size(), 4);
}

// The test needs no GUI application of its own: the windows belong to the program it runs, and
// QImage works without one.
QTEST_GUILESS_MAIN(TestFrameE2E)
#include "test_frame_e2e.moc"
