// Cost of the platform helpers that run per frame (label texts) or many times at
// start-up and close (settings reads and writes, log entries).
#include "Korvane_Global.h"
#include "platform/Platform.h"
#include "platform/SettingsValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

void BM_FormatTimeValue(benchmark::State &state)
{
    double t = 0.0000123;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Korvane_Global::FormatTimeValue(t));
        t *= 1.01;
        if (t > 10)
            t = 0.0000123;
    }
}
BENCHMARK(BM_FormatTimeValue);

void BM_FormatPercent(benchmark::State &state)
{
    double v = -1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Platform::Format(v, QStringLiteral("0.0%")));
        v += 0.0078;
        if (v > 1)
            v = -1;
    }
}
BENCHMARK(BM_FormatPercent);

void BM_SingleToText(benchmark::State &state)
{
    float v = 0.000123f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Platform::SingleToText(v));
        v *= 1.37f;
        if (v > 1e9f)
            v = 0.000123f;
    }
}
BENCHMARK(BM_SingleToText);

void BM_LocaleStringToSingle(benchmark::State &state)
{
    const QString texts[] = {QStringLiteral("0.5"), QStringLiteral("0,25"), QStringLiteral("1.5E-05"), QStringLiteral("131")};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Korvane_Global::LocaleStringToSingle(texts[i++ & 3]));
}
BENCHMARK(BM_LocaleStringToSingle);

// One settings read as a tab's restore makes it (the store holds a few hundred keys).
void BM_GetSettingLong(benchmark::State &state)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    for (int s = 0; s < 10; ++s)
        for (int k = 0; k < 30; ++k)
            Platform::SaveSetting(QStringLiteral("KorvaneX7"), QStringLiteral("Section%1_5:1").arg(s),
                                  QStringLiteral("Key%1").arg(k), QString::number(k));
    int k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::GetSettingLong(QStringLiteral("KorvaneX7"), QStringLiteral("Section3_5:1"),
                                                          QStringLiteral("Key%1").arg(k++ % 30), 0));
}
BENCHMARK(BM_GetSettingLong);

// The save at close: a hundred keys written and flushed to the file together.
void BM_SaveHundredSettings(benchmark::State &state)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int k = 0; k < 100; ++k)
            Platform::SaveSetting(QStringLiteral("KorvaneX7"), QStringLiteral("Section%1_5:1").arg(k / 20),
                                  QStringLiteral("Key%1").arg(k), QString::number(round + k));
        Platform::FlushSettings();
    }
}
BENCHMARK(BM_SaveHundredSettings)->Unit(benchmark::kMillisecond);

// The first read of a settings file of many keys, as at start-up: its cost grows with
// the file's length (a file of junk keys up to the 1 MB a settings file may have).
void BM_ReadSettingsFileOfManyKeys(benchmark::State &state)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    const QString app = QStringLiteral("KorvaneX7");
    const QString path = Platform::SettingsFilePath(app);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray ini = "[ScopeSettings]\n";
    for (int64_t k = 0; k < state.range(0); ++k)
        ini += "JunkKey" + QByteArray::number(k) + "=" + QByteArray(20, 'j') + '\n';
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(ini) != ini.size())
        state.SkipWithError("cannot write the settings file");
    f.close();
    int64_t round = 0;
    for (auto _ : state) {
        // A new modification time makes the store read the file again.
        state.PauseTiming();
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000 + ++round, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Platform::GetSetting(app, QStringLiteral("ScopeSettings"), QStringLiteral("TimeBase"),
                                                      QString()));
    }
    state.SetComplexityN(state.range(0));
    state.counters["bytes"] = double(ini.size());
}
BENCHMARK(BM_ReadSettingsFileOfManyKeys)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_PrintLog(benchmark::State &state)
{
    QTemporaryDir dir;
    DebugLog::setFolderForTests(dir.path());
    DebugLog log;
    log.OpenLog(QStringLiteral("KorvaneX7log.txt"), true);
    log.IncIndent();
    for (auto _ : state)
        log.PrintLog(QStringLiteral(">>> SetWindowEffects(Korvane_Tab1)"));
    log.CloseLog();
}
BENCHMARK(BM_PrintLog);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
