// FakeScopeDriver: a ScopeDriver for unit tests that records every call and
// answers with scripted results.
//
// Recording: each call appends one line to `calls`, in call order, in the trace
// format of the simulated driver: the operation, "(", the arguments separated by
// "," (whole numbers in decimal, floating point as C's %g, buffers and other
// by-reference arguments as "*"), ")", and " = " + the result for the operations
// listed in ReturnsResult(). Examples: "SetOffset(1,-100)", "GetDetectLine(2) = 0",
// "GetBufferBlocksMultiChan(1,4,*,6)", "GetHWRev(3,*)".
//
// Results: every operation returns 0 unless scripted, except GetSampleDepth
// (3000) and GetSamplePeriod (`samplePeriod` while running, else the period at
// stop it is given). Scripting, most specific first:
//   fake.queueResults("GetAcquistionState", {1, 1, 0});   // next calls, any channel
//   fake.setResult("GetDetectLine", 2, 0);                // this channel, every call
//   fake.setResult("OpenAndReset", 1);                    // every channel, every call
//   fake.hooks["AcquisitionStart"] = [](int32_t ch) { ...; return 0; };  // by first argument
// Queued results are used before set ones; a hook wins over both.
// By-reference outputs come from the tables below (index = module 1..4); sample
// buffers from `blocks` or from the buffer hooks.
//
// Searching: count("SetOffset(") counts calls whose line starts with the text,
// indexOf("AcquisitionStart(2)") finds a call, callsOf("SetOffset") lists them.
//
// Use: FakeScopeDriver fake; Korvane_Global::Driver = &fake; ... and set it back
// to nullptr before the fake goes.
#pragma once

#include "ScopeDriver.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class FakeScopeDriver : public ScopeDriver {
public:
    // ---- Recorded calls ----
    QStringList calls;
    void clearCalls() { calls.clear(); }
    int count(const QString &prefix) const;              // calls whose line starts with prefix
    bool called(const QString &prefix) const { return count(prefix) > 0; }
    int indexOf(const QString &prefix, int from = 0) const;  // first such call at or after from, or -1
    QStringList callsOf(const QString &operation) const; // the lines of one operation
    static bool ReturnsResult(const QString &operation);

    // ---- Scripted results ----
    void setResult(const QString &operation, int32_t result);
    void setResult(const QString &operation, int32_t ch, int32_t result);
    void queueResults(const QString &operation, std::initializer_list<int32_t> results);
    // Called with the first argument (the channel for per-module operations).
    QMap<QString, std::function<int32_t(int32_t)>> hooks;

    // ---- By-reference outputs, index = module 1..4 ----
    std::array<QString, 5> productName;      // GetProductName (written in Latin-1, length set)
    std::array<QString, 5> serialNumber;     // GetSerialNumber
    // When set, the length GetProductName / GetSerialNumber report instead of the
    // text's own (to try lengths outside the buffer).
    std::array<std::optional<int32_t>, 5> reportedLength;
    std::array<int32_t, 5> hwRev{};
    std::array<int32_t, 5> portNumber{};
    std::array<int32_t, 5> controllerRev{};
    std::array<int32_t, 5> risBandA{}, risBandB{};
    std::array<int32_t, 5> triggerDACOffset{};
    std::array<float, 5> rawChannelOffset{};
    std::array<float, 5> offsetDACScale{};
    QString issueText = QStringLiteral("Fake driver");
    int32_t sampleDepth = 3000;
    float samplePeriod = 1e-6f;              // GetSamplePeriod while the running flag is set
    // When set, Enumerate writes these into its by-reference port and channel.
    std::optional<int32_t> enumeratePortOut, enumerateChannelOut;

    // ---- Sample buffers ----
    // GetBufferBlocksMultiChan(first, last, blocks, mode) copies blocks[c] (up to 3072
    // values) to blocks + (c - first) x 3072 for every module c in first..last.
    std::array<std::vector<float>, 5> blocks;
    std::function<int32_t(int32_t, int32_t, float *, int32_t)> onGetBufferBlocksMultiChan;
    std::function<int32_t(int32_t, float *, int32_t, int32_t)> onGetBufferIncremental;
    std::function<int32_t(int32_t, float *, int32_t, float *, int32_t *, int32_t *)> onGetBufferRIS;
    std::function<int32_t(double *, int32_t, double, int32_t, int32_t)> onMakeSampleData;
    std::function<int32_t(float *, int32_t, double, int32_t, int32_t *)> onFFT;
    std::function<int32_t(float *, float *, int32_t, float, float, float, float)> onReScaleSampleData;
    std::function<float(int32_t, float)> onGetSamplePeriod;

    // ---- ScopeDriver ----
    int32_t OpenDrvr() override;
    int32_t CloseDrvr(int32_t handle) override;
    int32_t DrvrIssue(uint16_t *buffer100) override;
    int32_t GetSampleDepth() override;
    int32_t SetDemoMode(int32_t mode) override;
    int32_t Enumerate(int32_t *port, int32_t *channel) override;
    int32_t GetProductName(int32_t ch, char *buffer101, int32_t *length) override;
    int32_t GetSerialNumber(int32_t ch, char *buffer101, int32_t *length) override;
    int32_t GetHWRev(int32_t ch, int32_t *rev) override;
    int32_t GetPortNumber(int32_t ch, int32_t *port) override;
    int32_t GetControllerRev(int32_t ch, int32_t *rev) override;
    int32_t OpenAndReset(int32_t ch) override;
    int32_t Close(int32_t ch) override;
    int32_t PortOpen(int32_t ch) override;
    int32_t InitScope(int32_t ch, int32_t master) override;
    int32_t SetTrigMaster(int32_t ch, int32_t master) override;
    int32_t SetDetectLine(int32_t ch, int32_t drive, int32_t level) override;
    int32_t GetDetectLine(int32_t ch) override;
    int32_t SetLEDMode(int32_t ch, int32_t mode) override;
    int32_t SetCalSource(int32_t ch, int32_t on) override;
    int32_t GetRISBand(int32_t ch, int32_t *bandA, int32_t *bandB) override;
    int32_t GetTriggerDACOffset(int32_t ch, int32_t *value) override;
    int32_t GetRawChannelOffset(int32_t ch, float *value) override;
    int32_t GetOffsetDACScale(int32_t ch, float *value) override;
    int32_t SetUpFrontEnd(int32_t ch, int32_t range, int32_t dc, int32_t ground, int32_t reserved) override;
    int32_t SetOffset(int32_t ch, float percent) override;
    int32_t SetTrigType(int32_t ch, int32_t type) override;
    int32_t SetNormTrig(int32_t ch, int32_t norm) override;
    int32_t SetTrigThresh(int32_t ch, float percent) override;
    int32_t SetPreTrigDepth(int32_t ch, float fraction) override;
    int32_t SetTriggerDelay(int32_t ch, float seconds) override;
    int32_t SetBaseAdcClk(int32_t ch, int32_t clock) override;
    int32_t SetDecimationRatio(int32_t ch, int32_t ratio) override;
    int32_t SetRISMode(int32_t ch, int32_t ris) override;
    float GetSamplePeriod(int32_t current, float periodAtStop) override;
    int32_t AcquisitionStart(int32_t ch) override;
    int32_t AcquisitionEnd(int32_t ch) override;
    int32_t GetAcquistionState(int32_t ch) override;
    int32_t GetTriggeredStatus(int32_t ch) override;
    int32_t GetSamplesSinceTrigger(int32_t ch) override;
    int32_t GetBufferBlocksMultiChan(int32_t firstCh, int32_t lastCh, float *blocks, int32_t mode) override;
    int32_t GetBufferIncremental(int32_t ch, float *buffer, int32_t count, int32_t first) override;
    int32_t GetBufferRIS(int32_t ch, float *buffer, int32_t count, float *position, int32_t *tag,
                         int32_t *skip) override;
    int32_t MakeSampleData(double *buffer, int32_t count, double offset, int32_t index, int32_t phase) override;
    int32_t FFT(float *data, int32_t points, double mode, int32_t window, int32_t *result) override;
    int32_t ReScaleSampleData(float *source, float *destination, int32_t count, float oldOffsetPct,
                              float newOffsetPct, float oldVoltsPerDiv, float newVoltsPerDiv) override;

private:
    // The scripted result of an operation called with `first` as its first argument.
    int32_t result(const QString &operation, int32_t first, int32_t fallback = 0);
    void record(const QString &operation, const QStringList &args, const QString &resultText = QString());
    template <typename R> R recordCall(const QString &operation, const QStringList &args, R result)
    {
        record(operation, args, ReturnsResult(operation) ? Num(result) : QString());
        return result;
    }
    int32_t nameCall(const char *operation, const std::array<QString, 5> &table, int32_t ch, char *buffer101,
                     int32_t *length);
    static QString Num(int32_t v) { return QString::number(v); }
    static QString Num(float v);
    static QString Num(double v);

    QMap<QString, int32_t> m_any;
    QMap<QString, QMap<int32_t, int32_t>> m_perChannel;
    QMap<QString, std::deque<int32_t>> m_queued;
};
