// The automation script against the real program with the simulated stack: each
// command, the errors a script line can meet, the texts that knobs and labels show,
// grabbed pictures, the close, and the names of every window and control.
#include "ScriptedProgram.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::RunScript;
using TestSupport::ScriptOptions;
using TestSupport::ScriptRun;

namespace {

// Changes only the simulated set-up and leaves the other options at their defaults, so a table row
// can choose its number of modules with one string.
ScriptOptions Sim(const QString &sim)
{
    ScriptOptions o;
    o.sim = sim;
    return o;
}

// Reads the settings file directly, not through the program, so it shows what really reached the
// disk. The key is "section/key", such as "HorzTabSettings/UpdateRate". A missing key or file
// gives "absent", which then appears in the failed comparison. Call it only after the program has
// exited, since the settings are checked as the close left them.
QString Setting(const QString &configDir, const QString &key)
{
    QSettings ini(configDir + QStringLiteral("/KorvaneX7/KorvaneX7.ini"), QSettings::IniFormat);
    return ini.value(key, QStringLiteral("absent")).toString();
}

} // namespace

// The class has no data members: each case builds its own script, options and folders, so a case
// can be run alone or moved.
class TestScriptE2E : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a table with its test by the "_data" ending, so the two names must change
    // together.
    void lines_data();
    void lines();
    void switchChannelTurnTimebaseReadModeAndClose();
    void waitForFramesWaitsForRecordsDrawn();
    void closeSavesSettingsAsTheCloseButton_data();
    void closeSavesSettingsAsTheCloseButton();
    void grabWritesPicturesOfTheDrawnSize();
    void listNamesEveryWindowAndControl();
    void refusedScriptLeavesTheProgramRunning();
    void noScriptWithoutAutomationMode();
};

// Each row holds a whole script and the whole output expected from it. The number in an error is
// the script line, counted from 1. A command that succeeds writes nothing, and only "text" adds a
// TEXT line, so inserting a line into a script shifts the error numbers after it. Each script must
// end with a plain "close", or the run does not count as finished.
void TestScriptE2E::lines_data()
{
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");   // the whole automation file

    // Covers an empty line, a line of spaces only, and a comment behind a tab that ends in a
    // carriage return. None of them may leave a trace in the output, so the one TEXT line is all
    // there is.
    QTest::newRow("comments and blank lines are skipped")
        << "modules=4" << "# a comment\n\n   \n\t# an indented comment\r\ntext Korvane_Main/RunButton\nclose\n"
        << QStringList{"TEXT Korvane_Main/RunButton running"};
    // "Click" is refused because command names are case-sensitive. The last line has no line break
    // and must still be carried out.
    QTest::newRow("unknown commands") << "modules=4" << "jump Korvane_Main/RunButton\nClick Korvane_Main/RunButton\nclose"
                                      << QStringList{"SCRIPT ERROR 1 unknown command jump",
                                                     "SCRIPT ERROR 2 unknown command Click"};
    // The channel tabs share one window name, so an address needs their tag, as in Korvane_Tab1#1.
    // Without it the script reports the ambiguity and does not pick a tab.
    QTest::newRow("unknown windows")
        << "modules=4" << "click Korvane_Nope/RunButton\ntext Korvane_Tab1#5/TabName\ntext Korvane_Tab1/TabName\nclose"
        << QStringList{"SCRIPT ERROR 1 unknown window Korvane_Nope", "SCRIPT ERROR 2 unknown window Korvane_Tab1#5",
                       "SCRIPT ERROR 3 several windows are named Korvane_Tab1: add #<tag>"};
    // In the third line RunButton does exist in the main window, but a name after a knob is looked
    // for only inside that knob.
    QTest::newRow("unknown controls")
        << "modules=4"
        << "click Korvane_Main/NoSuchButton\ntext Korvane_Main/\ntext Korvane_Main/TimeBaseKnob/RunButton\nclose"
        << QStringList{"SCRIPT ERROR 1 unknown control NoSuchButton in Korvane_Main",
                       "SCRIPT ERROR 2 empty control name in Korvane_Main/",
                       "SCRIPT ERROR 3 unknown control RunButton in Korvane_Main/TimeBaseKnob"};
    QTest::newRow("values the controls refuse")
        << "modules=4"
        << "value Korvane_Main/TimeBaseKnob 16\nvalue Korvane_Main/TimeBaseKnob 28\nvalue Korvane_Main/TimeBaseKnob fast\n"
           "value Korvane_Main/TimeBaseKnob 1.5\nvalue Korvane_Main/PretriggerSlider 1.5\n"
           "value Korvane_Tab1#1/Coupling1 0\nvalue Korvane_Main/RunButton 1\nvalue Korvane_Main/AcqModeLabel x\n"
           "value Korvane_Main/TimeBaseKnob\ntext Korvane_Main/TimeBaseKnob\nclose"
        << QStringList{"SCRIPT ERROR 2 Korvane_Main/TimeBaseKnob refuses the value: 28 is outside 0..27",
                       "SCRIPT ERROR 3 Korvane_Main/TimeBaseKnob refuses the value: fast is not a whole number",
                       "SCRIPT ERROR 4 Korvane_Main/TimeBaseKnob refuses the value: 1.5 is not a whole number",
                       "SCRIPT ERROR 5 Korvane_Main/PretriggerSlider refuses the value: 1.5 is outside 0..1",
                       "SCRIPT ERROR 6 Korvane_Tab1#1/Coupling1 refuses the value: an option is cleared by choosing another",
                       "SCRIPT ERROR 7 Korvane_Main/RunButton refuses the value: ButtonControl1 takes no value",
                       "SCRIPT ERROR 8 Korvane_Main/AcqModeLabel refuses the value: QLabel takes no value",
                       "SCRIPT ERROR 9 value needs a value for Korvane_Main/TimeBaseKnob",
                       "TEXT Korvane_Main/TimeBaseKnob 1ms/div"};
    // The bounds of a wait are inclusive: 600000 is the longest, and 600001 is refused. A surplus
    // word stops the whole command: "text ... now" gives no TEXT line, and "close now" is an
    // error, so the plain close after it has to end the run.
    QTest::newRow("malformed lines")
        << "modules=4"
        << "wait soon\nwait -1\nwait 600001\nclick Korvane_Main/RunButton twice\ntext Korvane_Main/RunButton now\n"
           "list all\nclick\ngrab Korvane_Main\nclose now\nclose"
        << QStringList{"SCRIPT ERROR 1 wait needs milliseconds 0..600000, not \"soon\"",
                       "SCRIPT ERROR 2 wait needs milliseconds 0..600000, not \"-1\"",
                       "SCRIPT ERROR 3 wait needs milliseconds 0..600000, not \"600001\"",
                       "SCRIPT ERROR 4 unknown mouse button twice", "SCRIPT ERROR 5 unexpected now",
                       "SCRIPT ERROR 6 unexpected all", "SCRIPT ERROR 7 click needs an address",
                       "SCRIPT ERROR 8 grab needs a file name", "SCRIPT ERROR 9 unexpected now"};
    // A condition that is not met within its bound is an error, and the script goes on.
    QTest::newRow("waits for conditions")
        << "modules=4"
        << "waitfor 30000 text Korvane_Main/RunButton running\nclick Korvane_Main/RunButton\n"
           "waitfor 30000 text Korvane_Main/RunButton stopped\nwaitfor 0 text Korvane_Main/RunButton running\n"
           "waitfor 100 frames 1\nwaitfor soon frames 1\nwaitfor 100 text Korvane_Main/NoSuchLabel x\n"
           "text Korvane_Main/RunButton\nclose"
        << QStringList{"SCRIPT ERROR 4 waitfor gave up after 0 ms: Korvane_Main/RunButton shows \"stopped\", not \"running\"",
                       "SCRIPT ERROR 5 waitfor gave up after 100 ms: 0 of 1 frames drawn",
                       "SCRIPT ERROR 6 waitfor needs milliseconds 0..600000 first, not \"soon\"",
                       "SCRIPT ERROR 7 waitfor gave up after 100 ms: unknown control NoSuchLabel in Korvane_Main",
                       "TEXT Korvane_Main/RunButton stopped"};
    // With two modules the tab of channel 3 can still be addressed, so the error is "not shown"
    // and not "unknown window". A click needs a control that is visible.
    QTest::newRow("a control that is not shown cannot be clicked")
        << "modules=2" << "click Korvane_Tab1#3/ChannelOnButton\nclose"
        << QStringList{"SCRIPT ERROR 1 Korvane_Tab1#3/ChannelOnButton is not shown"};
    // The channel is on at the start, so the first click turns it off and the second turns it on
    // again. The second names the left button, which is also what a click without a button means.
    QTest::newRow("click a button")
        << "modules=4"
        << "click Korvane_Tab1#2/ChannelOnButton\ntext Korvane_Tab1#2/ChannelOnButton\n"
           "click Korvane_Tab1#2/ChannelOnButton left\ntext Korvane_Tab1#2/ChannelOnButton\nclose"
        << QStringList{"TEXT Korvane_Tab1#2/ChannelOnButton off", "TEXT Korvane_Tab1#2/ChannelOnButton on"};
    // A channel tab's strip switches the channel with any button but the left one.
    QTest::newRow("right and middle clicks; a label that lets clicks pass")
        << "modules=4"
        << "click Korvane_Tab1#3/Image1 right\ntext Korvane_Tab1#3/ChannelOnButton\n"
           "click Korvane_Tab1#4/TabName middle\ntext Korvane_Tab1#4/ChannelOnButton\n"
           "click Korvane_Tab1#1/Image1\ntext Korvane_Tab1#1/ChannelOnButton\nclose"
        << QStringList{"TEXT Korvane_Tab1#3/ChannelOnButton off", "TEXT Korvane_Tab1#4/ChannelOnButton off",
                       "TEXT Korvane_Tab1#1/ChannelOnButton on"};
    // The knob is set in counts but shows a scaled value: 64 / 127 = 0.503937007874016. The zero
    // button is addressed as a part of its knob.
    QTest::newRow("a knob's zero button")
        << "modules=4"
        << "value Korvane_Tab1#1/OffsetKnob 64\ntext Korvane_Tab1#1/OffsetKnob\n"
           "click Korvane_Tab1#1/OffsetKnob/ZeroButton\ntext Korvane_Tab1#1/OffsetKnob\nclose"
        << QStringList{"TEXT Korvane_Tab1#1/OffsetKnob 0.503937007874016", "TEXT Korvane_Tab1#1/OffsetKnob 0"};
    // The empty list shows only that the command and address are accepted; no state is read back.
    QTest::newRow("double click") << "modules=4" << "dblclick Korvane_Tab1#1/Image1\nclose" << QStringList{};
    // Takes both ends of the range, 0 and 27, and 16 from the middle. The value is a position,
    // while the text is the range that position stands for.
    QTest::newRow("knob texts after values")
        << "modules=4"
        << "value Korvane_Main/TimeBaseKnob 0\ntext Korvane_Main/TimeBaseKnob\n"
           "value Korvane_Main/TimeBaseKnob 16\ntext Korvane_Main/TimeBaseKnob\n"
           "value Korvane_Main/TimeBaseKnob 27\ntext Korvane_Main/TimeBaseKnob\n"
           "value Korvane_Tab1#2/VoltsKnob 1\ntext Korvane_Tab1#2/VoltsKnob\nclose"
        << QStringList{"TEXT Korvane_Main/TimeBaseKnob 4ns/div", "TEXT Korvane_Main/TimeBaseKnob 1ms/div",
                       "TEXT Korvane_Main/TimeBaseKnob 4s/div", "TEXT Korvane_Tab1#2/VoltsKnob 3V/div"};
    // Giving one option 1 leaves the other at 0. This is the way to clear an option, because a
    // value of 0 is refused.
    QTest::newRow("options and sliders")
        << "modules=4"
        << "value Korvane_Tab1#1/Coupling0 1\ntext Korvane_Tab1#1/Coupling0\ntext Korvane_Tab1#1/Coupling1\n"
           "value Korvane_TabHorz/UpdateRateSlider 0.25\ntext Korvane_TabHorz/UpdateRateSlider\nclose"
        << QStringList{"TEXT Korvane_Tab1#1/Coupling0 1", "TEXT Korvane_Tab1#1/Coupling1 0",
                       "TEXT Korvane_TabHorz/UpdateRateSlider 0.25"};
    // An empty text is still a text: the zero button gives a TEXT line that ends in the space
    // after the address, and that space must stay in the expected string. A control without any
    // text gives an error instead.
    QTest::newRow("texts of windows, labels, frames and parts")
        << "modules=4"
        << "text Korvane_Main\ntext Korvane_Tab1#1/TabName\ntext Korvane_Tab1#1/Tilt1\n"
           "text Korvane_Main/TriggerKnob/ZeroButton\ntext Korvane_Main/TriggerLine\nclose"
        << QStringList{"TEXT Korvane_Main KorvaneX7", "TEXT Korvane_Tab1#1/TabName CH1",
                       "TEXT Korvane_Tab1#1/Tilt1 Volts/div", "TEXT Korvane_Main/TriggerKnob/ZeroButton ",
                       "SCRIPT ERROR 5 Korvane_Main/TriggerLine shows no text"};
}

void TestScriptE2E::lines()
{
    QFETCH(QString, sim);
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    const ScriptRun r = RunScript(script, Sim(sim));
    // Asked first, because a run that never closed would otherwise show up only as a puzzling
    // difference in exit code or output.
    QVERIFY2(r.finished, "the script did not close the program");
    QCOMPARE(r.exitCode, 0);
    // The lists are compared whole and in order, so a surplus error fails a row just as a missing
    // line does.
    QCOMPARE(r.automation, expected);
}

void TestScriptE2E::switchChannelTurnTimebaseReadModeAndClose()
{
    // The channel goes off before the knob is turned, and the trace check below relies on that
    // order: by the last SetDecimationRatio, module 2 must already be out of use.
    const ScriptRun r = RunScript(QStringLiteral("click Korvane_Tab1#2/ChannelOnButton\n"
                                                 "value Korvane_Main/TimeBaseKnob 16\n"
                                                 "waitfor 30000 frames 2\n"
                                                 "text Korvane_Main/AcqModeLabel\n"
                                                 "close\n"));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    // The label is compared letter by letter, so the spelling here must match what the program
    // shows. At 1 ms/div an interval of 10us makes 100 samples a division.
    QCOMPARE(r.automation,
             QStringList{"TEXT Korvane_Main/AcqModeLabel Acquistion mode: Single-shot (sample interval: 10us, refresh mode)"});
    // The modules took the 1 ms/div sampling: base clock row 10 decimated by 100.
    QVERIFY(!r.traced(QStringLiteral("SetDecimationRatio")).filter(QStringLiteral(",100)")).isEmpty());
    // After the channel went off, the tick no longer starts module 2.
    qsizetype last = r.trace.size() - 1;
    // Searches backwards for the last sampling set-up. If there is none, the index ends at -1.
    while (last >= 0 && !r.trace[last].startsWith(QLatin1String("SetDecimationRatio(")))
        --last;
    // Must come before the cut: mid(-1) would return the whole trace, including starts of module 2
    // from before the click.
    QVERIFY(last > 0);
    const QStringList after = r.trace.mid(last);
    // Module 1 must have started in this stretch; otherwise the zero count for module 2 would also
    // hold for a program that had stopped acquiring. The ^ is needed because filter() matches
    // anywhere in a line.
    QVERIFY(after.filter(QRegularExpression(QStringLiteral("^AcquisitionStart\\(1"))).size() > 0);
    QCOMPARE(after.filter(QRegularExpression(QStringLiteral("^AcquisitionStart\\(2"))).size(), 0);
    // The close closed every module, then the driver.
    QCOMPARE(r.trace.mid(r.trace.size() - 5),
             (QStringList{"Close(1)", "Close(2)", "Close(3)", "Close(4)", "CloseDrvr(1)"}));
}

void TestScriptE2E::waitForFramesWaitsForRecordsDrawn()
{
    // At 2 us/div each frame is a block of records read from the modules: the script
    // goes on only once five more have been read and drawn.
    QTemporaryDir config;
    // Opening a file for writing does not create its folder, so the folder is made first.
    QDir().mkpath(config.filePath(QStringLiteral("KorvaneX7")));
    QFile ini(config.filePath(QStringLiteral("KorvaneX7/KorvaneX7.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Stored before the start and not set by script, so that no frame drawn at another timebase
    // can be counted.
    ini.write("[ScopeSettings]\nTimeBase=8\n");
    // Closing writes out the buffered bytes. The program must find the complete file when it
    // starts.
    ini.close();
    ScriptOptions o;
    o.configDir = config.path();
    o.sim = QStringLiteral("modules=2");
    const ScriptRun r = RunScript(QStringLiteral("waitfor 30000 frames 5\nclose\n"), o);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    // This is the proof that the wait was met: a waitfor that gives up only reports an error and
    // lets the script go on to the close, so the run would finish either way.
    QCOMPARE(r.scriptErrors(), QStringList());
    // A lower bound, since the modules may be read again between the fifth frame and the close.
    const qsizetype reads = r.traced(QStringLiteral("GetBufferBlocksMultiChan")).size();
    QVERIFY2(reads >= 5, qPrintable(QString::number(reads)));
}

// Both rows run the same checks, so the two ways of closing are held to the same saved settings.
void TestScriptE2E::closeSavesSettingsAsTheCloseButton_data()
{
    QTest::addColumn<QString>("closing");
    QTest::newRow("close") << "close";
    QTest::newRow("the close button") << "click Korvane_Main/CloseButton";
}

void TestScriptE2E::closeSavesSettingsAsTheCloseButton()
{
    QFETCH(QString, closing);
    QTemporaryDir config;
    ScriptOptions o;
    o.configDir = config.path();
    const ScriptRun r = RunScript(QStringLiteral("value Korvane_Tab1#2/VoltsKnob 1\n"
                                                 "value Korvane_Tab1#2/OffsetKnob -64\n"
                                                 "value Korvane_Tab1#3/Coupling0 1\n"
                                                 "value Korvane_Tab1#4/ProbeType0 1\n"
                                                 "click Korvane_Tab1#4/BWLimitButton\n"
                                                 "click Korvane_Tab1#1/ChannelOnButton\n"
                                                 "value Korvane_TabHorz/UpdateRateSlider 0.5\n") +
                                      closing + QLatin1Char('\n'),
                                  o);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    // Checked before the settings, so that a refused script line is not mistaken for a setting
    // that was not saved.
    QVERIFY(r.scriptErrors().isEmpty());
    // Knobs are saved as positions, not as shown: volts position 1 is stored as "1", though the
    // knob reads 3V/div. Switches are stored as True or False. The script never touches Coupling1;
    // its False follows from choosing Coupling0. ChannelOn is False after a single click because
    // the channel starts switched on.
    const QList<QPair<QString, QString>> saved = {
        {"Channel2Settings/VoltsKnob", "1"},        {"Channel2Settings/OffsetKnob", "-64"},
        {"Channel3Settings/Coupling0", "True"},     {"Channel3Settings/Coupling1", "False"},
        {"Channel4Settings/ProbeType0", "True"},    {"Channel4Settings/ChannelBWLimit", "True"},
        {"Channel1Settings/ChannelOn", "False"},    {"HorzTabSettings/UpdateRate", "0.5"},
    };
    for (const auto &[key, value] : saved)
        QCOMPARE(Setting(config.path(), key), value);
    QCOMPARE(r.trace.last(), QStringLiteral("CloseDrvr(1)"));
}

void TestScriptE2E::grabWritesPicturesOfTheDrawnSize()
{
    QTemporaryDir out;
    const QString main = out.filePath(QStringLiteral("main.png"));
    // The space is deliberate: grab must take the rest of the line as the file name.
    const QString knob = out.filePath(QStringLiteral("volts knob.png"));
    const QString tab = out.filePath(QStringLiteral("tab.png"));
    // Sets up the two failures: "folder" exists but is no regular file, and "none" is never
    // created, so nothing can be written inside it.
    QVERIFY(QDir(out.path()).mkdir(QStringLiteral("folder")));
    const ScriptRun r = RunScript(QStringLiteral("# the knobs draw 10 ms after the values start-up gave them\n"
                                                 "wait 100\n"
                                                 "grab Korvane_Main %1\n"
                                                 "grab Korvane_Tab1#2/VoltsKnob %2\n"
                                                 "grab Korvane_TabHorz %3\n"
                                                 "grab Korvane_Main %4\n"
                                                 "grab Korvane_Main %5\n"
                                                 "close\n")
                                      .arg(main, knob, tab, out.filePath(QStringLiteral("folder")),
                                           out.filePath(QStringLiteral("none/x.png"))));
    QVERIFY(r.finished);
    QCOMPARE(r.scriptErrors().size(), 2);
    QVERIFY(r.scriptErrors()[0].startsWith(QStringLiteral("SCRIPT ERROR 6 %1 is not a regular file").arg(out.filePath("folder"))));
    QVERIFY(r.scriptErrors()[1].startsWith(QStringLiteral("SCRIPT ERROR 7 cannot write ")));
    // The windows' and the knob's sizes in pixels at 96 dpi (15 twips a pixel).
    const QList<QPair<QString, QSize>> pictures = {{main, QSize(650, 451)}, {knob, QSize(76, 88)}, {tab, QSize(140, 259)}};
    // At 96 dpi an inch of 1440 twips has 96 pixels, hence 15 twips each: the main window's 650
    // pixels are 9750 twips. A changed layout or another resolution changes these numbers.
    for (const auto &[file, size] : pictures) {
        QImage image;
        QVERIFY2(image.load(file, "PNG"), qPrintable(file));
        QCOMPARE(image.size(), size);
    }
    // Drawn, not blank: the main window's skin shows more than one colour.
    QImage image(main);
    QSet<QRgb> colours;
    // Every seventh pixel each way is enough: 93 columns by 65 rows, or 6045 samples from a
    // picture of 650 x 451.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    QVERIFY(colours.size() > 10);
}

void TestScriptE2E::listNamesEveryWindowAndControl()
{
    // With a spectrum on, so that the spectrum window exists too.
    const QString spectrumOn = QStringLiteral("click Korvane_Tab1#1/FFTButton\nwaitfor 30000 frames 2\n");
    const ScriptRun r = RunScript(spectrumOn + QStringLiteral("list\nclose\n"));
    QVERIFY(r.finished);
    // Without this, an empty list would pass the loop below unnoticed.
    QVERIFY(!r.automation.isEmpty());
    QStringList addresses;
    QSet<QString> windows;
    for (const QString &line : r.automation) {
        const QStringList f = line.split(QLatin1Char(' '));
        // A line is name, address and type, as in "ZeroButton Korvane_Main/TriggerKnob/ZeroButton
        // ButtonControl1". A space inside a name would break this split.
        QCOMPARE(f.size(), 3);
        QVERIFY2(!line.contains(QLatin1String("(unnamed)")), qPrintable(line));
        // The name is the address's last part.
        QVERIFY2(f[1] == f[0] || f[1].endsWith(QLatin1Char('/') + f[0]) || f[1].startsWith(f[0] + QLatin1Char('#')),
                 qPrintable(line));
        // An address without a slash is a window itself, with its tag if it has one.
        if (!f[1].contains(QLatin1Char('/')))
            windows.insert(f[1]);
        addresses << f[1];
    }
    // The set drops duplicates, so equal sizes mean that no address occurs twice and each can
    // stand for one control.
    QCOMPARE(QSet<QString>(addresses.begin(), addresses.end()).size(), addresses.size());
    for (const char *w : {"Korvane_Main", "Korvane_Tab1#1", "Korvane_Tab1#2", "Korvane_Tab1#3", "Korvane_Tab1#4",
                          "Korvane_TabHorz", "Korvane_FFTForm"})
        QVERIFY2(windows.contains(QLatin1String(w)), w);
    // The type after the space keeps the match to the control itself: the parts of TimeBaseKnob
    // have a slash there instead.
    for (const char *c : {"Korvane_Main/TimeBaseKnob KnobControl1", "Korvane_Main/TriggerKnob/ZeroButton ButtonControl1",
                          "Korvane_Tab1#3/Coupling2 QRadioButton", "Korvane_TabHorz/TrigChanButton4 ButtonControl1"})
        QVERIFY2(r.automation.filter(QLatin1String(c)).size() == 1, c);

    // Every address the list gives finds its control again.
    QString script = spectrumOn;
    // "text" is used because it reads a control without changing it. The second run switches the
    // spectrum on first as well, or the addresses in the spectrum window would not be found.
    for (const QString &a : addresses)
        script += QStringLiteral("text ") + a + QLatin1Char('\n');
    const ScriptRun again = RunScript(script + QStringLiteral("close\n"));
    QVERIFY(again.finished);
    // "shows no text" is the one error allowed, since it is given only once the control has been
    // found. An address that no longer resolves ends differently and fails here.
    for (const QString &e : again.scriptErrors())
        QVERIFY2(e.endsWith(QLatin1String(" shows no text")), qPrintable(e));
}

void TestScriptE2E::refusedScriptLeavesTheProgramRunning()
{
    ScriptOptions o;
    // The file is never created. The process id keeps the name apart from those of other test runs
    // on the same machine.
    o.scriptPath = QDir::temp().filePath(QStringLiteral("korvanex7-no-such-script-%1.txt")).arg(QCoreApplication::applicationPid());
    // Without a script nothing closes the program, so it is ended by a signal once this call
    // appears in the trace, which also shows that it began to acquire.
    o.terminateWhenTraced = QStringLiteral("GetAcquistionState(");
    const ScriptRun r = RunScript(QString(), o);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.automation.size(), 1);
    QCOMPARE(r.automation[0],
             QStringLiteral("SCRIPT ERROR 0 cannot read script file %1: No such file or directory; the script is not run")
                 .arg(o.scriptPath));
    // It went on acquiring until the signal closed it the close button's way.
    QCOMPARE(r.trace.last(), QStringLiteral("CloseDrvr(1)"));
}

void TestScriptE2E::noScriptWithoutAutomationMode()
{
    QTemporaryDir out;
    const QString picture = out.filePath(QStringLiteral("main.png"));
    ScriptOptions o;
    o.automation = false;
    // The close in the script must not run here, so the run again needs the signal to end it.
    o.terminateWhenTraced = QStringLiteral("GetAcquistionState(");
    const ScriptRun r = RunScript(QStringLiteral("grab Korvane_Main %1\nclose\n").arg(picture), o);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!r.finished);   // the script's close never ran: the signal ended it
    // The folder is new, so no older picture can be there: a file would mean that the grab had
    // run.
    QVERIFY(!QFile::exists(picture));
}

// This process needs no GUI application of its own: the windows belong to the program it starts,
// and QImage works without one.
QTEST_GUILESS_MAIN(TestScriptE2E)
#include "test_script_e2e.moc"
