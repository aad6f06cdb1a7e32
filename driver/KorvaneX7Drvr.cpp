// Minimal driver: answers every operation; the simulated stack replaces these bodies.
#define KORVANEX7DRVR_BUILD
#include "KorvaneX7Drvr.h"

#include <cstring>

extern "C" {
int32_t KorvaneX7Drvr_OpenDrvr(void) { return 1; }
int32_t KorvaneX7Drvr_CloseDrvr(int32_t) { return 0; }
int32_t KorvaneX7Drvr_DrvrIssue(uint16_t *b)
{
    const char *t = "Simulated stack";
    for (int i = 0; i < 50; ++i)
        b[i] = i < int(std::strlen(t)) ? uint16_t(t[i]) : uint16_t(' ');
    return 0;
}
int32_t KorvaneX7Drvr_GetSampleDepth(void) { return 3000; }
int32_t KorvaneX7Drvr_SetDemoMode(int32_t) { return 0; }
int32_t KorvaneX7Drvr_Enumerate(int32_t *, int32_t *) { return 0; }
int32_t KorvaneX7Drvr_GetProductName(int32_t, char *b, int32_t *l) { b[0] = 0; *l = 0; return 0; }
int32_t KorvaneX7Drvr_GetSerialNumber(int32_t, char *b, int32_t *l) { b[0] = 0; *l = 0; return 0; }
int32_t KorvaneX7Drvr_GetHWRev(int32_t, int32_t *v) { *v = 0; return 0; }
int32_t KorvaneX7Drvr_GetPortNumber(int32_t, int32_t *v) { *v = 0; return 0; }
int32_t KorvaneX7Drvr_GetControllerRev(int32_t, int32_t *v) { *v = 0; return 0; }
int32_t KorvaneX7Drvr_OpenAndReset(int32_t) { return 0; }
int32_t KorvaneX7Drvr_Close(int32_t) { return 0; }
int32_t KorvaneX7Drvr_PortOpen(int32_t) { return 0; }
int32_t KorvaneX7Drvr_InitScope(int32_t, int32_t) { return 0; }
int32_t KorvaneX7Drvr_SetTrigMaster(int32_t, int32_t) { return 0; }
int32_t KorvaneX7Drvr_SetDetectLine(int32_t, int32_t, int32_t) { return 0; }
int32_t KorvaneX7Drvr_GetDetectLine(int32_t) { return 0; }
int32_t KorvaneX7Drvr_SetLEDMode(int32_t, int32_t) { return 0; }
int32_t KorvaneX7Drvr_SetCalSource(int32_t, int32_t) { return 0; }
int32_t KorvaneX7Drvr_GetRISBand(int32_t, int32_t *a, int32_t *b) { *a = *b = 0; return 0; }
int32_t KorvaneX7Drvr_GetTriggerDACOffset(int32_t, int32_t *v) { *v = 0; return 0; }
int32_t KorvaneX7Drvr_GetRawChannelOffset(int32_t, float *v) { *v = 0; return 0; }
int32_t KorvaneX7Drvr_GetOffsetDACScale(int32_t, float *v) { *v = 0; return 0; }
int32_t KorvaneX7Drvr_SetUpFrontEnd(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t KorvaneX7Drvr_SetOffset(int32_t, float) { return 0; }
int32_t KorvaneX7Drvr_SetTrigType(int32_t, int32_t) { return 0; }
int32_t KorvaneX7Drvr_SetNormTrig(int32_t, int32_t) { return 0; }
int32_t KorvaneX7Drvr_SetTrigThresh(int32_t, float) { return 0; }
int32_t KorvaneX7Drvr_SetPreTrigDepth(int32_t, float) { return 0; }
int32_t KorvaneX7Drvr_SetTriggerDelay(int32_t, float) { return 0; }
int32_t KorvaneX7Drvr_SetBaseAdcClk(int32_t, int32_t) { return 0; }
int32_t KorvaneX7Drvr_SetDecimationRatio(int32_t, int32_t) { return 0; }
int32_t KorvaneX7Drvr_SetRISMode(int32_t, int32_t) { return 0; }
float KorvaneX7Drvr_GetSamplePeriod(int32_t, float p) { return p; }
int32_t KorvaneX7Drvr_AcquisitionStart(int32_t) { return 0; }
int32_t KorvaneX7Drvr_AcquisitionEnd(int32_t) { return 0; }
int32_t KorvaneX7Drvr_GetAcquistionState(int32_t) { return 0; }
int32_t KorvaneX7Drvr_GetTriggeredStatus(int32_t) { return 0; }
int32_t KorvaneX7Drvr_GetSamplesSinceTrigger(int32_t) { return 0; }
int32_t KorvaneX7Drvr_GetBufferBlocksMultiChan(int32_t, int32_t, float *, int32_t) { return 0; }
int32_t KorvaneX7Drvr_GetBufferIncremental(int32_t, float *, int32_t, int32_t) { return 0; }
int32_t KorvaneX7Drvr_GetBufferRIS(int32_t, float *, int32_t, float *p, int32_t *, int32_t *s) { *p = 0; *s = -1; return 0; }
int32_t KorvaneX7Drvr_MakeSampleData(double *b, int32_t n, double off, int32_t, int32_t)
{
    for (int i = 0; i < n; ++i)
        b[i] = off;
    return 0;
}
int32_t KorvaneX7Drvr_FFT(float *, int32_t, double, int32_t, int32_t *) { return 0; }
int32_t KorvaneX7Drvr_ReScaleSampleData(float *s, float *d, int32_t n, float, float, float, float)
{
    std::memmove(d, s, sizeof(float) * size_t(n > 0 ? n : 0));
    return 0;
}
}
