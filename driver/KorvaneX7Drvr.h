/*
 * KorvaneX7Drvr: the instrument driver library of the KorvaneX7 module stack.
 *
 * On Linux this library is a simulator: it models one to four single-channel
 * modules (front end, ADC, trigger, timebase, acquisition in real time) as
 * configured by the KORVANEX7_SIM environment variable. The program binds it
 * by name at run time (libKorvaneX7Drvr.so, exports KorvaneX7Drvr_<Operation>).
 *
 * Conventions: flags are 32-bit, -1 true and 0 false; a channel argument is the
 * module number 1..4 in enumeration order; the caller owns every buffer and the
 * library fills it in place during the call. All calls come from one thread.
 */
#ifndef KORVANEX7DRVR_H
#define KORVANEX7DRVR_H

#include <stdint.h>

#if defined(KORVANEX7DRVR_BUILD)
#define KX7_API __attribute__((visibility("default")))
#else
#define KX7_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Connection */
KX7_API int32_t KorvaneX7Drvr_OpenDrvr(void);
KX7_API int32_t KorvaneX7Drvr_CloseDrvr(int32_t handle);
/* Writes the issue text as UTF-16 code units into a 100-byte buffer (50 units), blank padded. */
KX7_API int32_t KorvaneX7Drvr_DrvrIssue(uint16_t *buffer100);
KX7_API int32_t KorvaneX7Drvr_GetSampleDepth(void);
KX7_API int32_t KorvaneX7Drvr_SetDemoMode(int32_t mode);

/* Enumeration and identity. Name buffers hold 101 bytes; *length receives the text length. */
KX7_API int32_t KorvaneX7Drvr_Enumerate(int32_t *port, int32_t *channel);
KX7_API int32_t KorvaneX7Drvr_GetProductName(int32_t ch, char *buffer101, int32_t *length);
KX7_API int32_t KorvaneX7Drvr_GetSerialNumber(int32_t ch, char *buffer101, int32_t *length);
KX7_API int32_t KorvaneX7Drvr_GetHWRev(int32_t ch, int32_t *rev);
KX7_API int32_t KorvaneX7Drvr_GetPortNumber(int32_t ch, int32_t *port);
KX7_API int32_t KorvaneX7Drvr_GetControllerRev(int32_t ch, int32_t *rev);

/* Module control */
KX7_API int32_t KorvaneX7Drvr_OpenAndReset(int32_t ch);
KX7_API int32_t KorvaneX7Drvr_Close(int32_t ch);
KX7_API int32_t KorvaneX7Drvr_PortOpen(int32_t ch);
KX7_API int32_t KorvaneX7Drvr_InitScope(int32_t ch, int32_t master);
KX7_API int32_t KorvaneX7Drvr_SetTrigMaster(int32_t ch, int32_t master);
KX7_API int32_t KorvaneX7Drvr_SetDetectLine(int32_t ch, int32_t drive, int32_t level);
KX7_API int32_t KorvaneX7Drvr_GetDetectLine(int32_t ch);
KX7_API int32_t KorvaneX7Drvr_SetLEDMode(int32_t ch, int32_t mode);
KX7_API int32_t KorvaneX7Drvr_SetCalSource(int32_t ch, int32_t on);

/* Calibration values */
KX7_API int32_t KorvaneX7Drvr_GetRISBand(int32_t ch, int32_t *bandA, int32_t *bandB);
KX7_API int32_t KorvaneX7Drvr_GetTriggerDACOffset(int32_t ch, int32_t *value);
KX7_API int32_t KorvaneX7Drvr_GetRawChannelOffset(int32_t ch, float *value);
KX7_API int32_t KorvaneX7Drvr_GetOffsetDACScale(int32_t ch, float *value);

/* Front end and trigger */
KX7_API int32_t KorvaneX7Drvr_SetUpFrontEnd(int32_t ch, int32_t range, int32_t dc, int32_t ground, int32_t reserved);
KX7_API int32_t KorvaneX7Drvr_SetOffset(int32_t ch, float percent);
KX7_API int32_t KorvaneX7Drvr_SetTrigType(int32_t ch, int32_t type);
KX7_API int32_t KorvaneX7Drvr_SetNormTrig(int32_t ch, int32_t norm);
KX7_API int32_t KorvaneX7Drvr_SetTrigThresh(int32_t ch, float percent);
KX7_API int32_t KorvaneX7Drvr_SetPreTrigDepth(int32_t ch, float fraction);
KX7_API int32_t KorvaneX7Drvr_SetTriggerDelay(int32_t ch, float seconds);

/* Timebase */
KX7_API int32_t KorvaneX7Drvr_SetBaseAdcClk(int32_t ch, int32_t clock);
KX7_API int32_t KorvaneX7Drvr_SetDecimationRatio(int32_t ch, int32_t ratio);
KX7_API int32_t KorvaneX7Drvr_SetRISMode(int32_t ch, int32_t ris);
KX7_API float KorvaneX7Drvr_GetSamplePeriod(int32_t current, float periodAtStop);

/* Acquisition */
KX7_API int32_t KorvaneX7Drvr_AcquisitionStart(int32_t ch);
KX7_API int32_t KorvaneX7Drvr_AcquisitionEnd(int32_t ch);
KX7_API int32_t KorvaneX7Drvr_GetAcquistionState(int32_t ch);
KX7_API int32_t KorvaneX7Drvr_GetTriggeredStatus(int32_t ch);
KX7_API int32_t KorvaneX7Drvr_GetSamplesSinceTrigger(int32_t ch);

/* Data */
KX7_API int32_t KorvaneX7Drvr_GetBufferBlocksMultiChan(int32_t firstCh, int32_t lastCh, float *blocks, int32_t mode);
KX7_API int32_t KorvaneX7Drvr_GetBufferIncremental(int32_t ch, float *buffer, int32_t count, int32_t first);
KX7_API int32_t KorvaneX7Drvr_GetBufferRIS(int32_t ch, float *buffer, int32_t count, float *position,
                                           int32_t *tag, int32_t *skip);
KX7_API int32_t KorvaneX7Drvr_MakeSampleData(double *buffer, int32_t count, double offset, int32_t index,
                                             int32_t phase);

/* Processing */
KX7_API int32_t KorvaneX7Drvr_FFT(float *data, int32_t points, double mode, int32_t window, int32_t *result);
KX7_API int32_t KorvaneX7Drvr_ReScaleSampleData(float *source, float *destination, int32_t count,
                                                float oldOffsetPct, float newOffsetPct,
                                                float oldVoltsPerDiv, float newVoltsPerDiv);

#ifdef __cplusplus
}
#endif

#endif
