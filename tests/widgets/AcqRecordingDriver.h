// A driver that records every call in the simulated driver's trace form and
// answers from a small script, for the acquisition tests.
#pragma once

#include "ScopeDriver.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

// Stands in for the scope hardware behind the ScopeDriver interface. A test sets the answer
// fields, runs the code, then reads the trace in call order, whole or filtered by operation name.
// Scripted answers are used up one per call before the fixed value takes over, and optional
// functions compute sample values from channel and index. Some plain getters and the FFT and
// rescaling calls leave no trace entry, so their absence from the trace proves nothing. AcqRig
// installs this driver and clears the trace once the windows are built, so a test starts with an
// empty one.
class AcqRecordingDriver : public ScopeDriver {
public:
    // Entries read as the operation with its arguments in brackets, with * for most pointers. The
    // status queries add the answer given, such as "GetAcquistionState(1) = 2".
    QStringList calls;
    // Answers. A queue is used first; when empty the fixed value answers.
    std::deque<int32_t> acqStates;
    // With acqStates holding 1 and 2 and this at 0, successive calls answer 1, 2, 0, 0. The queue
    // is shared by all channels, so its order is the order of calls.
    int32_t acqStateDefault = 0;
    std::deque<int32_t> triggered;
    int32_t triggeredDefault = 0;
    float periodCurrent = 2e-8f;        // GetSamplePeriod(-1, ..)
    // Replaces both answers of GetSamplePeriod, including the one for a first argument of 0. The
    // call is logged before this runs.
    std::function<float(int32_t, float)> periodFn;  // overrides when set
    int32_t samplesSinceTrigger = 0;
    // A vector shorter than the caller's buffer leaves the rest of that buffer as it was.
    std::vector<float> blocks;          // copied into GetBufferBlocksMultiChan's buffer
    // Receives the position in the whole buffer, not the offset from the first sample asked for.
    // Left unset, the samples are 0.
    std::function<float(int32_t ch, int32_t i)> incrementalFn;
    std::deque<float> risPositions;
    float risPositionDefault = 0.5f;
    int32_t risSkip = 0;
    std::function<float(int32_t ch, int32_t i)> risFn;
    int32_t detectDefault = 0;

    void log(const QString &s) { calls << s; }
    // %g keeps six significant digits and drops trailing zeros, so 2e-8f is logged as "2e-08".
    // Expected trace strings must be written in that form.
    static QString g(double v) { return QString::asprintf("%g", v); }
    QStringList named(const QString &op) const
    {
        // The opening bracket is part of the match, so asking for "Close" doesn't also return
        // "CloseDrvr(1)". Call order is kept, and an operation that was not logged gives an empty
        // list.
        QStringList out;
        for (const QString &c : calls)
            if (c.startsWith(op + QLatin1Char('(')))
                out << c;
        return out;
    }

    int32_t OpenDrvr() override { log("OpenDrvr()"); return 1; }
    int32_t CloseDrvr(int32_t h) override { log(QString("CloseDrvr(%1)").arg(h)); return 0; }
    int32_t DrvrIssue(uint16_t *) override { log("DrvrIssue(*)"); return 0; }
    int32_t GetSampleDepth() override { log("GetSampleDepth()"); return 3000; }
    int32_t SetDemoMode(int32_t m) override { log(QString("SetDemoMode(%1)").arg(m)); return 0; }
    // Logs the values the two pointers hold on entry and leaves them unchanged, so both must be
    // valid and the caller gets its own numbers back.
    int32_t Enumerate(int32_t *p, int32_t *c) override { log(QString("Enumerate(%1,%2)").arg(*p).arg(*c)); return 0; }
    // Answers with an empty name: a terminator in the first byte and a length of 0, so the buffer
    // needs room for at least one character.
    int32_t GetProductName(int32_t ch, char *b, int32_t *l) override { log(QString("GetProductName(%1,*)").arg(ch)); b[0] = 0; *l = 0; return 0; }
    int32_t GetSerialNumber(int32_t ch, char *b, int32_t *l) override { log(QString("GetSerialNumber(%1,*)").arg(ch)); b[0] = 0; *l = 0; return 0; }
    int32_t GetHWRev(int32_t, int32_t *r) override { *r = 0; return 0; }
    int32_t GetPortNumber(int32_t, int32_t *p) override { *p = 0; return 0; }
    int32_t GetControllerRev(int32_t, int32_t *r) override { *r = 0; return 0; }
    int32_t OpenAndReset(int32_t ch) override { log(QString("OpenAndReset(%1)").arg(ch)); return -1; }
    int32_t Close(int32_t ch) override { log(QString("Close(%1)").arg(ch)); return 0; }
    int32_t PortOpen(int32_t) override { return -1; }
    int32_t InitScope(int32_t ch, int32_t m) override { log(QString("InitScope(%1,%2)").arg(ch).arg(m)); return 0; }
    int32_t SetTrigMaster(int32_t ch, int32_t m) override { log(QString("SetTrigMaster(%1,%2)").arg(ch).arg(m)); return 0; }
    int32_t SetDetectLine(int32_t ch, int32_t d, int32_t l) override { log(QString("SetDetectLine(%1,%2,%3)").arg(ch).arg(d).arg(l)); return 0; }
    int32_t GetDetectLine(int32_t ch) override { log(QString("GetDetectLine(%1)").arg(ch)); return detectDefault; }
    int32_t SetLEDMode(int32_t ch, int32_t m) override { log(QString("SetLEDMode(%1,%2)").arg(ch).arg(m)); return 0; }
    int32_t SetCalSource(int32_t ch, int32_t o) override { log(QString("SetCalSource(%1,%2)").arg(ch).arg(o)); return 0; }
    int32_t GetRISBand(int32_t, int32_t *a, int32_t *b) override { *a = *b = 0; return 0; }
    int32_t GetTriggerDACOffset(int32_t, int32_t *v) override { *v = 0; return 0; }
    int32_t GetRawChannelOffset(int32_t, float *v) override { *v = 0; return 0; }
    int32_t GetOffsetDACScale(int32_t, float *v) override { *v = 0; return 0; }
    int32_t SetUpFrontEnd(int32_t ch, int32_t r, int32_t dc, int32_t gnd, int32_t res) override
    { log(QString("SetUpFrontEnd(%1,%2,%3,%4,%5)").arg(ch).arg(r).arg(dc).arg(gnd).arg(res)); return 0; }
    int32_t SetOffset(int32_t ch, float p) override { log(QString("SetOffset(%1,%2)").arg(ch).arg(g(p))); return 0; }
    int32_t SetTrigType(int32_t ch, int32_t t) override { log(QString("SetTrigType(%1,%2)").arg(ch).arg(t)); return 0; }
    int32_t SetNormTrig(int32_t ch, int32_t n) override { log(QString("SetNormTrig(%1,%2)").arg(ch).arg(n)); return 0; }
    int32_t SetTrigThresh(int32_t ch, float p) override { log(QString("SetTrigThresh(%1,%2)").arg(ch).arg(g(p))); return 0; }
    int32_t SetPreTrigDepth(int32_t ch, float f) override { log(QString("SetPreTrigDepth(%1,%2)").arg(ch).arg(g(f))); return 0; }
    int32_t SetTriggerDelay(int32_t ch, float s) override { log(QString("SetTriggerDelay(%1,%2)").arg(ch).arg(g(s))); return 0; }
    int32_t SetBaseAdcClk(int32_t ch, int32_t c) override { log(QString("SetBaseAdcClk(%1,%2)").arg(ch).arg(c)); return 0; }
    int32_t SetDecimationRatio(int32_t ch, int32_t r) override { log(QString("SetDecimationRatio(%1,%2)").arg(ch).arg(r)); return 0; }
    int32_t SetRISMode(int32_t ch, int32_t r) override { log(QString("SetRISMode(%1,%2)").arg(ch).arg(r)); return 0; }
    float GetSamplePeriod(int32_t cur, float atStop) override
    {
        log(QString("GetSamplePeriod(%1,%2)").arg(cur).arg(g(atStop)));
        if (periodFn)
            return periodFn(cur, atStop);
        // A nonzero first argument asks for the current period and gets the fixed value; 0 hands
        // back the caller's own period.
        return cur != 0 ? periodCurrent : atStop;
    }
    int32_t AcquisitionStart(int32_t ch) override { log(QString("AcquisitionStart(%1)").arg(ch)); return 0; }
    int32_t AcquisitionEnd(int32_t ch) override { log(QString("AcquisitionEnd(%1)").arg(ch)); return 0; }
    int32_t GetAcquistionState(int32_t ch) override
    {
        int32_t v = acqStateDefault;
        if (!acqStates.empty()) {
            v = acqStates.front();
            acqStates.pop_front();
        }
        // Logged after the answer is chosen so that the trace can show it.
        log(QString("GetAcquistionState(%1) = %2").arg(ch).arg(v));
        return v;
    }
    int32_t GetTriggeredStatus(int32_t ch) override
    {
        int32_t v = triggeredDefault;
        if (!triggered.empty()) {
            v = triggered.front();
            triggered.pop_front();
        }
        log(QString("GetTriggeredStatus(%1) = %2").arg(ch).arg(v));
        return v;
    }
    int32_t GetSamplesSinceTrigger(int32_t ch) override
    {
        log(QString("GetSamplesSinceTrigger(%1) = %2").arg(ch).arg(samplesSinceTrigger));
        return samplesSinceTrigger;
    }
    int32_t GetBufferBlocksMultiChan(int32_t a, int32_t b, float *buf, int32_t m) override
    {
        log(QString("GetBufferBlocksMultiChan(%1,%2,*,%3)").arg(a).arg(b).arg(m));
        // Copies at most 12289 values, indexes 0 to 12288, however long the vector is. The
        // caller's buffer must hold as many as are copied.
        for (size_t i = 0; i < blocks.size() && i <= 12288; ++i)
            buf[i] = blocks[i];
        return 0;
    }
    int32_t GetBufferIncremental(int32_t ch, float *buf, int32_t n, int32_t first) override
    {
        log(QString("GetBufferIncremental(%1,*,%2,%3)").arg(ch).arg(n).arg(first));
        // Writes at the absolute positions from first onwards and stops before 4096: first 4000
        // with n 200 fills 4000 to 4095, 96 values. Earlier samples in the buffer stay untouched.
        for (int32_t k = first; k < first + n && k < 4096; ++k)
            buf[k] = incrementalFn ? incrementalFn(ch, k) : 0.0f;
        return 0;
    }
    int32_t GetBufferRIS(int32_t ch, float *buf, int32_t n, float *pos, int32_t *tag, int32_t *skip) override
    {
        log(QString("GetBufferRIS(%1,*,%2)").arg(ch).arg(n));
        for (int i = 0; i < n; ++i)
            buf[i] = risFn ? risFn(ch, i) : 0.0f;
        // Each call takes one queued position whatever the channel, so a test reading several
        // channels must queue one per call, in call order.
        float p = risPositionDefault;
        if (!risPositions.empty()) {
            p = risPositions.front();
            risPositions.pop_front();
        }
        *pos = p;
        *tag = 0;
        *skip = risSkip;
        return 0;
    }
    int32_t MakeSampleData(double *buf, int32_t n, double off, int32_t idx, int32_t phase) override
    {
        log(QString("MakeSampleData(*,%1,%2,%3,%4)").arg(n).arg(g(off)).arg(idx).arg(phase));
        for (int i = 0; i < n; ++i)
            buf[i] = idx * 10.0 + phase + i * 0.001;   // in double: the phase reaches 2^31 - 8
        // The values identify their call: index 3, phase 2 and sample 5 give 30 + 2 + 0.005 =
        // 32.005. The offset appears in the trace but not in the data.
        return 0;
    }
    // This and the rescaling call below return 0 without touching their buffers, so results
    // computed from them keep whatever the caller put there.
    int32_t FFT(float *, int32_t, double, int32_t, int32_t *) override { return 0; }
    int32_t ReScaleSampleData(float *, float *, int32_t, float, float, float, float) override { return 0; }
};
