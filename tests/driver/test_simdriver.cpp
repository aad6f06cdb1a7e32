// The simulated instrument driver, exercised through its C exports only.
#include "KorvaneX7Drvr.h"
#include "../support/CommaCLocale.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kDepth = 3000;
constexpr int kStride = 3072;

// A fresh stack from a KORVANEX7_SIM text, enumerated without a forced port, every module opened.
void OpenStack(const QByteArray &config)
{
    qputenv("KORVANEX7_SIM", config);
    KorvaneX7Drvr_OpenDrvr();
    int32_t port = -2, channel = -2;
    const int n = KorvaneX7Drvr_Enumerate(&port, &channel);
    for (int i = 1; i <= n; ++i)
        KorvaneX7Drvr_OpenAndReset(i);
}

void SetTimebase(int ch, int clock, int decimation, int ris)
{
    KorvaneX7Drvr_SetBaseAdcClk(ch, clock);
    KorvaneX7Drvr_SetDecimationRatio(ch, decimation);
    KorvaneX7Drvr_SetRISMode(ch, ris);
}

// A capture started at `since` reads busy, unless the test was held up for longer than its
// record takes: a loaded machine can pause a test for milliseconds between two calls.
bool BusyOrRecordOver(int ch, const QElapsedTimer &since, double recordMs)
{
    return KorvaneX7Drvr_GetAcquistionState(ch) != 0 || double(since.nsecsElapsed()) / 1e6 >= recordMs;
}

std::vector<float> ReadBlock(int ch)
{
    std::vector<float> blocks(4 * kStride + 1, -999.0f);
    KorvaneX7Drvr_GetBufferBlocksMultiChan(1, 4, blocks.data(), 6);
    return std::vector<float>(blocks.begin() + (ch - 1) * kStride, blocks.begin() + (ch - 1) * kStride + kDepth + 1);
}

// Polls the state for `ms` milliseconds; false as soon as the capture reports done.
bool StaysBusy(int ch, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        if (KorvaneX7Drvr_GetAcquistionState(ch) == 0)
            return false;
    return true;
}

bool RightSide(int type, float x, double level) { return (type == 1 || type == 3) ? x > level : x < level; }

struct StderrCapture {
    QTemporaryDir dir;
    int saved = -1;
    QString path;
    StderrCapture()
    {
        path = dir.filePath("stderr.txt");
        std::fflush(stderr);
        saved = dup(2);
        FILE *f = std::fopen(QFile::encodeName(path).constData(), "w");
        dup2(fileno(f), 2);
        std::fclose(f);
    }
    QStringList Lines()
    {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
};

} // namespace

class TestSimDriver : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        qputenv("KORVANEX7_SIM_TRACE", "");
        qputenv("KORVANEX7_SIM", "");
    }

    void identityAndEnumeration();
    void forcedPortMovesModule_data();
    void forcedPortMovesModule();
    void unopenedModulesAreHarmless();
    void detectLine_data();
    void detectLine();
    void periodLaw_data();
    void periodLaw();
    void voltsToCounts_data();
    void voltsToCounts();
    void triggerPlacesRecord_data();
    void triggerPlacesRecord();
    void stackSharesTheTrigger();
    void stackMasterAnswersForTheStack();
    void freeRunWaitAndEnd();
    void rollProgress();
    void endCompletesWaitingCaptureAtOnce_data();
    void endCompletesWaitingCaptureAtOnce();
    void timebaseChangeEndsCapture_data();
    void timebaseChangeEndsCapture();
    void risShotsBuildTheSignal();
    void demoSignals();
    void demoOpensEveryChannel_data();
    void demoOpensEveryChannel();
    void settingsReachAWaitingCapture_data();
    void settingsReachAWaitingCapture();
    void endedCaptureShowsEarlierFrontEnd();
    void spectrumPeak_data();
    void spectrumPeak();
    void rescale_data();
    void rescale();
    void traceFormat();
    void configErrors();
    void configNumbersUnderACommaLocale();
    void traceNumbersUnderACommaLocale();
};

void TestSimDriver::identityAndEnumeration()
{
    // No configuration: nothing found, empty names.
    OpenStack("");
    int32_t port = -2, channel = -2;
    QCOMPARE(KorvaneX7Drvr_Enumerate(&port, &channel), 0);
    char name[101];
    int32_t len = -1;
    KorvaneX7Drvr_GetProductName(1, name, &len);
    QCOMPARE(len, 0);
    QCOMPARE(KorvaneX7Drvr_GetSampleDepth(), kDepth);

    uint16_t issue[50];
    KorvaneX7Drvr_DrvrIssue(issue);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(issue), 50);
    QVERIFY(!text.trimmed().isEmpty());
    QVERIFY(text.endsWith(' '));

    OpenStack("modules=2;names=KorvaneX7,Other,KorvaneX7;serials=A1,B2");
    QCOMPARE(KorvaneX7Drvr_Enumerate(&port, &channel), 3);
    const char *expected[] = {"", "KorvaneX7", "Other", "KorvaneX7", ""};
    for (int i = 1; i <= 4; ++i) {
        KorvaneX7Drvr_GetProductName(i, name, &len);
        QCOMPARE(QByteArray(name, len), QByteArray(expected[i]));
    }
    KorvaneX7Drvr_GetSerialNumber(2, name, &len);
    QCOMPARE(QByteArray(name, len), QByteArray("B2"));
    KorvaneX7Drvr_GetSerialNumber(3, name, &len);
    QVERIFY(len > 0); // a default serial for a module without one
    int32_t p = 0;
    KorvaneX7Drvr_GetPortNumber(3, &p);
    QCOMPARE(p, 5);
}

void TestSimDriver::forcedPortMovesModule_data()
{
    QTest::addColumn<int>("forcedPort");
    QTest::addColumn<int>("forcedChannel");
    QTest::addColumn<QList<int>>("ports"); // port at interfaces 1..4 after enumeration

    QTest::newRow("no option") << -2 << -2 << QList<int>{3, 4, 5, 6};
    QTest::newRow("rejected option") << -1 << -1 << QList<int>{3, 4, 5, 6};
    QTest::newRow("port 5 at its own place") << 5 << 3 << QList<int>{3, 4, 5, 6};
    QTest::newRow("port 3 to channel 2") << 3 << 2 << QList<int>{4, 3, 5, 6};
    QTest::newRow("port 6 to channel 1") << 6 << 1 << QList<int>{6, 4, 5, 3};
    QTest::newRow("unknown port") << 12 << 1 << QList<int>{3, 4, 5, 6};
    QTest::newRow("channel rejected") << 5 << -1 << QList<int>{3, 4, 5, 6};
}

void TestSimDriver::forcedPortMovesModule()
{
    QFETCH(int, forcedPort);
    QFETCH(int, forcedChannel);
    QFETCH(QList<int>, ports);
    qputenv("KORVANEX7_SIM", "modules=4;signal1=dc,0,0,0.1");
    KorvaneX7Drvr_OpenDrvr();
    int32_t port = forcedPort, channel = forcedChannel;
    QCOMPARE(KorvaneX7Drvr_Enumerate(&port, &channel), 4);
    for (int i = 1; i <= 4; ++i) {
        int32_t p = 0;
        KorvaneX7Drvr_GetPortNumber(i, &p);
        QCOMPARE(p, ports[i - 1]);
    }
}

void TestSimDriver::unopenedModulesAreHarmless()
{
    qputenv("KORVANEX7_SIM", "modules=2;open_fail=2");
    KorvaneX7Drvr_OpenDrvr();
    int32_t port = -2, channel = -2;
    QCOMPARE(KorvaneX7Drvr_Enumerate(&port, &channel), 2);
    QVERIFY(KorvaneX7Drvr_OpenAndReset(1) != 0);
    QCOMPARE(KorvaneX7Drvr_OpenAndReset(2), 0);
    QVERIFY(KorvaneX7Drvr_PortOpen(1) != 0);
    QCOMPARE(KorvaneX7Drvr_PortOpen(2), 0);
    QCOMPARE(KorvaneX7Drvr_PortOpen(3), 0);
    for (int ch : {2, 3, 0, 7, -1}) {
        KorvaneX7Drvr_AcquisitionStart(ch);
        QCOMPARE(KorvaneX7Drvr_GetAcquistionState(ch), 0);
        QCOMPARE(KorvaneX7Drvr_GetSamplesSinceTrigger(ch), 0);
        KorvaneX7Drvr_AcquisitionEnd(ch);
        KorvaneX7Drvr_Close(ch);
    }
    // A block of a module without a capture reads as zeros; the gaps between blocks stay untouched.
    std::vector<float> blocks(4 * kStride + 1, -999.0f);
    KorvaneX7Drvr_GetBufferBlocksMultiChan(1, 4, blocks.data(), 6);
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(blocks[size_t(c * kStride)], 0.0f);
        QCOMPARE(blocks[size_t(c * kStride + kDepth)], 0.0f);
        QCOMPARE(blocks[size_t(c * kStride + kDepth + 1)], -999.0f);
    }
    QCOMPARE(blocks[4 * kStride], -999.0f);
    KorvaneX7Drvr_Close(1);
    QCOMPARE(KorvaneX7Drvr_PortOpen(1), 0);
    KorvaneX7Drvr_Close(1);
}

void TestSimDriver::detectLine_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("masterHealthy");  // the master reads non-zero with the line released
    QTest::addColumn<QList<int>>("slaveReads"); // modules 2..4 after the master drives the line low

    QTest::newRow("healthy stack") << QByteArray("modules=4") << false << true << QList<int>{0, 0, 0};
    QTest::newRow("detached module") << QByteArray("modules=4;detached=1") << false << false << QList<int>{0, 0, 0};
    QTest::newRow("module 3 outside") << QByteArray("modules=4;outside=3") << false << true << QList<int>{0, 1, 0};
    QTest::newRow("modules 2 and 4 outside")
        << QByteArray("modules=4;outside=2,4") << false << true << QList<int>{1, 0, 1};
    QTest::newRow("demonstration") << QByteArray("") << true << false << QList<int>{0, 0, 0};
}

void TestSimDriver::detectLine()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, demo);
    QFETCH(bool, masterHealthy);
    QFETCH(QList<int>, slaveReads);
    OpenStack(config);
    if (demo)
        KorvaneX7Drvr_SetDemoMode(1);
    for (int n = 1; n <= 4; ++n)
        KorvaneX7Drvr_SetDetectLine(n, 0, 1);
    // The master's check: released line, then the master holds it low for the others.
    KorvaneX7Drvr_SetDetectLine(1, 0, 1);
    QCOMPARE(KorvaneX7Drvr_GetDetectLine(1) != 0, masterHealthy);
    KorvaneX7Drvr_SetDetectLine(1, -1, 0);
    for (int n = 2; n <= 4; ++n) {
        KorvaneX7Drvr_SetDetectLine(n, 0, 1);
        QCOMPARE(KorvaneX7Drvr_GetDetectLine(n) != 0 ? 1 : 0, slaveReads[n - 2]);
    }
    if (demo) {
        KorvaneX7Drvr_InitScope(3, -1);
        QVERIFY(KorvaneX7Drvr_GetDetectLine(3) != 0);
        QCOMPARE(KorvaneX7Drvr_GetDetectLine(1), 0);
    }
}

void TestSimDriver::periodLaw_data()
{
    QTest::addColumn<int>("clock");
    QTest::addColumn<int>("decimation");
    QTest::addColumn<int>("ris");
    QTest::addColumn<double>("stretch");
    QTest::addColumn<double>("secondsPerDiv");
    struct Row {
        const char *text;
        int ris;
        double stretch;
        int clock;
        int decimation;
        double perDiv;
    };
    const Row rows[] = {
        {"4ns/div", 1, 25, 50, 1, 4e-9},          {"10ns/div", 1, 10, 50, 1, 10e-9},
        {"20ns/div", 1, 5, 50, 1, 20e-9},         {"40ns/div", 1, 2.5, 50, 1, 40e-9},
        {"100ns/div", 1, 1, 50, 1, 100e-9},       {"200ns/div", 0, 10, 50, 1, 200e-9},
        {"400ns/div", 0, 5, 50, 1, 400e-9},       {"1us/div", 0, 2, 50, 1, 1e-6},
        {"2us/div", 0, 1, 50, 1, 2e-6},           {"4us/div", 0, 1, 25, 1, 4e-6},
        {"10us/div", 0, 1, 10, 1, 10e-6},         {"20us/div", 0, 1, 10, 2, 20e-6},
        {"40us/div", 0, 1, 10, 4, 40e-6},         {"100us/div", 0, 1, 10, 10, 100e-6},
        {"200us/div", 0, 1, 10, 20, 200e-6},      {"400us/div", 0, 1, 10, 40, 400e-6},
        {"1ms/div", 0, 1, 10, 100, 1e-3},         {"2ms/div", 0, 1, 10, 200, 2e-3},
        {"4ms/div", 0, 1, 10, 400, 4e-3},         {"10ms/div", 0, 1, 10, 1000, 10e-3},
        {"20ms/div", 0, 1, 10, 2000, 20e-3},      {"40ms/div", 0, 1, 10, 4000, 40e-3},
        {"100ms/div", 0, 1, 10, 10000, 100e-3},   {"200ms/div", 0, 1, 10, 20000, 200e-3},
        {"400ms/div", 0, 1, 10, 40000, 400e-3},   {"1s/div", 0, 1, 10, 100000, 1.0},
        {"2s/div", 0, 1, 10, 200000, 2.0},        {"4s/div", 0, 1, 10, 400000, 4.0},
    };
    for (const Row &r : rows)
        QTest::newRow(r.text) << r.clock << r.decimation << r.ris << r.stretch << r.perDiv;
}

void TestSimDriver::periodLaw()
{
    QFETCH(int, clock);
    QFETCH(int, decimation);
    QFETCH(int, ris);
    QFETCH(double, stretch);
    QFETCH(double, secondsPerDiv);
    OpenStack("modules=1");
    SetTimebase(1, clock, decimation, ris);
    const float p = KorvaneX7Drvr_GetSamplePeriod(-1, 0.0f);
    // The plot's thirty grid columns across the record shown with the row's stretch: one
    // column is one division of the row's label.
    const double shown = kDepth / stretch * double(p);
    QVERIFY2(std::fabs(shown / (30 * secondsPerDiv) - 1) < 1e-5, qPrintable(QString::number(shown)));
    // The stopped record's period is handed back untouched.
    QCOMPARE(KorvaneX7Drvr_GetSamplePeriod(0, 1.5e-3f), 1.5e-3f);
}

void TestSimDriver::voltsToCounts_data()
{
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("dc");
    QTest::addColumn<int>("ground");
    QTest::addColumn<float>("offsetPct");
    QTest::addColumn<int>("cal");
    QTest::addColumn<int>("lo");
    QTest::addColumn<int>("hi");

    // counts = volts x 127 / (10 x volts/div) + offset% x 1.27, rounded and clipped to -128..127
    QTest::newRow("0.1 V at 0.03 V/div") << QByteArray("dc,0,0,0.1") << 0 << -1 << 0 << 0.0f << 0 << 42 << 42;
    QTest::newRow("0.1 V at 0.3 V/div") << QByteArray("dc,0,0,0.1") << 1 << -1 << 0 << 0.0f << 0 << 4 << 4;
    QTest::newRow("1 V at 0.3 V/div") << QByteArray("dc,0,0,1") << 1 << -1 << 0 << 0.0f << 0 << 42 << 42;
    QTest::newRow("-2.5 V at 3 V/div") << QByteArray("dc,0,0,-2.5") << 2 << -1 << 0 << 0.0f << 0 << -11 << -11;
    QTest::newRow("clipped high") << QByteArray("dc,0,0,1") << 0 << -1 << 0 << 0.0f << 0 << 127 << 127;
    QTest::newRow("clipped low") << QByteArray("dc,0,0,-1") << 0 << -1 << 0 << 0.0f << 0 << -128 << -128;
    QTest::newRow("offset +50%") << QByteArray("dc,0,0,1") << 1 << -1 << 0 << 50.0f << 0 << 106 << 106;
    QTest::newRow("offset -100% clips") << QByteArray("dc,0,0,-1") << 1 << -1 << 0 << -100.0f << 0 << -128 << -128;
    QTest::newRow("AC removes dc") << QByteArray("dc,0,0,1") << 1 << 0 << 0 << 0.0f << 0 << 0 << 0;
    QTest::newRow("ground with offset") << QByteArray("dc,0,0,1") << 1 << -1 << -1 << -20.0f << 0 << -25 << -25;
    QTest::newRow("square DC coupled") << QByteArray("square,1000,0.5,0.5") << 1 << -1 << 0 << 0.0f << 0 << 0 << 42;
    QTest::newRow("square AC coupled") << QByteArray("square,1000,0.5,0.5") << 1 << 0 << 0 << 0.0f << 0 << -21 << 21;
    QTest::newRow("sine 3 V/div") << QByteArray("sine,1000,3,0") << 2 << -1 << 0 << 0.0f << 0 << -13 << 13;
    QTest::newRow("probe compensation") << QByteArray("sine,1000,3,0") << 1 << -1 << 0 << 0.0f << 1 << 0 << 21;
}

void TestSimDriver::voltsToCounts()
{
    QFETCH(QByteArray, signal);
    QFETCH(int, range);
    QFETCH(int, dc);
    QFETCH(int, ground);
    QFETCH(float, offsetPct);
    QFETCH(int, cal);
    QFETCH(int, lo);
    QFETCH(int, hi);
    OpenStack("modules=1;signal1=" + signal);
    KorvaneX7Drvr_SetUpFrontEnd(1, range, dc, ground, 0);
    KorvaneX7Drvr_SetOffset(1, offsetPct);
    KorvaneX7Drvr_SetCalSource(1, cal);
    SetTimebase(1, 10, 100, 0); // 3000 x 10 us = 30 ms: thirty cycles of 1 kHz
    KorvaneX7Drvr_SetNormTrig(1, 0);
    KorvaneX7Drvr_AcquisitionStart(1);
    QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);
    const std::vector<float> rec = ReadBlock(1);
    float mn = rec[0], mx = rec[0];
    for (float v : rec) {
        QCOMPARE(v, std::round(v));
        mn = std::min(mn, v);
        mx = std::max(mx, v);
    }
    QCOMPARE(int(mn), lo);
    QCOMPARE(int(mx), hi);
}

void TestSimDriver::triggerPlacesRecord_data()
{
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<int>("type");
    QTest::addColumn<float>("levelPct");
    QTest::addColumn<float>("pretrig");

    const QByteArray sine = "sine,10000,1,0";       // +-42 counts at 0.3 V/div
    const QByteArray square = "square,7000,0.8,0.1"; // -30..38 counts
    const QByteArray tri = "triangle,3000,4,0";      // clipped at the ADC limits
    const QByteArray noise = "noise,0,1,0";
    const char *types[] = {"less", "greater", "falling", "rising"};
    for (int type = 0; type < 4; ++type) {
        for (float level : {0.0f, 20.0f, -25.0f}) {
            for (float pre : {0.0f, 0.5f, 0.99f}) {
                QTest::addRow("sine %s %g%% pre %g", types[type], double(level), double(pre))
                    << sine << type << level << pre;
            }
        }
        QTest::addRow("square %s 10%%", types[type]) << square << type << 10.0f << 0.3f;
        QTest::addRow("triangle %s 90%%", types[type]) << tri << type << 90.0f << 0.75f;
        QTest::addRow("noise %s -5%%", types[type]) << noise << type << -5.0f << 0.5f;
    }
}

void TestSimDriver::triggerPlacesRecord()
{
    QFETCH(QByteArray, signal);
    QFETCH(int, type);
    QFETCH(float, levelPct);
    QFETCH(float, pretrig);
    OpenStack("modules=1;signal1=" + signal);
    KorvaneX7Drvr_InitScope(1, -1);
    KorvaneX7Drvr_SetTrigMaster(1, -1);
    KorvaneX7Drvr_SetUpFrontEnd(1, 1, -1, 0, 0);
    SetTimebase(1, 10, 4, 0); // 400 ns a sample, 1.2 ms a record
    KorvaneX7Drvr_SetTrigType(1, type);
    KorvaneX7Drvr_SetTrigThresh(1, levelPct);
    KorvaneX7Drvr_SetPreTrigDepth(1, pretrig);
    KorvaneX7Drvr_SetNormTrig(1, -1);
    QElapsedTimer started;
    started.start();
    KorvaneX7Drvr_AcquisitionStart(1);
    QVERIFY(BusyOrRecordOver(1, started, 1.2));
    QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);
    QVERIFY(KorvaneX7Drvr_GetTriggeredStatus(1) != 0);
    QCOMPARE(KorvaneX7Drvr_GetSamplesSinceTrigger(1), kDepth);
    const std::vector<float> rec = ReadBlock(1);
    const double level = double(levelPct) * 126.0 / 100.0;
    const int at = int(std::nearbyint(double(pretrig) * (kDepth - 1)));
    QVERIFY2(RightSide(type, rec[size_t(at)], level), qPrintable(QString::number(rec[size_t(at)])));
    if (at > 0)
        QVERIFY2(!RightSide(type, rec[size_t(at - 1)], level), qPrintable(QString::number(rec[size_t(at - 1)])));
    // Read again: the record is fixed once taken.
    QCOMPARE(ReadBlock(1), rec);
}

void TestSimDriver::stackSharesTheTrigger()
{
    // Identical inputs on a slave and the trigger master give identical records, and a delay
    // moves the record later by that many samples.
    OpenStack("modules=2;signal1=sine,7000,1,0;signal2=sine,7000,1,0");
    for (int ch = 1; ch <= 2; ++ch) {
        KorvaneX7Drvr_InitScope(ch, ch == 1 ? -1 : 0);
        KorvaneX7Drvr_SetTrigMaster(ch, 0);
        KorvaneX7Drvr_SetUpFrontEnd(ch, 1, -1, 0, 0);
        SetTimebase(ch, 10, 2, 0);
        KorvaneX7Drvr_SetTrigType(ch, 3);
        KorvaneX7Drvr_SetTrigThresh(ch, 10);
        KorvaneX7Drvr_SetPreTrigDepth(ch, 0.5f);
        KorvaneX7Drvr_SetNormTrig(ch, -1);
    }
    KorvaneX7Drvr_SetTrigMaster(2, -1);
    KorvaneX7Drvr_AcquisitionStart(1);
    // The stack master waits while the trigger master has not been started.
    QVERIFY(StaysBusy(1, 20));
    KorvaneX7Drvr_AcquisitionStart(2);
    QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);
    QCOMPARE(KorvaneX7Drvr_GetAcquistionState(2), 0);
    const std::vector<float> a = ReadBlock(1), b = ReadBlock(2);
    QCOMPARE(a, b);

    const float period = KorvaneX7Drvr_GetSamplePeriod(-1, 0);
    for (int ch = 1; ch <= 2; ++ch)
        KorvaneX7Drvr_SetTriggerDelay(ch, 100 * period);
    KorvaneX7Drvr_AcquisitionStart(1);
    KorvaneX7Drvr_AcquisitionStart(2);
    QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);
    const std::vector<float> d = ReadBlock(2);
    // Each record is placed by its own trigger, so compare against the trigger:
    // the delayed record at i equals the undelayed one at i + 100 within a count.
    int worst = 0;
    for (int i = 0; i + 100 <= kDepth; ++i)
        worst = std::max(worst, int(std::fabs(d[size_t(i)] - a[size_t(i + 100)])));
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
}

void TestSimDriver::stackMasterAnswersForTheStack()
{
    // With the master's own trace off only the trigger channel is started; the master's
    // state still follows the stack's capture. A hung slave holds the whole stack.
    for (const char *config : {"modules=2", "modules=2;stuck=2"}) {
        const bool stuck = QByteArray(config).contains("stuck");
        OpenStack(config);
        KorvaneX7Drvr_InitScope(1, -1);
        KorvaneX7Drvr_InitScope(2, 0);
        KorvaneX7Drvr_SetTrigMaster(2, -1);
        SetTimebase(1, 10, 10, 0); // 3 ms a record
        KorvaneX7Drvr_SetNormTrig(2, 0);
        QElapsedTimer started;
        started.start();
        KorvaneX7Drvr_AcquisitionStart(2);
        QVERIFY(stuck ? KorvaneX7Drvr_GetAcquistionState(1) != 0 : BusyOrRecordOver(1, started, 3.0));
        if (stuck) {
            QVERIFY(StaysBusy(1, 30));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);
            QCOMPARE(KorvaneX7Drvr_GetSamplesSinceTrigger(1), kDepth);
            QVERIFY(KorvaneX7Drvr_GetTriggeredStatus(1) != 0);
        }
    }
}

void TestSimDriver::freeRunWaitAndEnd()
{
    OpenStack("modules=1;signal1=sine,10000,0.5,0");
    KorvaneX7Drvr_InitScope(1, -1);
    KorvaneX7Drvr_SetTrigMaster(1, -1);
    KorvaneX7Drvr_SetUpFrontEnd(1, 1, -1, 0, 0);
    SetTimebase(1, 10, 1, 0); // 3000 x 100 ns = 0.3 ms a record
    KorvaneX7Drvr_SetTrigType(1, 3);
    KorvaneX7Drvr_SetTrigThresh(1, 80); // 100 counts: above the 21-count signal
    KorvaneX7Drvr_SetPreTrigDepth(1, 0.5f);

    // Waiting for a level the signal never reaches: the capture does not complete.
    KorvaneX7Drvr_SetNormTrig(1, -1);
    KorvaneX7Drvr_AcquisitionStart(1);
    QVERIFY(StaysBusy(1, 50));
    QCOMPARE(KorvaneX7Drvr_GetTriggeredStatus(1), 0);
    QCOMPARE(KorvaneX7Drvr_GetSamplesSinceTrigger(1), 0);
    // Ending it lets it complete as a free run.
    KorvaneX7Drvr_AcquisitionEnd(1);
    QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);
    std::vector<float> rec = ReadBlock(1);
    QVERIFY(*std::max_element(rec.begin(), rec.end()) >= 20);
    QVERIFY(*std::min_element(rec.begin(), rec.end()) <= -20);

    // Free run completes on its own, level or not.
    KorvaneX7Drvr_SetNormTrig(1, 0);
    QElapsedTimer started;
    started.start();
    KorvaneX7Drvr_AcquisitionStart(1);
    QVERIFY(BusyOrRecordOver(1, started, 0.3));
    QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);

    // Ending a finished capture keeps its record.
    rec = ReadBlock(1);
    KorvaneX7Drvr_AcquisitionEnd(1);
    QCOMPARE(ReadBlock(1), rec);

    // A level within the signal triggers.
    KorvaneX7Drvr_SetTrigThresh(1, 5);
    KorvaneX7Drvr_SetNormTrig(1, -1);
    KorvaneX7Drvr_AcquisitionStart(1);
    QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);
    QVERIFY(KorvaneX7Drvr_GetTriggeredStatus(1) != 0);

    // A stuck module never completes, even as a free run.
    OpenStack("modules=1;stuck=1");
    KorvaneX7Drvr_InitScope(1, -1);
    KorvaneX7Drvr_SetNormTrig(1, 0);
    KorvaneX7Drvr_AcquisitionStart(1);
    QVERIFY(StaysBusy(1, 30));
}

void TestSimDriver::rollProgress()
{
    OpenStack("modules=1;signal1=sine,3,1,0");
    KorvaneX7Drvr_InitScope(1, -1);
    KorvaneX7Drvr_SetUpFrontEnd(1, 1, -1, 0, 0);
    SetTimebase(1, 10, 3000, 0); // 300 us a sample: 0.9 s a record
    KorvaneX7Drvr_SetNormTrig(1, 0);
    KorvaneX7Drvr_AcquisitionStart(1);
    QVERIFY(KorvaneX7Drvr_GetAcquistionState(1) != 0);
    std::vector<float> shot(4096, -999.0f);
    int pos = 0, last = 0, reads = 0;
    std::vector<float> assembled(kDepth + 1, -999.0f);
    QElapsedTimer t;
    t.start();
    while (KorvaneX7Drvr_GetAcquistionState(1) != 0 && t.elapsed() < 5000) {
        const int n = KorvaneX7Drvr_GetSamplesSinceTrigger(1);
        QVERIFY(n >= last);
        QVERIFY(n <= kDepth);
        last = n;
        if (n - pos > 10) {
            KorvaneX7Drvr_GetBufferIncremental(1, shot.data(), n - pos, pos);
            for (int k = pos; k < n; ++k)
                assembled[size_t(k)] = shot[size_t(k)];
            QCOMPARE(shot[size_t(n)], -999.0f); // nothing written past the samples asked for
            pos = n;
            ++reads;
        }
    }
    QCOMPARE(KorvaneX7Drvr_GetAcquistionState(1), 0);
    QCOMPARE(KorvaneX7Drvr_GetSamplesSinceTrigger(1), kDepth);
    QVERIFY(reads > 1); // it was read piecewise, as the samples came
    const std::vector<float> rec = ReadBlock(1);
    for (int k = 0; k < pos; ++k)
        QCOMPARE(assembled[size_t(k)], rec[size_t(k)]);
}

void TestSimDriver::endCompletesWaitingCaptureAtOnce_data()
{
    QTest::addColumn<int>("clock");
    QTest::addColumn<int>("decimation");
    QTest::newRow("0.3 ms record") << 10 << 1;
    QTest::newRow("3 s record, roll") << 10 << 10000;
    QTest::newRow("120 s record, roll") << 10 << 400000;
}

// An automatic trigger try that finds nothing ends its capture and starts the next one at
// the following tick; the ended capture must not hold the stack busy for a record's time.
void TestSimDriver::endCompletesWaitingCaptureAtOnce()
{
    QFETCH(int, clock);
    QFETCH(int, decimation);
    OpenStack("modules=2;signal1=sine,3,0.5,0;signal2=sine,3,0.5,0");
    KorvaneX7Drvr_InitScope(1, -1);
    KorvaneX7Drvr_InitScope(2, 0);
    KorvaneX7Drvr_SetTrigMaster(2, -1);
    for (int ch = 1; ch <= 2; ++ch) {
        KorvaneX7Drvr_SetUpFrontEnd(ch, 1, -1, 0, 0);
        SetTimebase(ch, clock, decimation, 0);
        KorvaneX7Drvr_SetTrigType(ch, 3);
        KorvaneX7Drvr_SetTrigThresh(ch, 90); // above the signal: never reached
        KorvaneX7Drvr_SetNormTrig(ch, -1);
    }
    KorvaneX7Drvr_AcquisitionStart(1);
    KorvaneX7Drvr_AcquisitionStart(2);
    QVERIFY(KorvaneX7Drvr_GetAcquistionState(1) != 0);
    QCOMPARE(KorvaneX7Drvr_GetTriggeredStatus(2), 0);

    for (int ch = 1; ch <= 2; ++ch) {
        KorvaneX7Drvr_SetNormTrig(ch, 0);
        KorvaneX7Drvr_AcquisitionEnd(ch);
    }
    QCOMPARE(KorvaneX7Drvr_GetAcquistionState(1), 0);
    QCOMPARE(KorvaneX7Drvr_GetAcquistionState(2), 0);
    const std::vector<float> rec = ReadBlock(1);
    QCOMPARE(ReadBlock(1), rec); // the record is fixed

    // The next capture begins at once, as a free run now.
    QElapsedTimer started;
    started.start();
    KorvaneX7Drvr_AcquisitionStart(1);
    KorvaneX7Drvr_AcquisitionStart(2);
    QVERIFY(BusyOrRecordOver(1, started, 3000.0 * decimation / (clock * 1e6) * 1000.0));
}

void TestSimDriver::timebaseChangeEndsCapture_data()
{
    QTest::addColumn<int>("clock");
    QTest::addColumn<int>("decimation");
    QTest::addColumn<int>("ris");
    QTest::addColumn<bool>("ends");
    QTest::newRow("same setting") << 10 << 400000 << 0 << false;
    QTest::newRow("other decimation") << 10 << 200000 << 0 << true;
    QTest::newRow("other clock") << 50 << 400000 << 0 << true;
    QTest::newRow("repetitive sampling") << 10 << 400000 << 1 << true;
}

// A free-running roll capture on the slowest row takes 120 s; choosing another timebase
// must let the next capture start with the new setting instead of waiting for it.
void TestSimDriver::timebaseChangeEndsCapture()
{
    QFETCH(int, clock);
    QFETCH(int, decimation);
    QFETCH(int, ris);
    QFETCH(bool, ends);
    OpenStack("modules=2");
    KorvaneX7Drvr_InitScope(1, -1);
    KorvaneX7Drvr_InitScope(2, 0);
    KorvaneX7Drvr_SetTrigMaster(1, -1);
    for (int ch = 1; ch <= 2; ++ch) {
        SetTimebase(ch, 10, 400000, 0); // 40 ms a sample: 120 s a record
        KorvaneX7Drvr_SetNormTrig(ch, 0);
    }
    KorvaneX7Drvr_AcquisitionStart(2);
    KorvaneX7Drvr_AcquisitionStart(1);
    QVERIFY(KorvaneX7Drvr_GetAcquistionState(1) != 0);

    for (int ch = 1; ch <= 2; ++ch) {
        KorvaneX7Drvr_AcquisitionEnd(ch); // a free run goes on through an end
        SetTimebase(ch, clock, decimation, ris);
    }
    QCOMPARE(KorvaneX7Drvr_GetAcquistionState(1) == 0, ends);
    if (!ends)
        return;
    QCOMPARE(KorvaneX7Drvr_GetAcquistionState(2), 0);

    // The stack's next capture runs at the new setting; a fast row completes quickly.
    for (int ch = 1; ch <= 2; ++ch)
        SetTimebase(ch, 50, 1, 0);
    KorvaneX7Drvr_AcquisitionStart(2);
    KorvaneX7Drvr_AcquisitionStart(1);
    QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);
    QCOMPARE(KorvaneX7Drvr_GetSamplesSinceTrigger(1), kDepth);
}

void TestSimDriver::risShotsBuildTheSignal()
{
    // 5 MHz, 1 Vpk at 0.3 V/div: 42.3 counts; 1 ns effective sampling: 200 grid samples a cycle.
    OpenStack("modules=1;signal1=sine,5000000,1,0");
    KorvaneX7Drvr_InitScope(1, -1);
    KorvaneX7Drvr_SetTrigMaster(1, -1);
    KorvaneX7Drvr_SetUpFrontEnd(1, 1, -1, 0, 0);
    SetTimebase(1, 50, 1, 1);
    const double period = double(KorvaneX7Drvr_GetSamplePeriod(-1, 0));
    QVERIFY(std::fabs(period / 1e-9 - 1) < 1e-6);
    KorvaneX7Drvr_SetTrigType(1, 3);
    KorvaneX7Drvr_SetTrigThresh(1, 0);
    KorvaneX7Drvr_SetPreTrigDepth(1, 0.5f);
    KorvaneX7Drvr_SetNormTrig(1, -1);
    const int trigIdx = 1500;
    const double amp = 127.0 / 3.0;
    std::vector<float> shot(4096, -999.0f);
    bool low = false, high = false;
    for (int s = 0; s < 40; ++s) {
        KorvaneX7Drvr_AcquisitionStart(1);
        QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);
        float pos = -1;
        int32_t tag = 0, skip = 1;
        KorvaneX7Drvr_GetBufferRIS(1, shot.data(), 150, &pos, &tag, &skip);
        QCOMPARE(skip, 0);
        QVERIFY(pos >= 0 && pos < 20);
        QCOMPARE(shot[150], -999.0f);
        low = low || pos < 10;
        high = high || pos >= 10;
        // Each sample is the input at its place on the grid, the trigger at grid position 1500.
        for (int i = 0; i < 150; ++i) {
            const double grid = double(pos) + 20.0 * i - trigIdx;
            const double expect = amp * std::sin(2 * M_PI * 5e6 * grid * period);
            QVERIFY2(std::fabs(shot[size_t(i)] - expect) <= 2.0,
                     qPrintable(QStringLiteral("shot %1 sample %2: %3 vs %4").arg(s).arg(i).arg(shot[size_t(i)]).arg(expect)));
        }
    }
    QVERIFY(low && high);

    // A shot that was not triggered is flagged to be skipped.
    KorvaneX7Drvr_SetNormTrig(1, 0);
    KorvaneX7Drvr_AcquisitionStart(1);
    QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);
    float pos = -1;
    int32_t tag = 0, skip = 0;
    KorvaneX7Drvr_GetBufferRIS(1, shot.data(), 150, &pos, &tag, &skip);
    QCOMPARE(skip, -1);
}

void TestSimDriver::demoSignals()
{
    OpenStack("");
    // Without demonstration mode an empty stack opens nothing; with it the four
    // simulated channels open like modules.
    QCOMPARE(KorvaneX7Drvr_OpenAndReset(1), 0);
    KorvaneX7Drvr_SetDemoMode(1);
    for (int ch = 1; ch <= 4; ++ch)
        QVERIFY(KorvaneX7Drvr_OpenAndReset(ch) != 0);
    QCOMPARE(KorvaneX7Drvr_OpenAndReset(5), 0);
    std::vector<double> rec[4];
    for (int i = 0; i < 4; ++i) {
        rec[i].assign(3001, -999.0);
        KorvaneX7Drvr_MakeSampleData(rec[i].data(), 3000, 0.0, i, 0);
        QCOMPARE(rec[i][3000], -999.0);
    }
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            QVERIFY2(rec[i] != rec[j], qPrintable(QStringLiteral("%1 and %2 alike").arg(i).arg(j)));
    for (int i = 0; i < 4; ++i) {
        std::vector<double> shifted(3000), moved(3000);
        KorvaneX7Drvr_MakeSampleData(shifted.data(), 3000, 10.0, i, 0);
        for (int k = 0; k < 3000; ++k)
            QCOMPARE(shifted[size_t(k)], rec[i][size_t(k)] + 10.0);
        KorvaneX7Drvr_MakeSampleData(moved.data(), 3000, 0.0, i, 100);
        QVERIFY(std::vector<double>(rec[i].begin(), rec[i].begin() + 3000) != moved);
    }
    // The other reads still answer with the demonstration records, and captures finish at once.
    KorvaneX7Drvr_MakeSampleData(rec[0].data(), 3000, 5.0, 0, 30);
    KorvaneX7Drvr_AcquisitionStart(1);
    QCOMPARE(KorvaneX7Drvr_GetAcquistionState(1), 0);
    const std::vector<float> block = ReadBlock(1);
    for (int k = 0; k < 3000; ++k)
        QCOMPARE(double(block[size_t(k)]), rec[0][size_t(k)]);
    std::vector<float> shot(150);
    float pos = -1;
    int32_t tag = 0, skip = 0;
    KorvaneX7Drvr_GetBufferRIS(1, shot.data(), 150, &pos, &tag, &skip);
    QVERIFY(pos >= 0 && pos < 20);
    QCOMPARE(skip, 0);
    // Without modules the timebase still holds, so the periods read back match the rows.
    SetTimebase(2, 10, 40, 0);
    QVERIFY(std::fabs(KorvaneX7Drvr_GetSamplePeriod(-1, 0) / 4e-6 - 1) < 1e-6);
}

void TestSimDriver::demoOpensEveryChannel_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QList<int>>("openedWithoutDemo");
    QTest::newRow("no module") << QByteArray("") << QList<int>{0, 0, 0, 0};
    QTest::newRow("other product") << QByteArray("names=Other") << QList<int>{-1, 0, 0, 0};
    QTest::newRow("other product failing to open") << QByteArray("names=Other;open_fail=1") << QList<int>{0, 0, 0, 0};
    QTest::newRow("two failing") << QByteArray("names=Other,Else;open_fail=1,2") << QList<int>{0, 0, 0, 0};
}

// Start-up counts a demonstration channel in use only when it opens; all four must.
void TestSimDriver::demoOpensEveryChannel()
{
    QFETCH(QByteArray, config);
    QFETCH(QList<int>, openedWithoutDemo);
    OpenStack(config);
    for (int ch = 1; ch <= 4; ++ch)
        QCOMPARE(KorvaneX7Drvr_OpenAndReset(ch), openedWithoutDemo[ch - 1]);
    KorvaneX7Drvr_SetDemoMode(1);
    for (int ch = 1; ch <= 4; ++ch)
        QVERIFY2(KorvaneX7Drvr_OpenAndReset(ch) != 0, qPrintable(QString::number(ch)));
    QCOMPARE(KorvaneX7Drvr_OpenAndReset(0), 0);
    QCOMPARE(KorvaneX7Drvr_OpenAndReset(5), 0);
}

void TestSimDriver::settingsReachAWaitingCapture_data()
{
    QTest::addColumn<QStringList>("before");   // steps before the start
    QTest::addColumn<QStringList>("waiting");  // steps while the capture waits for its trigger
    QTest::addColumn<bool>("triggers");        // the capture then triggers by itself
    QTest::addColumn<int>("module");           // whose record shows the trigger
    QTest::addColumn<int>("type");             // the condition the trigger point meets
    QTest::addColumn<double>("level");         // in counts
    QTest::addColumn<int>("nextAt");           // the trigger point of the next capture; -1: not looked at
    QTest::addColumn<int>("earlyMax");         // largest count of record samples 0..900; 999: not looked at
    QTest::addColumn<int>("lateMin");          // smallest count from the trigger point on; -999: not looked at

    // Module 1 sees +-42 counts, module 2 clips at +-127; the level starts at 80 % (100.8 counts),
    // rising edge, pretrigger half the record: module 1 alone never triggers.
    const QStringList none;
    // Trigger level, condition and source reach the waiting capture.
    QTest::newRow("level back into the signal")
        << none << QStringList{"waits", "level 10"} << true << 1 << 3 << 12.6 << 1500 << 999 << -999;
    // A falling edge at 32 % needs the signal 2 counts above 40.3 first, which a 42-count peak never is.
    QTest::newRow("condition alone")
        << QStringList{"type 2", "level 32"} << QStringList{"waits", "type 3"} << true << 1 << 3 << 40.32 << 1500
        << 999 << -999;
    QTest::newRow("condition, then level")
        << none << QStringList{"waits", "type 2", "waits", "level 10"} << true << 1 << 2 << 12.6 << 1500 << 999
        << -999;
    QTest::newRow("less than, then level")
        << none << QStringList{"waits", "type 0", "waits", "level -20"} << true << 1 << 0 << -25.2 << 1500 << 999
        << -999;
    QTest::newRow("trigger source") << none << QStringList{"waits", "master 2"} << true << 2 << 3 << 100.8 << -1
                                    << 999 << -999;
    // Pretrigger, delay and the norm flag are latched when the capture starts.
    QTest::newRow("pretrigger from the next start")
        << none << QStringList{"waits", "pretrigger 0.2", "level 10"} << true << 1 << 3 << 12.6 << 600 << 999 << -999;
    QTest::newRow("delay from the next start")
        << none << QStringList{"waits", "delay 100", "level 10"} << true << 1 << 3 << 12.6 << 1400 << 999 << -999;
    QTest::newRow("free run from the next start")
        << none << QStringList{"waits", "norm 0", "waits"} << false << 1 << 3 << 100.8 << -1 << 999 << -999;
    // The front end reaches the samples taken after the change: those the trigger search
    // has still to see, and the record's part from there on; earlier samples keep theirs.
    QTest::newRow("offset") << none << QStringList{"waits", "offset 50"} << true << 1 << 3 << 100.8 << -1 << 42 << 21;
    QTest::newRow("range") << none << QStringList{"waits", "range 0"} << true << 1 << 3 << 100.8 << -1 << 42 << -128;
    // The probe-compensation square wave (0..21 counts, all the record holds before the
    // trigger) lifted by 95 counts crosses the level.
    QTest::newRow("probe compensation, then offset")
        << none << QStringList{"waits", "cal", "waits", "offset 75"} << true << 1 << 3 << 100.8 << -1 << 21 << 95;
}

// A module's comparator reads its level and condition live, and the front end digitises
// each sample with the setting of its instant; what the module latches at the start
// (pretrigger, delay, norm) holds for the capture under way.
void TestSimDriver::settingsReachAWaitingCapture()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, waiting);
    QFETCH(bool, triggers);
    QFETCH(int, module);
    QFETCH(int, type);
    QFETCH(double, level);
    QFETCH(int, nextAt);
    QFETCH(int, earlyMax);
    QFETCH(int, lateMin);
    OpenStack("modules=2;signal1=sine,1000,1,0;signal2=sine,1000,3,0");
    for (int ch = 1; ch <= 2; ++ch) {
        KorvaneX7Drvr_InitScope(ch, ch == 1 ? -1 : 0);
        KorvaneX7Drvr_SetUpFrontEnd(ch, 1, -1, 0, 0);
        SetTimebase(ch, 10, 40, 0); // 4 us a sample, 12 ms a record: 250 samples a cycle
        KorvaneX7Drvr_SetTrigType(ch, 3);
        KorvaneX7Drvr_SetTrigThresh(ch, 80);
        KorvaneX7Drvr_SetPreTrigDepth(ch, 0.5f);
        KorvaneX7Drvr_SetNormTrig(ch, -1);
    }
    KorvaneX7Drvr_SetTrigMaster(1, -1);
    const float period = KorvaneX7Drvr_GetSamplePeriod(-1, 0);
    // The program sends the trigger settings to every module in use; the front end to one.
    auto apply = [&](const QString &step) {
        const QStringList w = step.split(' ');
        const float v = w.value(1).toFloat();
        for (int ch = 1; ch <= 2; ++ch) {
            if (w[0] == "level")
                KorvaneX7Drvr_SetTrigThresh(ch, v);
            else if (w[0] == "type")
                KorvaneX7Drvr_SetTrigType(ch, int(v));
            else if (w[0] == "pretrigger")
                KorvaneX7Drvr_SetPreTrigDepth(ch, v);
            else if (w[0] == "delay")
                KorvaneX7Drvr_SetTriggerDelay(ch, v * period);
            else if (w[0] == "norm")
                KorvaneX7Drvr_SetNormTrig(ch, int(v));
        }
        if (w[0] == "offset")
            KorvaneX7Drvr_SetOffset(1, v);
        else if (w[0] == "range")
            KorvaneX7Drvr_SetUpFrontEnd(1, int(v), -1, 0, 0);
        else if (w[0] == "cal")
            KorvaneX7Drvr_SetCalSource(1, -1);
        else if (w[0] == "master")
            KorvaneX7Drvr_SetTrigMaster(int(v), -1);
        else if (w[0] == "waits") {
            // A few records' time without a trigger: the old settings never fire.
            QVERIFY(StaysBusy(1, 30));
            QCOMPARE(KorvaneX7Drvr_GetTriggeredStatus(1), 0);
        }
    };
    auto start = [] {
        KorvaneX7Drvr_AcquisitionStart(2);
        KorvaneX7Drvr_AcquisitionStart(1);
    };
    for (const QString &step : before)
        apply(step);
    start();
    QElapsedTimer changed;
    for (const QString &step : waiting) {
        apply(step);
        if (QTest::currentTestFailed())
            return;
        changed.start();
    }
    if (!triggers) {
        QVERIFY(StaysBusy(1, 30));
        KorvaneX7Drvr_AcquisitionEnd(1);
        KorvaneX7Drvr_AcquisitionEnd(2);
        QCOMPARE(KorvaneX7Drvr_GetAcquistionState(1), 0);
        return;
    }
    // The search went on from where it was: the trigger is a sample after the last change,
    // so the part of the record after the trigger is still to be taken.
    QVERIFY(BusyOrRecordOver(1, changed, 6.0));
    QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);
    QVERIFY(KorvaneX7Drvr_GetTriggeredStatus(1) != 0);
    const std::vector<float> rec = ReadBlock(module);
    const QString around = QStringLiteral("record at 1499, 1500: %1, %2").arg(rec[1499]).arg(rec[1500]);
    QVERIFY2(RightSide(type, rec[1500], level) && !RightSide(type, rec[1499], level), qPrintable(around));
    if (earlyMax != 999)
        QCOMPARE(int(*std::max_element(rec.begin(), rec.begin() + 901)), earlyMax);
    if (lateMin != -999)
        QCOMPARE(int(*std::min_element(rec.begin() + 1500, rec.end())), lateMin);
    // A record taken stays as it was taken.
    KorvaneX7Drvr_SetCalSource(module, -1);
    QCOMPARE(ReadBlock(module), rec);
    KorvaneX7Drvr_SetCalSource(module, 0);

    if (nextAt < 0)
        return;
    start();
    QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);
    const std::vector<float> next = ReadBlock(module);
    QVERIFY2(RightSide(type, next[size_t(nextAt)], level) && !RightSide(type, next[size_t(nextAt - 1)], level),
             qPrintable(QStringLiteral("next record at %1: %2, %3").arg(nextAt - 1).arg(next[size_t(nextAt - 1)]).arg(next[size_t(nextAt)])));
}

// A capture ended while it waits for its trigger holds the newest record, which reaches
// back before the capture started: its samples taken before a front-end change read as
// they were digitised then, also when no capture was under way at the change.
void TestSimDriver::endedCaptureShowsEarlierFrontEnd()
{
    // 0.1 V reads 0 counts at 3 V/div (the range after opening) and 42 at 0.03 V/div.
    OpenStack("modules=1;signal1=dc,0,0,0.1");
    KorvaneX7Drvr_InitScope(1, -1);
    KorvaneX7Drvr_SetTrigMaster(1, -1);
    SetTimebase(1, 10, 4000, 0); // 400 us a sample, 1.2 s a record
    KorvaneX7Drvr_SetTrigType(1, 3);
    KorvaneX7Drvr_SetTrigThresh(1, 80); // 100.8 counts: never reached
    KorvaneX7Drvr_SetNormTrig(1, -1);
    QElapsedTimer changed;
    changed.start();
    KorvaneX7Drvr_SetUpFrontEnd(1, 0, -1, 0, 0);
    KorvaneX7Drvr_AcquisitionStart(1);
    KorvaneX7Drvr_AcquisitionEnd(1);
    QCOMPARE(KorvaneX7Drvr_GetAcquistionState(1), 0);
    const std::vector<float> rec = ReadBlock(1);
    const double samplesSince = double(changed.nsecsElapsed()) / 1e9 / 400e-6;
    QVERIFY(std::all_of(rec.begin(), rec.end(), [](float x) { return x == 0.0f || x == 42.0f; }));
    QVERIFY(std::is_sorted(rec.begin(), rec.end()));
    const auto atNewRange = std::count(rec.begin(), rec.end(), 42.0f);
    QVERIFY2(double(atNewRange) <= samplesSince + 1,
             qPrintable(QStringLiteral("%1 samples at the new range, %2 sample periods after the change")
                            .arg(atNewRange)
                            .arg(samplesSince)));
}

void TestSimDriver::spectrumPeak_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<double>("mode");
    QTest::addColumn<int>("bin");
    QTest::addColumn<double>("amplitude");
    const char *names[] = {"Rectangular", "Hanning", "Hamming", "Triangular", "Welch"};
    for (int w = 0; w < 5; ++w) {
        QTest::addRow("%s linear bin 100", names[w]) << w << 0.0 << 100 << 0.4;
        QTest::addRow("%s dB bin 37", names[w]) << w << 0.5 << 37 << 0.25;
        QTest::addRow("%s linear bin 1000", names[w]) << w << 0.0 << 1000 << 0.1;
    }
}

void TestSimDriver::spectrumPeak()
{
    QFETCH(int, window);
    QFETCH(double, mode);
    QFETCH(int, bin);
    QFETCH(double, amplitude);
    std::vector<float> data(2048 + 1, -999.0f);
    for (int i = 0; i < 2048; ++i)
        data[size_t(i)] = float(0.05 + amplitude * std::cos(2 * M_PI * bin * i / 2048.0 + 0.3));
    int32_t result = 1;
    KorvaneX7Drvr_FFT(data.data(), 2048, mode, window, &result);
    QCOMPARE(data[2048], -999.0f); // only bins 0..1024 are written
    int peak = 1;
    for (int b = 1; b <= 1024; ++b)
        if (data[size_t(b)] > data[size_t(peak)])
            peak = b;
    QCOMPARE(peak, bin);
    const double expect = mode != 0 ? 20 * std::log10(amplitude) : amplitude;
    const double tolerance = mode != 0 ? 0.05 : amplitude * 0.005;
    QVERIFY2(std::fabs(data[size_t(bin)] - expect) < tolerance, qPrintable(QString::number(data[size_t(bin)])));
    // The dc part is read as itself.
    const double dc = mode != 0 ? 20 * std::log10(0.05) : 0.05;
    QVERIFY2(std::fabs(data[0] - dc) < (mode != 0 ? 0.1 : 0.001), qPrintable(QString::number(data[0])));
    // Far from the peak there is (next to) nothing.
    const double floor = mode != 0 ? 20 * std::log10(amplitude) - 60 : amplitude * 1e-3;
    QVERIFY(data[size_t(bin > 512 ? 300 : 700)] < floor);
}

void TestSimDriver::rescale_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("oldOffset");
    QTest::addColumn<float>("newOffset");
    QTest::addColumn<float>("oldVpd");
    QTest::addColumn<float>("newVpd");
    QTest::addColumn<float>("expected");

    QTest::newRow("same settings") << 42.0f << 0.0f << 0.0f << 0.3f << 0.3f << 42.0f;
    QTest::newRow("ten times less sensitive") << 50.0f << 0.0f << 0.0f << 0.3f << 3.0f << 5.0f;
    QTest::newRow("ten times more sensitive") << 5.0f << 0.0f << 0.0f << 3.0f << 0.3f << 50.0f;
    QTest::newRow("offset added") << 10.0f << 0.0f << 50.0f << 0.3f << 0.3f << 73.5f;
    QTest::newRow("old offset removed first") << 73.5f << 50.0f << 0.0f << 0.3f << 3.0f << 1.0f;
    QTest::newRow("clipped at the top") << 100.0f << 0.0f << 0.0f << 3.0f << 0.3f << 127.0f;
    QTest::newRow("clipped at the bottom") << -100.0f << 0.0f << -50.0f << 3.0f << 0.3f << -128.0f;
    QTest::newRow("no scale to convert with") << 12.0f << 0.0f << 20.0f << 0.3f << 0.0f << 12.0f;
}

void TestSimDriver::rescale()
{
    QFETCH(float, value);
    QFETCH(float, oldOffset);
    QFETCH(float, newOffset);
    QFETCH(float, oldVpd);
    QFETCH(float, newVpd);
    QFETCH(float, expected);
    std::vector<float> src(kDepth + 73, value), dst(kDepth + 73, -999.0f);
    KorvaneX7Drvr_ReScaleSampleData(src.data(), dst.data(), kDepth, oldOffset, newOffset, oldVpd, newVpd);
    QVERIFY2(std::fabs(dst[0] - expected) < 1e-3, qPrintable(QString::number(dst[0])));
    QVERIFY(std::fabs(dst[kDepth - 1] - expected) < 1e-3);
    QCOMPARE(dst[kDepth], -999.0f);
    QCOMPARE(dst[kDepth + 72], -999.0f);
    // In place works too.
    KorvaneX7Drvr_ReScaleSampleData(src.data(), src.data(), 10, oldOffset, newOffset, oldVpd, newVpd);
    QVERIFY(std::fabs(src[9] - expected) < 1e-3);
    QCOMPARE(src[10], value);
}

void TestSimDriver::traceFormat()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier line\n"); // the trace appends
    }
    qputenv("KORVANEX7_SIM_TRACE", QFile::encodeName(path));
    qputenv("KORVANEX7_SIM", "modules=2");
    KorvaneX7Drvr_OpenDrvr();
    int32_t port = -2, channel = -2;
    KorvaneX7Drvr_Enumerate(&port, &channel);
    KorvaneX7Drvr_OpenAndReset(1);
    KorvaneX7Drvr_OpenAndReset(2);
    KorvaneX7Drvr_SetOffset(1, -127 / 1.27f);
    KorvaneX7Drvr_SetTrigThresh(2, 12.5f);
    KorvaneX7Drvr_SetDetectLine(1, -1, 0);
    KorvaneX7Drvr_GetDetectLine(2);
    KorvaneX7Drvr_GetSamplePeriod(-1, 0);
    KorvaneX7Drvr_GetSamplePeriod(0, 1);
    float buf[2048] = {};
    int32_t result = 0;
    KorvaneX7Drvr_FFT(buf, 2048, 0.5, 1, &result);
    double demo[10];
    KorvaneX7Drvr_MakeSampleData(demo, 10, -3, 2, 40);
    std::vector<float> blocks(4 * kStride + 1);
    KorvaneX7Drvr_GetBufferBlocksMultiChan(1, 4, blocks.data(), 6);
    KorvaneX7Drvr_GetBufferRIS(1, blocks.data(), 150, buf, &result, &result);
    KorvaneX7Drvr_SetUpFrontEnd(2, 1, 0, -1, 0);
    KorvaneX7Drvr_Close(2);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    const QStringList expected = {
        "earlier line",
        "OpenDrvr() = 1",
        "Enumerate(-2,-2) = 2",
        "OpenAndReset(1) = -1",
        "OpenAndReset(2) = -1",
        "SetOffset(1,-100)",
        "SetTrigThresh(2,12.5)",
        "SetDetectLine(1,-1,0)",
        "GetDetectLine(2) = 0",
        "GetSamplePeriod(-1,0) = 2e-08",
        "GetSamplePeriod(0,1) = 1",
        "FFT(*,2048,0.5,1,*)",
        "MakeSampleData(*,10,-3,2,40)",
        "GetBufferBlocksMultiChan(1,4,*,6)",
        "GetBufferRIS(1,*,150,*,*,*)",
        "SetUpFrontEnd(2,1,0,-1,0)",
        "Close(2)",
    };
    QCOMPARE(lines, expected);
    qputenv("KORVANEX7_SIM_TRACE", "");
    KorvaneX7Drvr_OpenDrvr(); // stops tracing
}

void TestSimDriver::configErrors()
{
    StderrCapture capture;
    qputenv("KORVANEX7_SIM", "modules=two;colour=red;signal1=sine,fast,1,0;signal2=dc,0,0,0.2;names=A,B;"
                             "detached=yes;outside=9");
    KorvaneX7Drvr_OpenDrvr();
    const QStringList lines = capture.Lines();
    QCOMPARE(lines.size(), 5);
    const char *keys[] = {"\"modules\"", "\"colour\"", "\"signal1\"", "\"detached\"", "\"outside\""};
    for (int i = 0; i < 5; ++i)
        QVERIFY2(lines[i].contains(keys[i]), qPrintable(lines[i]));
    // The good keys still apply, the bad ones keep their defaults: two modules (from the names),
    // a healthy line, module 2's dc input, module 1's default input.
    int32_t port = -2, channel = -2;
    QCOMPARE(KorvaneX7Drvr_Enumerate(&port, &channel), 2);
    KorvaneX7Drvr_OpenAndReset(1);
    KorvaneX7Drvr_OpenAndReset(2);
    KorvaneX7Drvr_SetDetectLine(1, 0, 1);
    QVERIFY(KorvaneX7Drvr_GetDetectLine(1) != 0);
    for (int ch = 1; ch <= 2; ++ch) {
        KorvaneX7Drvr_SetUpFrontEnd(ch, ch == 1 ? 0 : 1, -1, 0, 0);
        SetTimebase(ch, 10, 10, 0); // 1 us a sample: 20 a cycle of the default 50 kHz sine
        KorvaneX7Drvr_SetNormTrig(ch, 0);
        KorvaneX7Drvr_AcquisitionStart(ch);
    }
    QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0 && KorvaneX7Drvr_GetAcquistionState(2) == 0,
                             5000);
    const std::vector<float> a = ReadBlock(1), b = ReadBlock(2);
    QVERIFY(*std::max_element(a.begin(), a.end()) > 60); // the default 0.2 V sine at 0.03 V/div
    QCOMPARE(*std::min_element(b.begin(), b.end()), 8.0f);
    QCOMPARE(*std::max_element(b.begin(), b.end()), 8.0f);
}

// The host program sets the C library's locale from its environment; a German user's
// decimal comma must not turn "0.2" in the stack's settings into an error.
void TestSimDriver::configNumbersUnderACommaLocale()
{
    const CommaCLocale commaC;
    if (!commaC.Active())
        QSKIP("no locale with a decimal comma can be had here");
    StderrCapture capture;
    qputenv("KORVANEX7_SIM", "modules=1;signal1=dc,0,0,0.2");
    KorvaneX7Drvr_OpenDrvr();
    QCOMPARE(capture.Lines(), QStringList());
    int32_t port = -2, channel = -2;
    QCOMPARE(KorvaneX7Drvr_Enumerate(&port, &channel), 1);
    KorvaneX7Drvr_OpenAndReset(1);
    KorvaneX7Drvr_SetUpFrontEnd(1, 1, -1, 0, 0);
    SetTimebase(1, 10, 100, 0);
    KorvaneX7Drvr_SetNormTrig(1, 0);
    KorvaneX7Drvr_AcquisitionStart(1);
    QTRY_VERIFY_WITH_TIMEOUT(KorvaneX7Drvr_GetAcquistionState(1) == 0, 5000);
    const std::vector<float> a = ReadBlock(1);
    QCOMPARE(*std::min_element(a.begin(), a.end()), 8.0f);
    QCOMPARE(*std::max_element(a.begin(), a.end()), 8.0f);
}

// The trace reads the same whatever locale the host program set: a decimal comma
// would make "1,5e-07" of a stop period and split one argument into two.
void TestSimDriver::traceNumbersUnderACommaLocale()
{
    const CommaCLocale commaC;
    if (!commaC.Active())
        QSKIP("no locale with a decimal comma can be had here");
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    qputenv("KORVANEX7_SIM_TRACE", QFile::encodeName(path));
    qputenv("KORVANEX7_SIM", "modules=1");
    KorvaneX7Drvr_OpenDrvr();
    int32_t port = -2, channel = -2;
    KorvaneX7Drvr_Enumerate(&port, &channel);
    KorvaneX7Drvr_OpenAndReset(1);
    KorvaneX7Drvr_SetOffset(1, -12.5f);
    KorvaneX7Drvr_SetTrigThresh(1, 0.25f);
    KorvaneX7Drvr_GetSamplePeriod(0, 1.5e-7f);
    float buf[2048] = {};
    int32_t result = 0;
    KorvaneX7Drvr_FFT(buf, 2048, 0.5, 1, &result);
    qputenv("KORVANEX7_SIM_TRACE", "");
    KorvaneX7Drvr_OpenDrvr(); // stops tracing

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    const QStringList expected = {
        "OpenDrvr() = 1",
        "Enumerate(-2,-2) = 1",
        "OpenAndReset(1) = -1",
        "SetOffset(1,-12.5)",
        "SetTrigThresh(1,0.25)",
        "GetSamplePeriod(0,1.5e-07) = 1.5e-07",
        "FFT(*,2048,0.5,1,*)",
    };
    QCOMPARE(lines, expected);
    // The host's locale is left as it was.
    QCOMPARE(*std::localeconv()->decimal_point, ',');
}

QTEST_GUILESS_MAIN(TestSimDriver)
#include "test_simdriver.moc"
