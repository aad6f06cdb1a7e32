/*
 * KorvaneX7Drvr: the instrument driver library of the KorvaneX7 module stack.
 *
 * On Linux this library is a simulator: it models one to four single-channel
 * modules (front end, ADC, trigger, timebase, acquisition in real time) as
 * configured by the KORVANEX7_SIM environment variable. The program binds it
 * by name at run time (libKorvaneX7Drvr.so, exports KorvaneX7Drvr_<Operation>).
 *
 * Conventions: flags are 32-bit, -1 true and 0 false; a channel argument is the
 * interface number 1..4 in enumeration order; the caller owns every buffer and the
 * library fills it in place during the call, never past the sizes given below.
 * All calls come from one thread; the library keeps no thread of its own.
 * A channel without a module, or with one that is not open, is ignored harmlessly:
 * settings are dropped, queries answer 0 and sample buffers read as 0 counts.
 *
 * Configuration: KORVANEX7_SIM is read at OpenDrvr (or at the first call made
 * before it); every OpenDrvr reads it afresh and starts a new, closed stack.
 * Keys (separated by ';'): modules=N, names=a,b,.., serials=.., ports=..,
 * open_fail=i,.., detached=1, outside=i,.., stuck=i,.., signalI=kind,Hz,Vpk,Vdc
 * (kind sine, square, triangle, noise or dc), seed=N. Module numbers in these keys
 * are the modules as configured, which are the interfaces unless a forced
 * port moves one at Enumerate. An unknown key or a malformed value gives one
 * line on standard error naming the key, and that key keeps its default.
 *
 * Trace: KORVANEX7_SIM_TRACE=<file> appends one flushed line per call, in call
 * order: Operation(arg,...) with whole numbers in decimal, floating point in %g,
 * buffers and by-reference arguments as *; the operations whose result callers
 * rely on (OpenDrvr, GetSampleDepth, Enumerate, OpenAndReset, PortOpen,
 * GetDetectLine, GetSamplePeriod, GetAcquistionState, GetTriggeredStatus,
 * GetSamplesSinceTrigger) add " = " and the result.
 *
 * Physics: counts = input volts x 127 / (10 x volts/div) + offset% x 1.27,
 * rounded (halves up) and clipped to the ADC's -128..127. Ranges 0..2 are 0.03,
 * 0.3 and 3 V/div at the module input. AC coupling removes the input's mean,
 * ground coupling reads 0 V; the probe-compensation output replaces the input
 * with a 1 kHz square wave from 0 V to 0.5 V. The stack shares one sample clock:
 * period = decimation / (clock x 1 MHz), divided by 20 in repetitive sampling
 * (clock 50: 20 ns a sample, 1 ns effective in repetitive sampling).
 * Every input is a function of absolute time, so all modules sample the same
 * instants and a trigger on the trigger master's signal places every module's
 * record alike.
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

/* Connection. OpenDrvr returns the handle 1. */
KX7_API int32_t KorvaneX7Drvr_OpenDrvr(void);
KX7_API int32_t KorvaneX7Drvr_CloseDrvr(int32_t handle);
/* Writes the issue text as UTF-16 code units into a 100-byte buffer (50 units), blank padded. */
KX7_API int32_t KorvaneX7Drvr_DrvrIssue(uint16_t *buffer100);
/* 3000: a record is samples 0..3000 (the value at index 3000 is a real sample too). */
KX7_API int32_t KorvaneX7Drvr_GetSampleDepth(void);
/* Non-zero: demonstration mode. Block, incremental and RIS reads then give the
 * demonstration records of MakeSampleData (with the offset and phase last asked
 * for per index), captures are always complete, GetDetectLine reads 0 on every
 * channel but the stack master, and the timebase settings apply without modules. */
KX7_API int32_t KorvaneX7Drvr_SetDemoMode(int32_t mode);

/* Enumeration and identity. Name buffers hold 101 bytes; *length receives the text length
 * (at most 100, the text NUL-terminated). Enumerate returns the number of modules found;
 * with *port > 0 and *channel 1..4 the module on that port is put at that interface
 * (the module there takes its place); other values are left alone, and both are
 * returned unchanged. An empty interface has an empty name. */
KX7_API int32_t KorvaneX7Drvr_Enumerate(int32_t *port, int32_t *channel);
KX7_API int32_t KorvaneX7Drvr_GetProductName(int32_t ch, char *buffer101, int32_t *length);
KX7_API int32_t KorvaneX7Drvr_GetSerialNumber(int32_t ch, char *buffer101, int32_t *length);
KX7_API int32_t KorvaneX7Drvr_GetHWRev(int32_t ch, int32_t *rev);
KX7_API int32_t KorvaneX7Drvr_GetPortNumber(int32_t ch, int32_t *port);
KX7_API int32_t KorvaneX7Drvr_GetControllerRev(int32_t ch, int32_t *rev);

/* Module control. OpenAndReset returns -1 when the module opened (its settings back to
 * their defaults), 0 otherwise; in demonstration mode -1 for every channel 1..4, the
 * channels being simulated. PortOpen -1 while open. InitScope(ch, -1) makes the
 * module the stack master, whose GetAcquistionState, GetTriggeredStatus and
 * GetSamplesSinceTrigger answer for the whole stack's capture. SetTrigMaster(ch, -1)
 * makes its signal the trigger source of the stack; the other modules' starts then
 * wait for its start, so all begin together.
 * Detect line: one open-collector line per stack, pulled up (reads 1) unless a module
 * drives it low: SetDetectLine(ch, -1, 0) drives it low, (0, 1) releases it. A module
 * set "outside" sees only its own line; "detached" holds the stack's line low. */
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

/* Front end and trigger. SetUpFrontEnd(ch, range 0..2, DC flag, ground flag, 0);
 * SetOffset in percent of half scale; SetTrigType 0 less than, 1 greater than,
 * 2 falling edge, 3 rising edge; SetTrigThresh in percent of 126 counts;
 * SetNormTrig -1 waits for the trigger, 0 runs free; SetPreTrigDepth 0..1 places
 * the trigger at round(fraction x (SampleDepth - 1)) in the record;
 * SetTriggerDelay moves the record that many seconds (whole samples) after the
 * trigger. The trigger is the first sample of the trigger master's signal (without a
 * trigger master, the signal of the module whose start began the capture), after the
 * pretrigger part has been taken, on the condition's side of the level whose
 * predecessor was on the other side; an edge further needs the signal to have been
 * 2 counts beyond the level on the other side first. A level the signal never
 * crosses never triggers.
 * When settings apply, as in the modules: the front end (SetUpFrontEnd, SetOffset,
 * SetCalSource), the trigger level and condition (SetTrigThresh, SetTrigType) and the
 * trigger source (SetTrigMaster) act at once, on every sample taken from the call on,
 * also in a capture under way: a capture waiting for its trigger triggers on the
 * level and condition in force now, searching on from where it was (the samples
 * already passed were compared with the settings of their time), and its record
 * shows every sample as it was digitised, so the sample the trigger found is the
 * sample the record shows and a record once taken never changes. A change of the
 * level, the condition, the source or the source's front end starts the comparator
 * afresh: a trigger is always a crossing of the signal through the level, never a
 * jump of a setting. The pretrigger depth, the trigger delay and the norm flag
 * (SetPreTrigDepth, SetTriggerDelay, SetNormTrig) are latched by AcquisitionStart
 * and apply from the next start. A timebase change ends the captures in progress
 * (see Acquisition). */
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
/* Seconds per sample of the current setting when current is non-zero, else periodAtStop. */
KX7_API float KorvaneX7Drvr_GetSamplePeriod(int32_t current, float periodAtStop);

/* Acquisition, in real time on a monotonic clock. AcquisitionStart begins a capture
 * (state non-zero at once); a module started again leaves the capture it was taking
 * for the new one. A capture completes once the pretrigger part and the rest of
 * the record have been taken at the current period; waiting for a trigger it may
 * never complete. AcquisitionEnd on a capture still waiting for its trigger completes
 * it at once as a free run holding the newest record; on any other capture it does
 * nothing. A change of the clock, the decimation or the RIS mode completes every
 * capture in progress at once, its record as it stood.
 * GetAcquistionState: 0 idle or complete, 1 waiting (pretrigger part or trigger),
 * 2 taking the rest of the record. GetTriggeredStatus: -1 once the trigger (or, in a
 * free run, the trigger position) has passed. GetSamplesSinceTrigger: samples of the
 * record taken so far, counted from the record start, 0..SampleDepth; 0 while waiting. */
KX7_API int32_t KorvaneX7Drvr_AcquisitionStart(int32_t ch);
KX7_API int32_t KorvaneX7Drvr_AcquisitionEnd(int32_t ch);
KX7_API int32_t KorvaneX7Drvr_GetAcquistionState(int32_t ch);
KX7_API int32_t KorvaneX7Drvr_GetTriggeredStatus(int32_t ch);
KX7_API int32_t KorvaneX7Drvr_GetSamplesSinceTrigger(int32_t ch);

/* Data. GetBufferBlocksMultiChan(first, last, blocks, mode): module c's record,
 * samples 0..SampleDepth, at blocks[(c - first) x 3072 + i]; the rest of each block is
 * left alone; mode is not used (the program passes 6). GetBufferIncremental(ch, buf,
 * count, first): record samples first..first+count-1 written at those same indexes of
 * buf, never past index SampleDepth. GetBufferRIS(ch, buf, count, position, tag, skip)
 * in repetitive sampling: count (at most 150) samples of the record grid at positions
 * *position + 20 i, *position in [0, 20) being the clock phase of this shot against the
 * trigger, so that shots laid on the grid build the signal at 20 times the clock rate;
 * *tag a serial number of the capture; *skip -1 when the shot is not to be used (no
 * trigger, or not in repetitive sampling), else 0. A record still waiting for its
 * trigger reads as the newest samples taken. MakeSampleData(buf, count, offset, index,
 * phase): demonstration record index 0..3 in counts, offset added, moving with phase. */
KX7_API int32_t KorvaneX7Drvr_GetBufferBlocksMultiChan(int32_t firstCh, int32_t lastCh, float *blocks, int32_t mode);
KX7_API int32_t KorvaneX7Drvr_GetBufferIncremental(int32_t ch, float *buffer, int32_t count, int32_t first);
KX7_API int32_t KorvaneX7Drvr_GetBufferRIS(int32_t ch, float *buffer, int32_t count, float *position,
                                           int32_t *tag, int32_t *skip);
KX7_API int32_t KorvaneX7Drvr_MakeSampleData(double *buffer, int32_t count, double offset, int32_t index,
                                             int32_t phase);

/* Processing. FFT(data, points, mode, window, result): points (even; the program uses 2048)
 * real values are windowed (0 Rectangular, 1 Hanning, 2 Hamming, 3 Triangular, 4 Welch,
 * periodic forms; other values Rectangular) and transformed; bins 0..points/2 replace
 * data[0..points/2], the rest is left alone. Each bin is the single-sided peak amplitude
 * of the sine at that frequency (a whole-bin sine of amplitude A reads A, the dc part
 * reads itself), corrected for the window's coherent gain; mode 0 gives it linear,
 * any other mode 20 log10 of it (dB re 1, so 0.5 reads -6.02 dB; silence reads -400).
 * *result 0, or -1 for an unusable point count.
 * ReScaleSampleData: destination[i] = clip((source[i] - oldOffset% x 1.27) x
 * oldVoltsPerDiv / newVoltsPerDiv + newOffset% x 1.27) for i < count only, in place
 * allowed; without a positive volts/div on both sides the record is copied as it is. */
KX7_API int32_t KorvaneX7Drvr_FFT(float *data, int32_t points, double mode, int32_t window, int32_t *result);
KX7_API int32_t KorvaneX7Drvr_ReScaleSampleData(float *source, float *destination, int32_t count,
                                                float oldOffsetPct, float newOffsetPct,
                                                float oldVoltsPerDiv, float newVoltsPerDiv);

#ifdef __cplusplus
}
#endif

#endif
