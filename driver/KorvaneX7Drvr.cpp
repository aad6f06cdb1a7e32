// The exported operations: argument checks, the call trace and the simulated stack.
#include "KorvaneX7Drvr.h"
#include "SimProcessing.h"
#include "SimStack.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

using kx7sim::kMaxModules;
using kx7sim::kSampleDepth;

namespace {

// One stack for the whole process, shared by the exported operations and used without a lock.
kx7sim::Stack g_stack;
// Never cleared once set, so Ready configures at most once; after that only OpenDrvr does so
// again.
bool g_ready = false;
std::FILE *g_trace = nullptr;
// The path last asked for, kept even when opening it failed, so the same bad path is neither
// retried nor reported again.
std::string g_tracePath;

void Configure()
{
    g_ready = true;
    const char *path = std::getenv("KORVANEX7_SIM_TRACE");
    const std::string wanted = path ? path : "";
    // An unchanged path keeps the open file, so a repeated OpenDrvr goes on in the same trace. An
    // unset variable and an empty one both close the trace.
    if (wanted != g_tracePath) {
        if (g_trace)
            std::fclose(g_trace);
        g_trace = nullptr;
        g_tracePath = wanted;
        if (!wanted.empty()) {
            g_trace = std::fopen(wanted.c_str(), "a");
            if (!g_trace)
                std::fprintf(stderr, "KORVANEX7_SIM_TRACE: cannot open \"%s\" for appending; no trace\n",
                             wanted.c_str());
        }
    }
    // The environment is read anew each time, so a host can change the simulated setup between two
    // OpenDrvr calls.
    g_stack.Reset(kx7sim::ParseConfig(std::getenv("KORVANEX7_SIM")));
}

// Lets a host call an operation before OpenDrvr: the first call configures the stack, later ones
// cost a single test.
inline void Ready()
{
    if (!g_ready)
        Configure();
}

// One line per call, written and flushed at once so a reader sees it while the program runs.
// Numbers are written as in the "C" locale whatever locale the host program has set: with
// a decimal comma an argument such as 1,5e-07 would read as two.
void Trace(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char *format, ...)
{
    if (!g_trace)
        return;
    // Created on the first traced call and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // uselocale changes the calling thread only, so the host's other threads keep their number
    // format. If the locale could not be created, previous stays null and the restore below is
    // skipped.
    const locale_t previous = c ? uselocale(c) : locale_t(nullptr);
    va_list args;
    va_start(args, format);
    std::vfprintf(g_trace, format, args);
    va_end(args);
    if (previous)
        uselocale(previous);
    std::fputc('\n', g_trace);
    std::fflush(g_trace);
}

// The stack shares one clock. In demonstration mode there are no modules to open, yet the
// program's timebase still has to hold so that the periods it reads back match its rows.
bool TimebaseTarget(int ch) { return g_stack.OpenAt(ch) || (g_stack.demo && ch >= 1 && ch <= kMaxModules); }

// The buffer must hold 101 bytes: up to 100 characters and the terminator. A text of 150
// characters is cut to its first 100 and reports a length of 100, since the terminator is not
// counted. Either pointer may be null, and the other is still filled.
void CopyText(const std::string &text, char *buffer101, int32_t *length)
{
    const size_t n = std::min<size_t>(text.size(), 100);
    if (buffer101) {
        std::memcpy(buffer101, text.data(), n);
        buffer101[n] = 0;
    }
    if (length)
        *length = int32_t(n);
}

} // namespace

extern "C" {

int32_t KorvaneX7Drvr_OpenDrvr(void)
{
    // Calls Configure directly instead of Ready, so every open resets the stack, even when an
    // earlier call has already configured it.
    Configure();
    Trace("OpenDrvr() = 1");
    return 1;
}

int32_t KorvaneX7Drvr_CloseDrvr(int32_t handle)
{
    Ready();
    // Closes the modules but leaves the configuration and the trace file in place, so later calls
    // still work and are still traced. The handle is only written to the trace.
    for (int i = 1; i <= kMaxModules; ++i)
        g_stack.Close(i);
    Trace("CloseDrvr(%d)", handle);
    return 0;
}

int32_t KorvaneX7Drvr_DrvrIssue(uint16_t *buffer100)
{
    Ready();
    static const char text[] = "KorvaneX7Drvr 2.0 simulated stack";
    if (buffer100) {
        // Fills 50 elements with one character each and pads with spaces. No terminator is
        // written, so the caller must go by the fixed length: 33 characters of text, then 17
        // spaces.
        for (size_t i = 0; i < 50; ++i)
            buffer100[i] = i < sizeof(text) - 1 ? uint16_t(text[i]) : uint16_t(' ');
    }
    Trace("DrvrIssue(*)");
    return 0;
}

int32_t KorvaneX7Drvr_GetSampleDepth(void)
{
    Ready();
    Trace("GetSampleDepth() = %d", kSampleDepth);
    return kSampleDepth;
}

int32_t KorvaneX7Drvr_SetDemoMode(int32_t mode)
{
    Ready();
    // Demonstration mode lets InitScope and the timebase setters accept a channel in range that
    // has no open module.
    g_stack.demo = mode != 0;
    Trace("SetDemoMode(%d)", mode);
    return 0;
}

int32_t KorvaneX7Drvr_Enumerate(int32_t *port, int32_t *channel)
{
    Ready();
    // The forced port and channel the program passes in are what tests look for.
    const int32_t inPort = port ? *port : 0;
    // Both inputs are saved before Enumerate receives the same pointers, so the trace shows what
    // the caller passed in and not what came back.
    const int32_t inChannel = channel ? *channel : 0;
    const int found = g_stack.Enumerate(port, channel);
    Trace("Enumerate(%d,%d) = %d", inPort, inChannel, found);
    return found;
}

int32_t KorvaneX7Drvr_GetProductName(int32_t ch, char *buffer101, int32_t *length)
{
    Ready();
    const kx7sim::Module *m = g_stack.At(ch);
    // Without a module the caller gets an empty string and length 0; the return value is 0 in both
    // cases and does not tell them apart.
    CopyText(m ? m->cfg.name : std::string(), buffer101, length);
    Trace("GetProductName(%d,*,*)", ch);
    return 0;
}

int32_t KorvaneX7Drvr_GetSerialNumber(int32_t ch, char *buffer101, int32_t *length)
{
    Ready();
    const kx7sim::Module *m = g_stack.At(ch);
    CopyText(m ? m->cfg.serial : std::string(), buffer101, length);
    Trace("GetSerialNumber(%d,*,*)", ch);
    return 0;
}

int32_t KorvaneX7Drvr_GetHWRev(int32_t ch, int32_t *rev)
{
    Ready();
    // 0 stands for no module here, as the return value is always 0.
    if (rev)
        *rev = g_stack.At(ch) ? 3 : 0;
    Trace("GetHWRev(%d,*)", ch);
    return 0;
}

int32_t KorvaneX7Drvr_GetPortNumber(int32_t ch, int32_t *port)
{
    Ready();
    const kx7sim::Module *m = g_stack.At(ch);
    if (port)
        *port = m ? m->cfg.port : 0;
    Trace("GetPortNumber(%d,*)", ch);
    return 0;
}

int32_t KorvaneX7Drvr_GetControllerRev(int32_t ch, int32_t *rev)
{
    Ready();
    if (rev)
        *rev = g_stack.At(ch) ? 2 : 0;
    Trace("GetControllerRev(%d,*)", ch);
    return 0;
}

int32_t KorvaneX7Drvr_OpenAndReset(int32_t ch)
{
    Ready();
    const int32_t r = g_stack.OpenAndReset(ch);
    Trace("OpenAndReset(%d) = %d", ch, r);
    return r;
}

int32_t KorvaneX7Drvr_Close(int32_t ch)
{
    Ready();
    g_stack.Close(ch);
    Trace("Close(%d)", ch);
    return 0;
}

int32_t KorvaneX7Drvr_PortOpen(int32_t ch)
{
    Ready();
    // Open is reported as -1, not 1, so callers should compare with 0.
    const int32_t r = g_stack.OpenAt(ch) ? -1 : 0;
    Trace("PortOpen(%d) = %d", ch, r);
    return r;
}

int32_t KorvaneX7Drvr_InitScope(int32_t ch, int32_t master)
{
    Ready();
    // The range test matters for demonstration mode, where no module lookup vouches for the
    // channel. A refused call is still traced and still returns 0.
    if (ch >= 1 && ch <= kMaxModules && (g_stack.OpenAt(ch) || g_stack.demo))
        g_stack.SetStackMaster(ch, master != 0);
    Trace("InitScope(%d,%d)", ch, master);
    return 0;
}

int32_t KorvaneX7Drvr_SetTrigMaster(int32_t ch, int32_t master)
{
    Ready();
    g_stack.SetTrigMaster(ch, master != 0);
    Trace("SetTrigMaster(%d,%d)", ch, master);
    return 0;
}

int32_t KorvaneX7Drvr_SetDetectLine(int32_t ch, int32_t drive, int32_t level)
{
    Ready();
    // For a channel without an open module the setting is dropped silently, and the trace line
    // still records the attempt. The other setters that look up a module this way behave alike.
    if (kx7sim::Module *m = g_stack.OpenAt(ch)) {
        m->detectDrive = drive != 0;
        // Any nonzero level is stored as 1.
        m->detectLevel = level != 0 ? 1 : 0;
    }
    Trace("SetDetectLine(%d,%d,%d)", ch, drive, level);
    return 0;
}

int32_t KorvaneX7Drvr_GetDetectLine(int32_t ch)
{
    Ready();
    const int32_t r = g_stack.DetectLine(ch);
    Trace("GetDetectLine(%d) = %d", ch, r);
    return r;
}

int32_t KorvaneX7Drvr_SetLEDMode(int32_t ch, int32_t mode)
{
    Ready();
    // A mode outside 1 to 3 leaves the present one in place.
    if (kx7sim::Module *m = g_stack.OpenAt(ch); m && mode >= 1 && mode <= 3)
        m->led = mode;
    Trace("SetLEDMode(%d,%d)", ch, mode);
    return 0;
}

int32_t KorvaneX7Drvr_SetCalSource(int32_t ch, int32_t on)
{
    Ready();
    if (kx7sim::Module *m = g_stack.OpenAt(ch)) {
        // Takes the current settings, changes one field and hands the whole set back through
        // SetFrontEnd. SetUpFrontEnd and SetOffset do the same, so each leaves alone the fields it
        // does not set.
        kx7sim::FrontEnd fe = m->fe.Now();
        fe.cal = on != 0;
        g_stack.SetFrontEnd(*m, fe);
    }
    Trace("SetCalSource(%d,%d)", ch, on);
    return 0;
}

int32_t KorvaneX7Drvr_GetRISBand(int32_t ch, int32_t *bandA, int32_t *bandB)
{
    Ready();
    const bool present = g_stack.At(ch) != nullptr;
    // The values depend on the channel, so a mix-up of channels shows: channel 1 gives 99 and 158,
    // channel 2 gives 102 and 156.
    if (bandA)
        *bandA = present ? 96 + 3 * ch : 0;
    if (bandB)
        *bandB = present ? 160 - 2 * ch : 0;
    Trace("GetRISBand(%d,*,*)", ch);
    return 0;
}

int32_t KorvaneX7Drvr_GetTriggerDACOffset(int32_t ch, int32_t *value)
{
    Ready();
    // Channel 1 gives 2045, channel 2 gives 2050.
    if (value)
        *value = g_stack.At(ch) ? 2040 + 5 * ch : 0;
    Trace("GetTriggerDACOffset(%d,*)", ch);
    return 0;
}

int32_t KorvaneX7Drvr_GetRawChannelOffset(int32_t ch, float *value)
{
    Ready();
    // Starts negative and rises by 0.4 per channel: about -0.7 for channel 1 and 0.1 for channel
    // 3.
    if (value)
        *value = g_stack.At(ch) ? 0.4f * float(ch) - 1.1f : 0.0f;
    Trace("GetRawChannelOffset(%d,*)", ch);
    return 0;
}

int32_t KorvaneX7Drvr_GetOffsetDACScale(int32_t ch, float *value)
{
    Ready();
    // A little above 1 for each channel: 1.0125 for channel 1, 1.05 for channel 4.
    if (value)
        *value = g_stack.At(ch) ? 1.0f + 0.0125f * float(ch) : 0.0f;
    Trace("GetOffsetDACScale(%d,*)", ch);
    return 0;
}

int32_t KorvaneX7Drvr_SetUpFrontEnd(int32_t ch, int32_t range, int32_t dc, int32_t ground, int32_t reserved)
{
    Ready();
    if (kx7sim::Module *m = g_stack.OpenAt(ch)) {
        kx7sim::FrontEnd fe = m->fe.Now();
        // An unknown range keeps the old one, but coupling and ground from the same call are still
        // applied.
        if (range >= 0 && range <= 2)
            fe.range = range;
        fe.dc = dc != 0;
        fe.ground = ground != 0;
        g_stack.SetFrontEnd(*m, fe);
    }
    Trace("SetUpFrontEnd(%d,%d,%d,%d,%d)", ch, range, dc, ground, reserved);
    return 0;
}

int32_t KorvaneX7Drvr_SetOffset(int32_t ch, float percent)
{
    Ready();
    // NaN and infinities are kept out of the stored settings; the size of a finite value is not
    // limited here.
    if (kx7sim::Module *m = g_stack.OpenAt(ch); m && std::isfinite(percent)) {
        kx7sim::FrontEnd fe = m->fe.Now();
        fe.offsetPct = percent;
        g_stack.SetFrontEnd(*m, fe);
    }
    Trace("SetOffset(%d,%g)", ch, double(percent));
    return 0;
}

int32_t KorvaneX7Drvr_SetTrigType(int32_t ch, int32_t type)
{
    Ready();
    if (kx7sim::Module *m = g_stack.OpenAt(ch); m && type >= 0 && type <= 3) {
        // Type and threshold share one comparator record, so SetTrigType and SetTrigThresh each
        // copy the current one and replace only their own field.
        kx7sim::Comparator c = m->trig.Now();
        c.type = type;
        g_stack.SetComparator(*m, c);
    }
    Trace("SetTrigType(%d,%d)", ch, type);
    return 0;
}

int32_t KorvaneX7Drvr_SetNormTrig(int32_t ch, int32_t norm)
{
    Ready();
    if (kx7sim::Module *m = g_stack.OpenAt(ch))
        m->norm = norm != 0;
    Trace("SetNormTrig(%d,%d)", ch, norm);
    return 0;
}

int32_t KorvaneX7Drvr_SetTrigThresh(int32_t ch, float percent)
{
    Ready();
    if (kx7sim::Module *m = g_stack.OpenAt(ch); m && std::isfinite(percent)) {
        kx7sim::Comparator c = m->trig.Now();
        c.threshPct = percent;
        g_stack.SetComparator(*m, c);
    }
    Trace("SetTrigThresh(%d,%g)", ch, double(percent));
    return 0;
}

int32_t KorvaneX7Drvr_SetPreTrigDepth(int32_t ch, float fraction)
{
    Ready();
    // Any finite fraction is stored as given, including one outside 0 to 1.
    if (kx7sim::Module *m = g_stack.OpenAt(ch); m && std::isfinite(fraction))
        m->pretrig = fraction;
    Trace("SetPreTrigDepth(%d,%g)", ch, double(fraction));
    return 0;
}

int32_t KorvaneX7Drvr_SetTriggerDelay(int32_t ch, float seconds)
{
    Ready();
    // A negative delay is stored as 0, while the trace shows the value that was passed: -0.5 is
    // traced as -0.5 and stored as 0.
    if (kx7sim::Module *m = g_stack.OpenAt(ch); m && std::isfinite(seconds))
        m->delaySec = seconds > 0 ? seconds : 0.0f;
    Trace("SetTriggerDelay(%d,%g)", ch, double(seconds));
    return 0;
}

int32_t KorvaneX7Drvr_SetBaseAdcClk(int32_t ch, int32_t clock)
{
    Ready();
    // The clock belongs to the whole stack, so setting it through one channel changes it for all.
    // Only a real change aborts captures; writing the same value again leaves running ones alone.
    // The abort comes first, while the old clock is still in force, so no capture carries on
    // across two timebases.
    if (TimebaseTarget(ch) && clock > 0 && clock != g_stack.clock) {
        g_stack.AbortCaptures();
        g_stack.clock = clock;
    }
    Trace("SetBaseAdcClk(%d,%d)", ch, clock);
    return 0;
}

int32_t KorvaneX7Drvr_SetDecimationRatio(int32_t ch, int32_t ratio)
{
    Ready();
    // Same rule as for the clock: a repeated ratio disturbs nothing, and one that is zero or
    // negative is ignored.
    if (TimebaseTarget(ch) && ratio > 0 && ratio != g_stack.decimation) {
        g_stack.AbortCaptures();
        g_stack.decimation = ratio;
    }
    Trace("SetDecimationRatio(%d,%d)", ch, ratio);
    return 0;
}

int32_t KorvaneX7Drvr_SetRISMode(int32_t ch, int32_t ris)
{
    Ready();
    // Compared as a truth value, so going from 1 to 2 is no change and aborts nothing.
    if (TimebaseTarget(ch) && (ris != 0) != g_stack.ris) {
        g_stack.AbortCaptures();
        g_stack.ris = ris != 0;
    }
    Trace("SetRISMode(%d,%d)", ch, ris);
    return 0;
}

float KorvaneX7Drvr_GetSamplePeriod(int32_t current, float periodAtStop)
{
    Ready();
    // A nonzero first argument asks for the period of the present timebase; with 0 the caller's
    // own periodAtStop comes straight back.
    const float r = current != 0 ? float(g_stack.CurrentPeriod()) : periodAtStop;
    Trace("GetSamplePeriod(%d,%g) = %g", current, double(periodAtStop), double(r));
    return r;
}

int32_t KorvaneX7Drvr_AcquisitionStart(int32_t ch)
{
    Ready();
    g_stack.Start(ch);
    Trace("AcquisitionStart(%d)", ch);
    return 0;
}

int32_t KorvaneX7Drvr_AcquisitionEnd(int32_t ch)
{
    Ready();
    g_stack.End(ch);
    Trace("AcquisitionEnd(%d)", ch);
    return 0;
}

int32_t KorvaneX7Drvr_GetAcquistionState(int32_t ch)
{
    Ready();
    const int32_t r = g_stack.State(ch);
    Trace("GetAcquistionState(%d) = %d", ch, r);
    return r;
}

int32_t KorvaneX7Drvr_GetTriggeredStatus(int32_t ch)
{
    Ready();
    const int32_t r = g_stack.Triggered(ch);
    Trace("GetTriggeredStatus(%d) = %d", ch, r);
    return r;
}

int32_t KorvaneX7Drvr_GetSamplesSinceTrigger(int32_t ch)
{
    Ready();
    const int32_t r = g_stack.SamplesSinceTrigger(ch);
    Trace("GetSamplesSinceTrigger(%d) = %d", ch, r);
    return r;
}

int32_t KorvaneX7Drvr_GetBufferBlocksMultiChan(int32_t firstCh, int32_t lastCh, float *blocks, int32_t mode)
{
    Ready();
    // A bad channel range or a null pointer leaves the caller's buffer untouched, although the
    // result is still 0.
    if (blocks && firstCh >= 1 && lastCh <= kMaxModules && firstCh <= lastCh) {
        // Blocks are placed relative to firstCh: for channels 2 to 4, channel 3 starts one
        // kBlockStride into the buffer. The caller's memory must therefore reach to the last
        // requested channel's block. The mode is only traced.
        for (int c = firstCh; c <= lastCh; ++c)
            g_stack.ReadBlock(c, blocks + size_t(c - firstCh) * kx7sim::kBlockStride, kSampleDepth + 1);
    }
    Trace("GetBufferBlocksMultiChan(%d,%d,*,%d)", firstCh, lastCh, mode);
    return 0;
}

int32_t KorvaneX7Drvr_GetBufferIncremental(int32_t ch, float *buffer, int32_t count, int32_t first)
{
    Ready();
    // Only the pointer is checked here; count and first go on to ReadIncremental as they came.
    if (buffer)
        g_stack.ReadIncremental(ch, buffer, count, first);
    Trace("GetBufferIncremental(%d,*,%d,%d)", ch, count, first);
    return 0;
}

int32_t KorvaneX7Drvr_GetBufferRIS(int32_t ch, float *buffer, int32_t count, float *position, int32_t *tag,
                                   int32_t *skip)
{
    Ready();
    // With a null buffer nothing is read, so position, tag and skip are not written either.
    if (buffer)
        g_stack.ReadRis(ch, buffer, count, position, tag, skip);
    Trace("GetBufferRIS(%d,*,%d,*,*,*)", ch, count);
    return 0;
}

int32_t KorvaneX7Drvr_MakeSampleData(double *buffer, int32_t count, double offset, int32_t index, int32_t phase)
{
    Ready();
    if (buffer && count > 0 && std::isfinite(offset)) {
        // The last offset and phase of indexes 0 to 3 are remembered in the stack; another index
        // still fills the buffer but leaves no record.
        if (index >= 0 && index <= 3)
            g_stack.demoState[size_t(index)] = {offset, phase};
        // Each sample depends on its position k as well as on offset and phase, so the same
        // arguments describe the same stretch from its start.
        for (int32_t k = 0; k < count; ++k)
            buffer[k] = kx7sim::DemoValue(index, k, offset, phase);
    }
    Trace("MakeSampleData(*,%d,%g,%d,%d)", count, offset, index, phase);
    return 0;
}

int32_t KorvaneX7Drvr_FFT(float *data, int32_t points, double mode, int32_t window, int32_t *result)
{
    Ready();
    // Unlike most operations here, this one passes the computed status back to the caller, but the
    // trace line does not show it.
    const int32_t r = kx7sim::Spectrum(data, points, mode, window, result);
    Trace("FFT(*,%d,%g,%d,*)", points, mode, window);
    return r;
}

int32_t KorvaneX7Drvr_ReScaleSampleData(float *source, float *destination, int32_t count, float oldOffsetPct,
                                        float newOffsetPct, float oldVoltsPerDiv, float newVoltsPerDiv)
{
    Ready();
    // Works from its arguments alone and leaves the stack's own offsets and ranges unchanged.
    kx7sim::ReScale(source, destination, count, oldOffsetPct, newOffsetPct, oldVoltsPerDiv, newVoltsPerDiv);
    Trace("ReScaleSampleData(*,*,%d,%g,%g,%g,%g)", count, double(oldOffsetPct), double(newOffsetPct),
          double(oldVoltsPerDiv), double(newVoltsPerDiv));
    return 0;
}

} // extern "C"
