// Soak run: the real program with four simulated modules, both math traces and two
// spectra (channel 1 and math trace 1) on, left running for a long time while its
// resident memory and CPU time are sampled from /proc. Prints every sample, the
// least-squares slope of resident memory over the samples after the warm-up (MB
// per hour) and the mean CPU load, and exits non-zero when memory grows faster
// than the limit or the program does not run to the end.
//
//   bench_soak [--minutes M] [--interval S] [--warmup S] [--limit MB_PER_HOUR] [--timebase ROW]
//
// Defaults: 10 minutes, a sample every 5 s, 60 s of warm-up, 1 MB per hour, and the
// timebase the program starts with (1 us/div, refresh mode). ROW 0..27 turns the
// timebase knob first: 0..4 repetitive sampling, 22..27 roll mode.
// A plain program rather than a Google Benchmark one: it is one long run whose
// result is a pass or a fail, not a timing to repeat.
//
// The program runs unattended (automation mode, offscreen unless QT_QPA_PLATFORM
// is set, a private settings folder). A script switches the math traces and the
// spectra on through the controls, as a user would, and reads the math switches
// back; sampling starts when those texts arrive. At the end the program is asked
// to close with SIGTERM (its close button's path), and the settings it saved show
// that the math traces and both spectra were on throughout.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    double minutes = 10;
    double intervalS = 5;
    double warmupS = 60;
    double limitMBPerHour = 1;
    double timebase = -1;   // the knob's row; -1 leaves it alone
};

bool ParseOptions(const QStringList &args, Options &o)
{
    for (int i = 1; i < args.size(); ++i) {
        double *target = nullptr;
        if (args[i] == QLatin1String("--minutes"))
            target = &o.minutes;
        else if (args[i] == QLatin1String("--interval"))
            target = &o.intervalS;
        else if (args[i] == QLatin1String("--warmup"))
            target = &o.warmupS;
        else if (args[i] == QLatin1String("--limit"))
            target = &o.limitMBPerHour;
        else if (args[i] == QLatin1String("--timebase"))
            target = &o.timebase;
        bool ok = false;
        if (target && i + 1 < args.size())
            *target = args[++i].toDouble(&ok);
        if (!ok || !std::isfinite(*target) || *target < 0)
            return false;
    }
    return o.minutes > 0 && o.intervalS >= 0.1 && o.warmupS < o.minutes * 60 && o.timebase <= 27 &&
           o.timebase == std::floor(o.timebase);
}

// Resident memory in kB (VmRSS), or -1 once the process is gone.
long ResidentKB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // /proc files report no size, so read to the end rather than test for it.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// User plus system CPU time in seconds, or -1 once the process is gone.
double CpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks;
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 here.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 14)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

QStringList Lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The least-squares slope of y over x.
double Slope(const std::vector<double> &x, const std::vector<double> &y)
{
    const double n = double(x.size());
    double sx = 0, sy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
    }
    const double mx = sx / n, my = sy / n;
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

struct Sample {
    double t;       // seconds since the set-up finished
    double rssMB;
    double cpuPct;  // over the interval that ends here
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    if (!ParseOptions(app.arguments(), o)) {
        std::fprintf(stderr,
                     "usage: %s [--minutes M] [--interval S] [--warmup S] [--limit MB_PER_HOUR] [--timebase ROW]\n"
                     "(the warm-up must be shorter than the run; ROW 0..27)\n",
                     argv[0]);
        return 2;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString automation = dir.filePath(QStringLiteral("automation.txt"));
    const QString script = dir.filePath(QStringLiteral("script.txt"));
    const QString config = dir.filePath(QStringLiteral("config"));
    {
        // Math 1 = ch1 + ch2, math 2 = ch1 - ch2, both on; the spectra of channel 1
        // and of math trace 1. Then keep the script alive for the whole run (a wait
        // is at most 10 minutes); the end comes by SIGTERM.
        QString text;
        if (o.timebase >= 0)
            text += QStringLiteral("value Korvane_Main/TimeBaseKnob %1\n").arg(int(o.timebase));
        text += QStringLiteral("value Korvane_TabMath/Math1Combo2 1\n"
                               "value Korvane_TabMath/Math2Combo1 1\n"
                               "value Korvane_TabMath/Math2Combo2 1\n"
                               "value Korvane_TabMath/MathChannelEn1 1\n"
                               "value Korvane_TabMath/MathChannelEn2 1\n"
                               "click Korvane_Tab1#1/FFTButton\n"
                               "click Korvane_TabMath/FFTButton0\n"
                               "text Korvane_Main/TimeBaseKnob\n"
                               "text Korvane_TabMath/MathChannelEn1\n"
                               "text Korvane_TabMath/MathChannelEn2\n");
        for (double m = 0; m < o.minutes + 20; m += 10)
            text += QStringLiteral("wait 600000\n");
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.flush()) {
            std::fprintf(stderr, "cannot write the script\n");
            return 1;
        }
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("KORVANEX7_SIM"), QStringLiteral("modules=4"));
    env.insert(QStringLiteral("KORVANEX7_AUTOMATION"), automation);
    env.insert(QStringLiteral("KORVANEX7_SCRIPT"), script);
    env.remove(QStringLiteral("KORVANEX7_SIM_TRACE"));
    QProcess p;
    p.setProcessEnvironment(env);
    // The program's own output goes to a file, shown only when the run fails.
    const QString programOutput = dir.filePath(QStringLiteral("output.txt"));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardOutputFile(programOutput);
    // A soak stopped with Ctrl+C must not leave the program running on its own.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    p.start(QStringLiteral(KORVANE_PROGRAM_DIR "/KorvaneX7"), {});
    if (!p.waitForStarted(10000)) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    const qint64 pid = p.processId();
    auto showOutput = [&] {
        std::printf("the program's output:\n%s\n", qPrintable(Lines(programOutput).join(QLatin1Char('\n'))));
    };

    // The set-up is done once both math switches have been read back.
    QElapsedTimer setup;
    setup.start();
    QStringList out;
    auto texts = [&] {
        int n = 0;
        for (const QString &line : out)
            n += line.startsWith(QLatin1String("TEXT Korvane_TabMath/MathChannelEn")) ? 1 : 0;
        return n;
    };
    while (texts() < 2 && setup.elapsed() < 60000 && p.state() == QProcess::Running) {
        p.waitForFinished(100);
        out = Lines(automation);
    }
    bool failed = false;
    for (const QString &line : out) {
        if (line.startsWith(QLatin1String("SCRIPT ERROR")) ||
            (line.startsWith(QLatin1String("TEXT Korvane_TabMath/MathChannelEn")) && !line.endsWith(QLatin1String(" 1")))) {
            std::fprintf(stderr, "set-up: %s\n", qPrintable(line));
            failed = true;
        }
    }
    if (texts() < 2 || failed) {
        std::fprintf(stderr, "the math traces and spectra could not be switched on\n");
        p.kill();
        p.waitForFinished(10000);
        showOutput();
        return 1;
    }

    QString timebase;
    for (const QString &line : out)
        if (line.startsWith(QLatin1String("TEXT Korvane_Main/TimeBaseKnob ")))
            timebase = line.section(QLatin1Char(' '), 2);
    std::printf("soak: %g min at %s, a sample every %g s, slope after %g s of warm-up, limit %g MB/h\n", o.minutes,
                qPrintable(timebase), o.intervalS, o.warmupS, o.limitMBPerHour);
    std::printf("%8s %10s %7s\n", "t_s", "rss_MB", "cpu_%");
    std::vector<Sample> samples;
    QElapsedTimer clock;
    clock.start();
    double lastT = 0, lastCpu = CpuSeconds(pid);
    const double end = o.minutes * 60;
    for (int k = 0;; ++k) {
        const double due = k * o.intervalS;
        if (due > end + 1e-9)
            break;
        const qint64 waitMs = qint64(due * 1000) - clock.elapsed();
        if (waitMs > 0 && p.waitForFinished(int(waitMs)))
            break;
        const double t = double(clock.nsecsElapsed()) / 1e9;
        const long kb = ResidentKB(pid);
        const double cpu = CpuSeconds(pid);
        if (kb < 0 || cpu < 0 || p.state() != QProcess::Running)
            break;
        const double pct = t > lastT ? (cpu - lastCpu) / (t - lastT) * 100.0 : 0.0;
        samples.push_back({t, double(kb) / 1024.0, pct});
        std::printf("%8.1f %10.3f %7.1f\n", t, double(kb) / 1024.0, pct);
        std::fflush(stdout);
        lastT = t;
        lastCpu = cpu;
    }
    const bool ranToEnd = p.state() == QProcess::Running && !samples.empty() && samples.back().t >= end - 1;
    const double totalCpu = CpuSeconds(pid);

    // Close as the close button does, and check that the settings it saved still
    // hold the math traces and both spectra.
    ::kill(pid_t(pid), SIGTERM);
    const bool closed = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!closed) {
        p.kill();
        p.waitForFinished(10000);
    }
    QSettings saved(config + QStringLiteral("/KorvaneX7/KorvaneX7.ini"), QSettings::IniFormat);
    const bool stillOn = saved.value(QStringLiteral("MathTabSettings/MathChannelEn1")).toString() == QLatin1String("1") &&
                         saved.value(QStringLiteral("MathTabSettings/MathChannelEn2")).toString() == QLatin1String("1") &&
                         saved.value(QStringLiteral("MathTabSettings/Math1FFT")).toString() == QLatin1String("True") &&
                         saved.value(QStringLiteral("Channel1Settings/ChannelFFT")).toString() == QLatin1String("True");

    std::vector<double> x, y;
    double cpuSum = 0;
    for (const Sample &s : samples) {
        if (s.t < o.warmupS)
            continue;
        x.push_back(s.t / 3600.0);
        y.push_back(s.rssMB);
        cpuSum += s.cpuPct;
    }
    if (!ranToEnd || x.size() < 3) {
        std::fprintf(stderr, "FAIL: the program ended or vanished after %.1f s\n",
                     samples.empty() ? 0.0 : samples.back().t);
        showOutput();
        return 1;
    }
    const double slope = Slope(x, y);
    std::printf("rss_start_MB %.3f (t=0), %.3f (after warm-up)\n", samples.front().rssMB, y.front());
    std::printf("rss_end_MB %.3f\n", y.back());
    std::printf("rss_max_MB %.3f\n", *std::max_element(y.begin(), y.end()));
    std::printf("rss_slope_MB_per_h %+.3f (least squares over %zu samples, limit %g)\n", slope, x.size(),
                o.limitMBPerHour);
    std::printf("cpu_mean_pct %.1f (after warm-up; %.1f s of CPU in all)\n", cpuSum / double(x.size()), totalCpu);
    int status = 0;
    if (!closed) {
        std::printf("FAIL: the program did not close cleanly on SIGTERM\n");
        status = 1;
    }
    if (!stillOn) {
        std::printf("FAIL: the saved settings do not show both math traces and both spectra on\n");
        status = 1;
    }
    if (slope > o.limitMBPerHour) {
        std::printf("FAIL: resident memory grows by %.3f MB per hour\n", slope);
        status = 1;
    }
    if (status == 0)
        std::printf("PASS\n");
    else
        showOutput();
    return status;
}
