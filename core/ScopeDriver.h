// The instrument driver as the program sees it: one method per driver operation.
// The production binding loads libKorvaneX7Drvr.so; unit tests use a recording fake.
#pragma once

#include <cstdint>
#include <QString>

class ScopeDriver {
public:
    virtual ~ScopeDriver() = default;

    // Connection
    virtual int32_t OpenDrvr() = 0;
    virtual int32_t CloseDrvr(int32_t handle) = 0;
    virtual int32_t DrvrIssue(uint16_t *buffer100) = 0;
    virtual int32_t GetSampleDepth() = 0;
    virtual int32_t SetDemoMode(int32_t mode) = 0;

    // Enumeration and identity
    virtual int32_t Enumerate(int32_t *port, int32_t *channel) = 0;
    virtual int32_t GetProductName(int32_t ch, char *buffer101, int32_t *length) = 0;
    virtual int32_t GetSerialNumber(int32_t ch, char *buffer101, int32_t *length) = 0;
    virtual int32_t GetHWRev(int32_t ch, int32_t *rev) = 0;
    virtual int32_t GetPortNumber(int32_t ch, int32_t *port) = 0;
    virtual int32_t GetControllerRev(int32_t ch, int32_t *rev) = 0;

    // Module control
    virtual int32_t OpenAndReset(int32_t ch) = 0;
    virtual int32_t Close(int32_t ch) = 0;
    virtual int32_t PortOpen(int32_t ch) = 0;
    virtual int32_t InitScope(int32_t ch, int32_t master) = 0;
    virtual int32_t SetTrigMaster(int32_t ch, int32_t master) = 0;
    virtual int32_t SetDetectLine(int32_t ch, int32_t drive, int32_t level) = 0;
    virtual int32_t GetDetectLine(int32_t ch) = 0;
    virtual int32_t SetLEDMode(int32_t ch, int32_t mode) = 0;
    virtual int32_t SetCalSource(int32_t ch, int32_t on) = 0;

    // Calibration values
    virtual int32_t GetRISBand(int32_t ch, int32_t *bandA, int32_t *bandB) = 0;
    virtual int32_t GetTriggerDACOffset(int32_t ch, int32_t *value) = 0;
    virtual int32_t GetRawChannelOffset(int32_t ch, float *value) = 0;
    virtual int32_t GetOffsetDACScale(int32_t ch, float *value) = 0;

    // Front end and trigger
    virtual int32_t SetUpFrontEnd(int32_t ch, int32_t range, int32_t dc, int32_t ground, int32_t reserved) = 0;
    virtual int32_t SetOffset(int32_t ch, float percent) = 0;
    virtual int32_t SetTrigType(int32_t ch, int32_t type) = 0;
    virtual int32_t SetNormTrig(int32_t ch, int32_t norm) = 0;
    virtual int32_t SetTrigThresh(int32_t ch, float percent) = 0;
    virtual int32_t SetPreTrigDepth(int32_t ch, float fraction) = 0;
    virtual int32_t SetTriggerDelay(int32_t ch, float seconds) = 0;

    // Timebase
    virtual int32_t SetBaseAdcClk(int32_t ch, int32_t clock) = 0;
    virtual int32_t SetDecimationRatio(int32_t ch, int32_t ratio) = 0;
    virtual int32_t SetRISMode(int32_t ch, int32_t ris) = 0;
    virtual float GetSamplePeriod(int32_t current, float periodAtStop) = 0;

    // Acquisition
    virtual int32_t AcquisitionStart(int32_t ch) = 0;
    virtual int32_t AcquisitionEnd(int32_t ch) = 0;
    virtual int32_t GetAcquistionState(int32_t ch) = 0;
    virtual int32_t GetTriggeredStatus(int32_t ch) = 0;
    virtual int32_t GetSamplesSinceTrigger(int32_t ch) = 0;

    // Data
    virtual int32_t GetBufferBlocksMultiChan(int32_t firstCh, int32_t lastCh, float *blocks, int32_t mode) = 0;
    virtual int32_t GetBufferIncremental(int32_t ch, float *buffer, int32_t count, int32_t first) = 0;
    virtual int32_t GetBufferRIS(int32_t ch, float *buffer, int32_t count, float *position, int32_t *tag,
                                 int32_t *skip) = 0;
    virtual int32_t MakeSampleData(double *buffer, int32_t count, double offset, int32_t index, int32_t phase) = 0;

    // Processing
    virtual int32_t FFT(float *data, int32_t points, double mode, int32_t window, int32_t *result) = 0;
    virtual int32_t ReScaleSampleData(float *source, float *destination, int32_t count, float oldOffsetPct,
                                      float newOffsetPct, float oldVoltsPerDiv, float newVoltsPerDiv) = 0;
};

// Text the driver hands back, read within the buffer whatever length it claims.
// Product names and serials: the first `length` bytes of a 101-byte buffer, clamped to 0..101.
QString DriverNameText(const char *buffer101, int32_t length);
// The issue text: 50 UTF-16 code units, blanks removed at both ends.
QString DriverIssueText(const uint16_t *buffer100);
// SampleDepth is sized into the record tables: a value outside 1..3000 is clamped.
int32_t ClampSampleDepth(int32_t depth);

// The production binding over libKorvaneX7Drvr.so (program folder first, then the
// system's library path); each export is resolved at its first call. A missing
// library or export shows a message box naming both and ends the program with status 1.
ScopeDriver *ProductionScopeDriver();
