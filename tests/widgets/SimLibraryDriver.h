// The program's driver interface over the simulated driver library, linked in
// directly, so that widget tests run the real acquisition tick against modules that
// take their records in real time. Counts every call by operation.
#pragma once

#include "KorvaneX7Drvr.h"
#include "ScopeDriver.h"

#include <QHash>
#include <QString>

// Each override first adds one to the count for its own name, then passes its arguments unchanged
// to the library function of the same name and hands the result straight back. Code that holds a
// ScopeDriver pointer therefore runs the library itself, with its timing and return codes, while a
// test reads from the counts how often an operation was asked for. The object keeps nothing but
// those counts. The modules' state sits behind free functions that take no object, so a new
// SimLibraryDriver starts with empty counts but does not by itself reset the modules.
class SimLibraryDriver : public ScopeDriver {
public:
    // The key is the method's name without arguments, so calls for different channels add up under
    // one entry. An operation that was never called has no entry, and value() then gives 0.
    // Nothing here clears the counts; to count over part of a test, read the value before and
    // after and take the difference.
    QHash<QString, int> calls;
    // The hash's operator[] inserts a 0 for a new key, so the first call of an operation leaves 1.
    // There is no lock, so calls have to come from one thread at a time.
    void note(const char *op) { ++calls[QString::fromLatin1(op)]; }

    // The count is raised before the library is called, here and in the methods below. A call that
    // the library answers with an error code is therefore counted like one that succeeds, so a
    // count shows attempts and not successes.
    int32_t OpenDrvr() override { note("OpenDrvr"); return KorvaneX7Drvr_OpenDrvr(); }
    int32_t CloseDrvr(int32_t handle) override { note("CloseDrvr"); return KorvaneX7Drvr_CloseDrvr(handle); }
    // Pointers are handed on as they are, with no copy and no check. What the library writes lands
    // directly in the caller's memory, so the caller has to provide a buffer of the size the
    // library expects.
    int32_t DrvrIssue(uint16_t *buffer100) override { note("DrvrIssue"); return KorvaneX7Drvr_DrvrIssue(buffer100); }
    int32_t GetSampleDepth() override { note("GetSampleDepth"); return KorvaneX7Drvr_GetSampleDepth(); }
    int32_t SetDemoMode(int32_t mode) override { note("SetDemoMode"); return KorvaneX7Drvr_SetDemoMode(mode); }
    int32_t Enumerate(int32_t *port, int32_t *channel) override { note("Enumerate"); return KorvaneX7Drvr_Enumerate(port, channel); }
    int32_t GetProductName(int32_t ch, char *buffer101, int32_t *length) override { note("GetProductName"); return KorvaneX7Drvr_GetProductName(ch, buffer101, length); }
    int32_t GetSerialNumber(int32_t ch, char *buffer101, int32_t *length) override { note("GetSerialNumber"); return KorvaneX7Drvr_GetSerialNumber(ch, buffer101, length); }
    int32_t GetHWRev(int32_t ch, int32_t *rev) override { note("GetHWRev"); return KorvaneX7Drvr_GetHWRev(ch, rev); }
    int32_t GetPortNumber(int32_t ch, int32_t *port) override { note("GetPortNumber"); return KorvaneX7Drvr_GetPortNumber(ch, port); }
    int32_t GetControllerRev(int32_t ch, int32_t *rev) override { note("GetControllerRev"); return KorvaneX7Drvr_GetControllerRev(ch, rev); }
    int32_t OpenAndReset(int32_t ch) override { note("OpenAndReset"); return KorvaneX7Drvr_OpenAndReset(ch); }
    int32_t Close(int32_t ch) override { note("Close"); return KorvaneX7Drvr_Close(ch); }
    int32_t PortOpen(int32_t ch) override { note("PortOpen"); return KorvaneX7Drvr_PortOpen(ch); }
    int32_t InitScope(int32_t ch, int32_t master) override { note("InitScope"); return KorvaneX7Drvr_InitScope(ch, master); }
    int32_t SetTrigMaster(int32_t ch, int32_t master) override { note("SetTrigMaster"); return KorvaneX7Drvr_SetTrigMaster(ch, master); }
    int32_t SetDetectLine(int32_t ch, int32_t drive, int32_t level) override { note("SetDetectLine"); return KorvaneX7Drvr_SetDetectLine(ch, drive, level); }
    int32_t GetDetectLine(int32_t ch) override { note("GetDetectLine"); return KorvaneX7Drvr_GetDetectLine(ch); }
    int32_t SetLEDMode(int32_t ch, int32_t mode) override { note("SetLEDMode"); return KorvaneX7Drvr_SetLEDMode(ch, mode); }
    int32_t SetCalSource(int32_t ch, int32_t on) override { note("SetCalSource"); return KorvaneX7Drvr_SetCalSource(ch, on); }
    int32_t GetRISBand(int32_t ch, int32_t *bandA, int32_t *bandB) override { note("GetRISBand"); return KorvaneX7Drvr_GetRISBand(ch, bandA, bandB); }
    int32_t GetTriggerDACOffset(int32_t ch, int32_t *value) override { note("GetTriggerDACOffset"); return KorvaneX7Drvr_GetTriggerDACOffset(ch, value); }
    int32_t GetRawChannelOffset(int32_t ch, float *value) override { note("GetRawChannelOffset"); return KorvaneX7Drvr_GetRawChannelOffset(ch, value); }
    int32_t GetOffsetDACScale(int32_t ch, float *value) override { note("GetOffsetDACScale"); return KorvaneX7Drvr_GetOffsetDACScale(ch, value); }
    int32_t SetUpFrontEnd(int32_t ch, int32_t range, int32_t dc, int32_t ground, int32_t reserved) override { note("SetUpFrontEnd"); return KorvaneX7Drvr_SetUpFrontEnd(ch, range, dc, ground, reserved); }
    int32_t SetOffset(int32_t ch, float percent) override { note("SetOffset"); return KorvaneX7Drvr_SetOffset(ch, percent); }
    int32_t SetTrigType(int32_t ch, int32_t type) override { note("SetTrigType"); return KorvaneX7Drvr_SetTrigType(ch, type); }
    int32_t SetNormTrig(int32_t ch, int32_t norm) override { note("SetNormTrig"); return KorvaneX7Drvr_SetNormTrig(ch, norm); }
    int32_t SetTrigThresh(int32_t ch, float percent) override { note("SetTrigThresh"); return KorvaneX7Drvr_SetTrigThresh(ch, percent); }
    int32_t SetPreTrigDepth(int32_t ch, float fraction) override { note("SetPreTrigDepth"); return KorvaneX7Drvr_SetPreTrigDepth(ch, fraction); }
    int32_t SetTriggerDelay(int32_t ch, float seconds) override { note("SetTriggerDelay"); return KorvaneX7Drvr_SetTriggerDelay(ch, seconds); }
    int32_t SetBaseAdcClk(int32_t ch, int32_t clock) override { note("SetBaseAdcClk"); return KorvaneX7Drvr_SetBaseAdcClk(ch, clock); }
    int32_t SetDecimationRatio(int32_t ch, int32_t ratio) override { note("SetDecimationRatio"); return KorvaneX7Drvr_SetDecimationRatio(ch, ratio); }
    int32_t SetRISMode(int32_t ch, int32_t ris) override { note("SetRISMode"); return KorvaneX7Drvr_SetRISMode(ch, ris); }
    float GetSamplePeriod(int32_t current, float periodAtStop) override { note("GetSamplePeriod"); return KorvaneX7Drvr_GetSamplePeriod(current, periodAtStop); }
    int32_t AcquisitionStart(int32_t ch) override { note("AcquisitionStart"); return KorvaneX7Drvr_AcquisitionStart(ch); }
    // The count goes up by one for each module ended, not for each capture. Ending one capture on
    // a four-module stack adds 4, which a limit on this count has to allow for.
    int32_t AcquisitionEnd(int32_t ch) override { note("AcquisitionEnd"); return KorvaneX7Drvr_AcquisitionEnd(ch); }
    // The key keeps the spelling of the driver's function name. A lookup under any other spelling
    // finds no entry and gives 0 without an error, so a test that expects no calls would pass for
    // the wrong reason.
    int32_t GetAcquistionState(int32_t ch) override { note("GetAcquistionState"); return KorvaneX7Drvr_GetAcquistionState(ch); }
    int32_t GetTriggeredStatus(int32_t ch) override { note("GetTriggeredStatus"); return KorvaneX7Drvr_GetTriggeredStatus(ch); }
    // Only calls made through this object are counted. A test that wants to look at a module
    // without changing the count can call the library function directly.
    int32_t GetSamplesSinceTrigger(int32_t ch) override { note("GetSamplesSinceTrigger"); return KorvaneX7Drvr_GetSamplesSinceTrigger(ch); }
    // One call covers the channels from firstCh to lastCh and adds one to the count, however many
    // channels that is. The count therefore follows block reads and not channels.
    int32_t GetBufferBlocksMultiChan(int32_t firstCh, int32_t lastCh, float *blocks, int32_t mode) override { note("GetBufferBlocksMultiChan"); return KorvaneX7Drvr_GetBufferBlocksMultiChan(firstCh, lastCh, blocks, mode); }
    int32_t GetBufferIncremental(int32_t ch, float *buffer, int32_t count, int32_t first) override { note("GetBufferIncremental"); return KorvaneX7Drvr_GetBufferIncremental(ch, buffer, count, first); }
    int32_t GetBufferRIS(int32_t ch, float *buffer, int32_t count, float *position, int32_t *tag, int32_t *skip) override { note("GetBufferRIS"); return KorvaneX7Drvr_GetBufferRIS(ch, buffer, count, position, tag, skip); }
    int32_t MakeSampleData(double *buffer, int32_t count, double offset, int32_t index, int32_t phase) override { note("MakeSampleData"); return KorvaneX7Drvr_MakeSampleData(buffer, count, offset, index, phase); }
    int32_t FFT(float *data, int32_t points, double mode, int32_t window, int32_t *result) override { note("FFT"); return KorvaneX7Drvr_FFT(data, points, mode, window, result); }
    int32_t ReScaleSampleData(float *source, float *destination, int32_t count, float oldOffsetPct, float newOffsetPct, float oldVoltsPerDiv, float newVoltsPerDiv) override { note("ReScaleSampleData"); return KorvaneX7Drvr_ReScaleSampleData(source, destination, count, oldOffsetPct, newOffsetPct, oldVoltsPerDiv, newVoltsPerDiv); }
};
