// The real program with the simulated driver: command-line option, module
// count, demonstration fallback and stack check, read from the driver trace and
// the message boxes of automation mode.
#include "ProgramCopy.h"
#include "ScriptedProgram.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Run {
    QStringList trace;
    QList<QStringList> boxes;   // text lines of each message box (title removed)
    int exitCode = -1;
    QString log;                // the debug log of a run with DEBUG on its command line
    QString settings;           // the settings file the close left

    QStringList named(const QString &op) const
    {
        QStringList out;
        for (const QString &l : trace)
            if (l.startsWith(op + QLatin1Char('(')))
                out << l;
        return out;
    }
    // The modules given their master role at initialisation, and the modules opened.
    QStringList inits() const { return named(QStringLiteral("InitScope")); }
};

// Starts the program, waits for its first acquisition tick (start-up is over),
// then ends it with SIGTERM, which takes the close button's path. With DEBUG on the
// command line the program writes its log beside itself: that run uses a copy of the
// program of its own.
Run Start(const QString &sim, const QStringList &args, int signal = SIGTERM, const QByteArray &settings = {},
          const QString &timebase = {}, const QString &waitFor = QStringLiteral("GetAcquistionState("))
{
    Run r;
    QTemporaryDir config;
    // A timebase row is chosen the way a user leaves it: in the stored settings.
    const QByteArray stored = timebase.isEmpty() ? settings
                                                 : settings + "\n[ScopeSettings]\nTimeBase=" + timebase.toLatin1() + "\n";
    if (!stored.isEmpty()) {
        QDir().mkpath(config.filePath(QStringLiteral("KorvaneX7")));
        QFile file(config.filePath(QStringLiteral("KorvaneX7/KorvaneX7.ini")));
        if (file.open(QIODevice::WriteOnly))
            file.write(stored);
    }
    TestSupport::ScriptOptions o;
    o.sim = sim;
    o.arguments = args;
    o.configDir = config.path();
    o.terminateWhenTraced = waitFor;
    o.terminateSignal = signal;
    std::optional<TestSupport::ProgramCopy> copy;
    if (args.contains(QStringLiteral("DEBUG"))) {
        copy.emplace();
        if (!copy->isValid())
            return r;
        o.programDir = copy->path();
    }
    const TestSupport::ScriptRun run = TestSupport::RunScript(QString(), o);
    r.exitCode = run.exitCode;
    if (copy) {
        QFile log(copy->filePath(QStringLiteral("KorvaneX7log.txt")));
        if (log.open(QIODevice::ReadOnly))
            r.log = QString::fromLocal8Bit(log.readAll());
    }
    r.trace = run.trace;
    QFile ini(config.filePath(QStringLiteral("KorvaneX7/KorvaneX7.ini")));
    if (ini.open(QIODevice::ReadOnly))
        r.settings = QString::fromUtf8(ini.readAll());
    const QStringList &a = run.automation;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i] != QLatin1String("MSGBOX"))
            continue;
        QStringList box;
        for (i += 2; i < a.size() && a[i] != QLatin1String("."); ++i)   // skip the title
            if (!a[i].trimmed().isEmpty())
                box << a[i].trimmed();
        r.boxes << box;
    }
    return r;
}

const QStringList kCommandLineBox(const QString &line)
{
    return {QStringLiteral("Command line error !"),
            QStringLiteral("Detected: `%1` on the command line.").arg(line),
            QStringLiteral("The correct format is `/MISp:c` where p=valid com port# and c=channel# (1..4)."),
            QStringLiteral("Example: `KorvaneX7 /MIS5:1` to force com5 on Ch1"),
            QStringLiteral("Example: `KorvaneX7 /MIS12:3` to force com12 on Ch3")};
}

// What Enumerate received, when the trace shows its by-reference inputs.
void CheckEnumerate(const Run &r, int port, int channel)
{
    const QStringList e = r.named(QStringLiteral("Enumerate"));
    QCOMPARE(e.size(), 1);
    static const QRegularExpression values(QStringLiteral("^Enumerate\\((-?\\d+),(-?\\d+)\\)"));
    const auto m = values.match(e[0]);
    if (m.hasMatch()) {
        QCOMPARE(m.captured(1).toInt(), port);
        QCOMPARE(m.captured(2).toInt(), channel);
    }
}

} // namespace

class TestStartupE2E : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void debugLine();
    void modules_data();
    void modules();
    void closeSignal_data();
    void closeSignal();
    void signalDuringStartup_data();
    void signalDuringStartup();
    void storedDelayAtRunStart();
    void timebaseModes_data();
    void timebaseModes();
};

void TestStartupE2E::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("inits");
    QTest::addColumn<QString>("section");   // the channel section the close writes
    const QStringList all{"InitScope(1,-1)", "InitScope(2,0)", "InitScope(3,0)", "InitScope(4,0)"};
    QTest::newRow("empty") << QStringList{} << 0 << -2 << -2 << all << "[Channel1Settings]";
    QTest::newRow("/MIS5:1") << QStringList{"/MIS5:1"} << 0 << 5 << 1 << QStringList{"InitScope(1,-1)"}
                             << "[Channel1Settings_5%3A1]";
    QTest::newRow("/MIS5:3") << QStringList{"/MIS5:3"} << 0 << 5 << 3 << QStringList{"InitScope(3,-1)"}
                             << "[Channel3Settings_5%3A3]";
    QTest::newRow("DEBUG /MIS5:1 is an option") << QStringList{"DEBUG", "/MIS5:1"} << 0 << 5 << 1
                                                << QStringList{"InitScope(1,-1)"} << "[Channel1Settings_5%3A1]";
    // A rejected option changes nothing: no forced master, no settings suffix.
    for (const char *bad : {"/mis5:1", "/MIS5", "/MIS:1", "/MIS5:x", "/MIS5:0", "/MIS5:7", "/MIS99999999999:1",
                            "/MIS-1:2", "/MIS0:2", "/MIS5.5:1.5", "/MIS5:2.5"})
        QTest::newRow(bad) << QStringList{QString::fromLatin1(bad)} << 2 << -1 << -1 << all << "[Channel1Settings]";
    // The toolkit's own options are not the program's: they are rejected like any other.
    QTest::newRow("-reverse") << QStringList{"-reverse"} << 2 << -1 << -1 << all << "[Channel1Settings]";
    QTest::newRow("-style fusion") << QStringList{"-style", "fusion"} << 2 << -1 << -1 << all
                                   << "[Channel1Settings]";
}

void TestStartupE2E::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, boxes);
    QFETCH(int, port);
    QFETCH(int, channel);
    QFETCH(QStringList, inits);
    QFETCH(QString, section);
    const Run r = Start(QStringLiteral("modules=4"), args);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.settings.contains(section), qPrintable(r.settings.left(200)));
    QCOMPARE(r.settings.contains(QLatin1String("Settings_")), section.contains(QLatin1Char('_')));
    QCOMPARE(r.boxes.size(), boxes);
    for (const QStringList &box : r.boxes)
        QCOMPARE(box, kCommandLineBox(args.join(QLatin1Char(' '))));
    CheckEnumerate(r, port, channel);
    QCOMPARE(r.inits(), inits);
    // The master of a forced channel is the trigger master.
    const QString master = inits.first().mid(10, 1);
    QVERIFY(r.trace.contains(QStringLiteral("SetTrigMaster(%1,-1)").arg(master)));
    // The close closed what start-up opened, then the driver connection.
    QCOMPARE(r.trace.last(), QStringLiteral("CloseDrvr(1)"));
}

void TestStartupE2E::debugLine()
{
    const Run r = Start(QStringLiteral("modules=2;serials=KX%4A,KX%1B"), {QStringLiteral("DEBUG")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.boxes.isEmpty());
    CheckEnumerate(r, -1, -1);
    QCOMPARE(r.inits(), (QStringList{"InitScope(1,-1)", "InitScope(2,0)"}));
    const QString &text = r.log;
    for (const char *line : {"Starting KorvaneX7 application Ver2.0.6", "Opening driver", "Command line checking",
                             "NumIntsFound is 2", "NumScopesFound is 2", "Running scope timer"})
        QVERIFY2(text.contains(QLatin1String(line)), line);
    // The identity lines keep the driver's texts as they are, percent signs included.
    static const QRegularExpression identity(QStringLiteral("(\\d: Scope data NAME:.*)   \\(@ "));
    QStringList ids;
    for (auto it = identity.globalMatch(text); it.hasNext();)
        ids << it.next().captured(1).section(QStringLiteral(" REV:"), 0, 0);
    QCOMPARE(ids, (QStringList{"1: Scope data NAME:KorvaneX7 S/N:KX%4A", "2: Scope data NAME:KorvaneX7 S/N:KX%1B",
                               "3: Scope data NAME: S/N:", "4: Scope data NAME: S/N:"}));
    // The windows shaped at start-up, each by its class name: the four channel tabs, the
    // math, data, cursor, horizontal and about tabs, then the main window; the placeholder
    // slots are passed over.
    static const QRegularExpression skinned(QStringLiteral("About to skin (.*)   \\(@ "));
    QStringList names;
    for (auto it = skinned.globalMatch(text); it.hasNext();)
        names << it.next().captured(1);
    QCOMPARE(names, (QStringList{"Korvane_Tab1", "Korvane_Tab1", "Korvane_Tab1", "Korvane_Tab1", "Korvane_TabMath",
                                 "Korvane_TabData", "Korvane_TabCurs", "Korvane_TabHorz", "Korvane_TabAbout",
                                 "Korvane_Main"}));
}

void TestStartupE2E::modules_data()
{
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<QStringList>>("boxes");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QStringList>("closedAtStartup");
    QTest::addColumn<QStringList>("inits");
    const QStringList noProduct{"This application can only run with KorvaneX7's.",
                                "Please close this application and replace instrument with KorvaneX7.",
                                "Starting Application in DEMO Mode..."};
    const QStringList detached{"WARNING:  There may be one or more KorvaneX7s in the stack",
                               "that are not connected to a USB port.  The stack cannot work",
                               "like this.  Please connect all stacked KorvaneX7s to USB ports",
                               "and check the power LED on each is illuminated"};
    const QStringList outside{"WARNING:  There may be one or more KorvaneX7s that are not",
                              "in the main stack.  The stack cannot work like this.  Please",
                              "either stack all connected KorvaneX7s or unplug any non-stacked",
                              "scopes from their USB port"};
    QTest::newRow("no module: demonstration without a box")
        << QString() << QStringList{} << QList<QStringList>{} << true << QStringList{}
        << QStringList{"InitScope(1,-1)", "InitScope(2,0)", "InitScope(3,0)", "InitScope(4,0)"};
    QTest::newRow("foreign module: box, then demonstration")
        << QStringLiteral("modules=1;names=Other") << QStringList{} << QList<QStringList>{noProduct} << true
        << QStringList{} << QStringList{"InitScope(1,-1)", "InitScope(2,0)", "InitScope(3,0)", "InitScope(4,0)"};
    QTest::newRow("demonstration with /MIS5:3: master 3")
        << QString() << QStringList{"/MIS5:3"} << QList<QStringList>{} << true << QStringList{}
        << QStringList{"InitScope(1,0)", "InitScope(2,0)", "InitScope(3,-1)", "InitScope(4,0)"};
    QTest::newRow("product modules at 1 and 3: only channel 1")
        << QStringLiteral("modules=3;names=KorvaneX7,Other,KorvaneX7") << QStringList{} << QList<QStringList>{}
        << false << QStringList{} << QStringList{"InitScope(1,-1)"};
    QTest::newRow("detached stack: master closed")
        << QStringLiteral("modules=4;detached=1") << QStringList{} << QList<QStringList>{detached} << false
        << QStringList{"Close(1)"} << QStringList{"InitScope(2,0)", "InitScope(3,0)", "InitScope(4,0)"};
    QTest::newRow("module outside the stack: all closed")
        << QStringLiteral("modules=4;outside=2") << QStringList{} << QList<QStringList>{outside} << false
        << QStringList{"Close(1)", "Close(2)", "Close(3)", "Close(4)"} << QStringList{};
}

void TestStartupE2E::modules()
{
    QFETCH(QString, sim);
    QFETCH(QStringList, args);
    QFETCH(QList<QStringList>, boxes);
    QFETCH(bool, demo);
    QFETCH(QStringList, closedAtStartup);
    QFETCH(QStringList, inits);
    const Run r = Start(sim, args);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.boxes, boxes);
    QCOMPARE(r.named(QStringLiteral("SetDemoMode")), demo ? QStringList{"SetDemoMode(1)"} : QStringList{});
    // Closes before the first module initialisation belong to the stack check.
    QStringList early;
    for (const QString &l : r.trace) {
        if (l.startsWith(QLatin1String("InitScope(")) || l.startsWith(QLatin1String("GetAcquistionState(")))
            break;
        if (l.startsWith(QLatin1String("Close(")))
            early << l;
    }
    QCOMPARE(early, closedAtStartup);
    QCOMPARE(r.inits(), inits);
    // Acquisition ran: the tick asked the master for its state.
    QVERIFY(!r.named(QStringLiteral("GetAcquistionState")).isEmpty());
    if (demo)
        QVERIFY(!r.named(QStringLiteral("MakeSampleData")).isEmpty());
}

void TestStartupE2E::closeSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestStartupE2E::closeSignal()
{
    QFETCH(int, signal);
    const Run r = Start(QStringLiteral("modules=3"), {}, signal);
    QCOMPARE(r.exitCode, 0);
    // The acquisition stops, the modules in use close in order, then the driver.
    const int closeAt = int(r.trace.indexOf(QStringLiteral("Close(1)")));
    QVERIFY(closeAt > 0);
    QCOMPARE(r.trace.mid(closeAt), (QStringList{"Close(1)", "Close(2)", "Close(3)", "CloseDrvr(1)"}));
}

// Whether the process has a handler of its own for the signal.
static bool SignalCaught(const QString &statusPath, int signal)
{
    QFile f(statusPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

void TestStartupE2E::signalDuringStartup_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestStartupE2E::signalDuringStartup()
{
    // The trace is a named pipe that nobody reads yet: the program's first driver call
    // waits there, early in start-up and after its signal handlers are in place. The
    // signal comes then; start-up must still run to its end and the close follow.
    QFETCH(int, signal);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("KorvaneX7")));
    const QString iniPath = dir.filePath(QStringLiteral("KorvaneX7/KorvaneX7.ini"));
    {
        QFile ini(iniPath);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Channel2Settings]\nVoltsKnob=2\n\n[HorzTabSettings]\nDelayKnob=-30000\nTriggerChannel=2\n");
    }
    const QString fifo = dir.filePath(QStringLiteral("trace.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    env.insert(QStringLiteral("KORVANEX7_SIM"), QStringLiteral("modules=2"));
    env.insert(QStringLiteral("KORVANEX7_SIM_TRACE"), fifo);
    env.insert(QStringLiteral("KORVANEX7_AUTOMATION"), dir.filePath(QStringLiteral("automation.txt")));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(TestSupport::ProgramDir() + QStringLiteral("/KorvaneX7"));
    p.start();
    QVERIFY(p.waitForStarted(10000));
    const QString status = QStringLiteral("/proc/%1/status").arg(p.processId());
    QTRY_VERIFY_WITH_TIMEOUT(SignalCaught(status, signal), 10000);
    ::kill(pid_t(p.processId()), signal);

    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    QByteArray trace;
    const auto drain = [&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            trace.append(buf, qsizetype(n));
    };
    QElapsedTimer t;
    t.start();
    while (p.state() == QProcess::Running && t.elapsed() < 30000) {
        drain();
        p.waitForFinished(20);
    }
    drain();
    ::close(fd);
    const bool ended = p.state() == QProcess::NotRunning;
    if (!ended) {
        p.kill();
        p.waitForFinished(10000);
    }
    QVERIFY2(ended, "the program did not close");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(trace).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.contains(QStringLiteral("InitScope(2,0)")));
    const int closeAt = int(lines.indexOf(QStringLiteral("Close(1)")));
    QVERIFY(closeAt > 0);
    QCOMPARE(lines.mid(closeAt), (QStringList{"Close(1)", "Close(2)", "CloseDrvr(1)"}));
    // The stored settings were restored before the close saved the tabs.
    QFile ini(iniPath);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    for (const char *kept : {"VoltsKnob=2", "DelayKnob=-30000", "TriggerChannel=2"})
        QVERIFY2(text.contains(QLatin1String(kept)), kept);
}

void TestStartupE2E::storedDelayAtRunStart()
{
    // A stored trigger delay is applied while start-up is still stopped, with the stopped
    // record's period of 1 s; the run start must send it again for the setting in force.
    const Run r = Start(QStringLiteral("modules=2"), {}, SIGTERM, "[HorzTabSettings]\nDelayKnob=-30000\n");
    QCOMPARE(r.exitCode, 0);
    int firstStart = -1;
    for (int i = 0; i < r.trace.size() && firstStart < 0; ++i)
        if (r.trace[i].startsWith(QLatin1String("AcquisitionStart(")))
            firstStart = i;
    QVERIFY(firstStart > 0);
    QStringList lastDelays;
    for (int i = 0; i < firstStart; ++i)
        if (r.trace[i].startsWith(QLatin1String("SetTriggerDelay(")))
            lastDelays << r.trace[i];
    QVERIFY(lastDelays.size() >= 2);
    for (const QString &d : lastDelays.mid(lastDelays.size() - 2)) {
        const double seconds = d.section(QLatin1Char(','), 1).chopped(1).toDouble();
        // 2768 samples of 20 ns, not 2768 s.
        QVERIFY2(seconds > 0 && seconds < 1e-3, qPrintable(d));
    }
}

void TestStartupE2E::timebaseModes_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("notRead");
    QTest::newRow("refresh 2us/div") << "8" << "GetBufferBlocksMultiChan(" << "GetBufferRIS(";
    QTest::newRow("RIS 20ns/div") << "2" << "GetBufferRIS(" << "GetBufferBlocksMultiChan(";
    QTest::newRow("roll 100ms/div") << "22" << "GetBufferIncremental(" << "GetBufferRIS(";
}

void TestStartupE2E::timebaseModes()
{
    // The simulated stack delivers records in each mode: blocks, interleaved shots, or
    // samples as they arrive.
    QFETCH(QString, row);
    QFETCH(QString, read);
    QFETCH(QString, notRead);
    const Run r = Start(QStringLiteral("modules=2"), {}, SIGTERM, {}, row, read);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.trace.join(QLatin1Char('\n')).contains(read), qPrintable(read));
    QVERIFY(!r.trace.join(QLatin1Char('\n')).contains(notRead));
    if (row == QLatin1String("2"))   // repetitive sampling waits for the trigger in norm mode
        QVERIFY(r.trace.contains(QStringLiteral("SetNormTrig(1,-1)")));
}

QTEST_GUILESS_MAIN(TestStartupE2E)
#include "test_startup_e2e.moc"
