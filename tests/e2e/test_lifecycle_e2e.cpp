// The real program's life from its start to its close, as its debug log and the
// driver trace show it: every start-up step in order, and the close in order.
#include "ProgramCopy.h"
#include "ScriptedProgram.h"
#include "TestSupport.h"

#include "platform/Platform.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QString kApp = QStringLiteral("KorvaneX7");

// Runs the copy of the program in debug mode on the simulated stack until it has drawn
// a frame, then closes it. The debug log is written beside the program, so a copy of
// the test's own keeps it out of the build's program folder and apart from tests
// running side by side; the settings go to the copy's "config" folder.
TestSupport::ScriptRun RunWithDebugLog(const TestSupport::ProgramCopy &copy, const QString &sim)
{
    TestSupport::ScriptOptions o;
    o.programDir = copy.path();
    o.sim = sim;
    o.arguments = {QStringLiteral("DEBUG")};
    o.configDir = copy.filePath(QStringLiteral("config"));
    return TestSupport::RunScript(QStringLiteral("waitfor 30000 frames 1\nclose\n"), o);
}

// The log's texts without indentation and time stamps.
QStringList LogTexts(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression stamp(QStringLiteral("   \\(@ [^)]*\\)$"));
    QStringList out;
    for (const QString &line : QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\n"))) {
        QString t = line;
        t.remove(QLatin1Char('\r'));
        t.remove(stamp);
        t = t.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// The lines of `lines` that are in `wanted`, in the order they came.
QStringList Only(const QStringList &lines, const QStringList &wanted)
{
    QStringList out;
    for (const QString &l : lines)
        if (wanted.contains(l))
            out << l;
    return out;
}

} // namespace

class TestLifecycleE2E : public QObject {
    Q_OBJECT
private slots:
    void startupRunsInOrder();
    void closeRunsInOrder();
};

void TestLifecycleE2E::startupRunsInOrder()
{
    // Debug mode logs the steps of the start-up as they run; the lines that name a
    // step are picked out of the log (the windows' shaping and the bitmap classes
    // write many more) and must come in the start-up's order, each once.
    const TestSupport::ProgramCopy copy;
    QVERIFY2(copy.isValid(), qPrintable(copy.error()));
    const TestSupport::ScriptRun r = RunWithDebugLog(copy, QStringLiteral("modules=4"));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);

    const QStringList steps{
        "Starting KorvaneX7 application Ver2.0.6",
        "Opening driver",
        "Driver issue",
        "Windows ver Detected O.S.:",
        "Creating tab forms",
        "Listing skins",
        "Command line checking",
        "NumIntsFound is 4",
        "NumScopesFound is 4",
        "Getting scope details",
        "1: Scope data NAME:KorvaneX7",
        "2: Scope data NAME:KorvaneX7",
        "3: Scope data NAME:KorvaneX7",
        "4: Scope data NAME:KorvaneX7",
        "About to skin Korvane_Tab1",
        "About to skin Korvane_Tab1",
        "About to skin Korvane_Tab1",
        "About to skin Korvane_Tab1",
        "About to skin Korvane_TabMath",
        "About to skin Korvane_TabData",
        "About to skin Korvane_TabCurs",
        "About to skin Korvane_TabHorz",
        "About to skin Korvane_TabAbout",
        "About to skin Korvane_Main",
        "Showing main panel & restoring settings from registry",
        ">>> main.SetControlColorsToMatchSkin()",   // the first thing the settings restore does
        "Showing channel tabs",
        "Showing other tabs",
        "Running scope timer",
        "About to close",
    };
    QStringList seen;
    for (const QString &line : LogTexts(copy.filePath(QStringLiteral("KorvaneX7log.txt"))))
        for (const QString &step : steps)
            if (line.startsWith(step)) {
                seen << step;
                break;
            }
    QCOMPARE(seen.join(QLatin1Char('\n')), steps.join(QLatin1Char('\n')));

    // The driver's side of the same order: connection, count, identity, stack check,
    // the device list, initialisation, the trigger master, then the restored trigger
    // settings before the first capture.
    const QStringList calls{"OpenDrvr(",  "GetSampleDepth(", "DrvrIssue(",     "Enumerate(",
                            "GetHWRev(",  "OpenAndReset(",   "GetDetectLine(", "GetControllerRev(",
                            "InitScope(", "SetTrigMaster(1,-1)", "SetTrigType(", "AcquisitionStart("};
    QStringList firsts;
    for (const QString &line : r.trace)
        for (const QString &call : calls)
            if (line.startsWith(call) && !firsts.contains(call)) {
                firsts << call;
                break;
            }
    QCOMPARE(firsts.join(QLatin1Char(' ')), calls.join(QLatin1Char(' ')));
}

void TestLifecycleE2E::closeRunsInOrder()
{
    // Debug mode logs every step of the close; the trace shows the driver's side.
    const TestSupport::ProgramCopy copy;
    QVERIFY2(copy.isValid(), qPrintable(copy.error()));
    const TestSupport::ScriptRun r = RunWithDebugLog(copy, QStringLiteral("modules=3"));
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);

    const QStringList log = LogTexts(copy.filePath(QStringLiteral("KorvaneX7log.txt")));
    const QStringList steps{"About to close",      "Saving registry settings", "Closing scopes",
                            "Unloading tab forms", "Closing driver",           "End"};
    QCOMPARE(Only(log, steps), steps);
    QVERIFY(log.last().contains(QLatin1String("STOP")));
    QCOMPARE(log.mid(log.indexOf(QStringLiteral("End"))).size(), 2);   // "End", then the banner

    // The modules in use close in order once the acquisition has stopped, then the driver.
    const int closeAt = int(r.trace.indexOf(QStringLiteral("Close(1)")));
    QVERIFY(closeAt > 0);
    QCOMPARE(r.trace.mid(closeAt), (QStringList{"Close(1)", "Close(2)", "Close(3)", "CloseDrvr(1)"}));

    // Saved before the modules closed: the main window's section and each tab's.
    qputenv("XDG_CONFIG_HOME", copy.filePath(QStringLiteral("config")).toLocal8Bit());
    const QList<QPair<QString, QString>> saved{{"ScopeSettings", "TimeBase"},     {"Channel1Settings", "ChannelOn"},
                                               {"Channel3Settings", "ChannelOn"}, {"MathTabSettings", "FFTWindow"},
                                               {"CursTabSettings", "VertCursorEn0"},
                                               {"HorzTabSettings", "TriggerChannel"}};
    for (const auto &[section, key] : saved)
        QVERIFY2(!Platform::GetSetting(kApp, section, key, QString()).isNull(), qPrintable(section));
    // A channel that is not in use saves nothing.
    QVERIFY(Platform::GetSetting(kApp, QStringLiteral("Channel4Settings"), QStringLiteral("ChannelOn"), QString())
                .isNull());
}

QTEST_GUILESS_MAIN(TestLifecycleE2E)
#include "test_lifecycle_e2e.moc"
