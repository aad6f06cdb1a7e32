/*
 * Answers the driver's operations from tables and hooks set by a test, and touches no hardware. An
 * operation writes its out-parameters where it has them, picks its return value, mostly through
 * result(), and passes name, argument texts and value to recordCall. The value is an argument of
 * recordCall, so a hook has finished and a queued result is gone before recordCall is entered.
 * Scripting therefore has to be in place before the code under test makes the call; afterwards
 * count, indexOf and callsOf search the texts in calls.
 */
#include "FakeScopeDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// Takes the place of a pointer argument in the log, because an address would differ from run to
// run and could not be compared.
const QString kStar = QStringLiteral("*");
QString N(int32_t v) { return QString::number(v); }
QString G(double v)
{
    // %g keeps six significant digits, which hides the noise of a float widened to double: 0.1f
    // reads "0.1", not "0.10000000149". Small values turn to exponent form, so 1e-9 reads "1e-09".
    // The longest such text is far below 64 characters.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return QString::fromLatin1(buf);
}
} // namespace

QString FakeScopeDriver::Num(float v) { return G(double(v)); }
QString FakeScopeDriver::Num(double v) { return G(v); }

// ---------------------------------------------------------------- recording
bool FakeScopeDriver::ReturnsResult(const QString &operation)
{
    static const QStringList ops = {
        QStringLiteral("OpenDrvr"),           QStringLiteral("GetSampleDepth"),
        QStringLiteral("Enumerate"),          QStringLiteral("OpenAndReset"),
        QStringLiteral("PortOpen"),           QStringLiteral("GetDetectLine"),
        QStringLiteral("GetSamplePeriod"),    QStringLiteral("GetAcquistionState"),
        QStringLiteral("GetTriggeredStatus"), QStringLiteral("GetSamplesSinceTrigger"),
    };
    // The match is exact, so an entry has to be spelled like the method whose name the macros turn
    // into text, GetAcquistionState included.
    return ops.contains(operation);
}

void FakeScopeDriver::record(const QString &operation, const QStringList &args, const QString &resultText)
{
    QString line = operation + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
    // An empty text means no result is shown: "Close(2)" stands alone, while a period reads like
    // "GetSamplePeriod(0,2e-08) = 2e-08".
    if (!resultText.isEmpty())
        line += QStringLiteral(" = ") + resultText;
    calls.append(line);
}

int FakeScopeDriver::count(const QString &prefix) const
{
    // A plain prefix match: "Close" also counts CloseDrvr, "Close(" does not, and "SetTrigType(1,"
    // narrows the count to channel 1.
    return int(std::count_if(calls.cbegin(), calls.cend(), [&](const QString &c) { return c.startsWith(prefix); }));
}

int FakeScopeDriver::indexOf(const QString &prefix, int from) const
{
    // A negative from starts at the first call. To find the next match, pass the last index plus
    // one; from is itself searched.
    for (int i = std::max(0, from); i < calls.size(); ++i)
        if (calls.at(i).startsWith(prefix))
            return i;
    return -1;
}

QStringList FakeScopeDriver::callsOf(const QString &operation) const
{
    QStringList out;
    // The added parenthesis makes the operation name match whole, so asking for Close does not
    // bring in CloseDrvr.
    const QString prefix = operation + QLatin1Char('(');
    for (const QString &c : calls)
        if (c.startsWith(prefix))
            out.append(c);
    return out;
}

// ---------------------------------------------------------------- scripting
void FakeScopeDriver::setResult(const QString &operation, int32_t result) { m_any[operation] = result; }

void FakeScopeDriver::setResult(const QString &operation, int32_t ch, int32_t result)
{
    m_perChannel[operation][ch] = result;
}

void FakeScopeDriver::queueResults(const QString &operation, std::initializer_list<int32_t> results)
{
    auto &q = m_queued[operation];
    // Appends behind results still waiting, so two calls with {1, 2} and {3} are answered 1, 2, 3.
    q.insert(q.end(), results.begin(), results.end());
}

// The most specific source wins: hook, then queue, then the value for this first argument, then
// the value for the operation, then the fallback. The argument named first is the key for
// per-channel values; operations without a channel pass 0 or another of their arguments.
int32_t FakeScopeDriver::result(const QString &operation, int32_t first, int32_t fallback)
{
    // An entry holding an empty function counts as no hook and falls through to the queue.
    if (auto h = hooks.find(operation); h != hooks.end() && *h)
        return (*h)(first);
    // The queue belongs to the operation, not to a channel: with one queued result, a call on
    // channel 1 uses it up and a following call on channel 2 gets the standing value. An emptied
    // queue falls through likewise.
    if (auto q = m_queued.find(operation); q != m_queued.end() && !q->empty()) {
        const int32_t r = q->front();
        q->pop_front();
        return r;
    }
    if (auto p = m_perChannel.find(operation); p != m_perChannel.end()) {
        if (auto c = p->find(first); c != p->end())
            return *c;
    }
    if (auto a = m_any.find(operation); a != m_any.end())
        return *a;
    return fallback;
}

// ---------------------------------------------------------------- operations
#define FAKE_OP1(Name)                                                                                       \
    int32_t FakeScopeDriver::Name(int32_t ch) { return recordCall(QStringLiteral(#Name), {N(ch)}, result(QStringLiteral(#Name), ch)); }
#define FAKE_OP2(Name, T2)                                                                                   \
    int32_t FakeScopeDriver::Name(int32_t ch, T2 v)                                                          \
    {                                                                                                        \
        return recordCall(QStringLiteral(#Name), {N(ch), Num(v)}, result(QStringLiteral(#Name), ch));        \
    }

int32_t FakeScopeDriver::OpenDrvr() { return recordCall(QStringLiteral("OpenDrvr"), {}, result(QStringLiteral("OpenDrvr"), 0)); }
int32_t FakeScopeDriver::CloseDrvr(int32_t handle)
{
    return recordCall(QStringLiteral("CloseDrvr"), {N(handle)}, result(QStringLiteral("CloseDrvr"), handle));
}

int32_t FakeScopeDriver::DrvrIssue(uint16_t *buffer100)
{
    // 50 UTF-16 code units, blank padded.
    const QString text = issueText.left(50).leftJustified(50, QLatin1Char(' '));
    // left() cuts and leftJustified() pads, so text has exactly 50 units and at(i) stays in range.
    // No terminating zero is written.
    for (int i = 0; i < 50; ++i)
        buffer100[i] = text.at(i).unicode();
    return recordCall(QStringLiteral("DrvrIssue"), {kStar}, result(QStringLiteral("DrvrIssue"), 0));
}

int32_t FakeScopeDriver::GetSampleDepth()
{
    // sampleDepth is only the fallback; a result scripted for GetSampleDepth takes precedence.
    return recordCall(QStringLiteral("GetSampleDepth"), {}, result(QStringLiteral("GetSampleDepth"), 0, sampleDepth));
}

int32_t FakeScopeDriver::SetDemoMode(int32_t mode)
{
    return recordCall(QStringLiteral("SetDemoMode"), {N(mode)}, result(QStringLiteral("SetDemoMode"), mode));
}

int32_t FakeScopeDriver::Enumerate(int32_t *port, int32_t *channel)
{
    const QStringList args = {kStar, kStar};
    // An unset optional leaves the caller's variable as it was, so a test can see what the caller
    // does with its own initial value.
    if (enumeratePortOut)
        *port = *enumeratePortOut;
    if (enumerateChannelOut)
        *channel = *enumerateChannelOut;
    return recordCall(QStringLiteral("Enumerate"), args, result(QStringLiteral("Enumerate"), 0));
}

int32_t FakeScopeDriver::nameCall(const char *operation, const std::array<QString, 5> &table, int32_t ch,
                                  char *buffer101, int32_t *length)
{
    const QString op = QString::fromLatin1(operation);
    const QStringList args = {N(ch), kStar, kStar};
    // Tables are indexed by channel number, 1 to 4, and slot 0 is not read here. Other channels
    // get an empty name. The cut at 100 bytes leaves the last of the 101 zeroed bytes as
    // terminator. The length can be overridden through reportedLength and then need not agree with
    // the text.
    const QByteArray text = (ch >= 1 && ch <= 4) ? table[size_t(ch)].toLatin1().left(100) : QByteArray();
    std::memset(buffer101, 0, 101);
    std::memcpy(buffer101, text.constData(), size_t(text.size()));
    *length = (ch >= 1 && ch <= 4 && reportedLength[size_t(ch)]) ? *reportedLength[size_t(ch)] : int32_t(text.size());
    return recordCall(op, args, result(op, ch));
}

int32_t FakeScopeDriver::GetProductName(int32_t ch, char *buffer101, int32_t *length)
{
    return nameCall("GetProductName", productName, ch, buffer101, length);
}

int32_t FakeScopeDriver::GetSerialNumber(int32_t ch, char *buffer101, int32_t *length)
{
    return nameCall("GetSerialNumber", serialNumber, ch, buffer101, length);
}

namespace {
// Channels outside 1 to 4 read as zero instead of indexing past the table.
template <typename T> T At(const std::array<T, 5> &table, int32_t ch) { return (ch >= 1 && ch <= 4) ? table[size_t(ch)] : T{}; }
} // namespace

// The out value is written whatever result is scripted, so a failing return code still comes with
// the table's value.
#define FAKE_OUT1(Name, T, table)                                                                            \
    int32_t FakeScopeDriver::Name(int32_t ch, T *out)                                                        \
    {                                                                                                        \
        const QStringList args = {N(ch), kStar};                                                             \
        *out = At(table, ch);                                                                                \
        return recordCall(QStringLiteral(#Name), args, result(QStringLiteral(#Name), ch));                   \
    }

FAKE_OUT1(GetHWRev, int32_t, hwRev)
FAKE_OUT1(GetPortNumber, int32_t, portNumber)
FAKE_OUT1(GetControllerRev, int32_t, controllerRev)
FAKE_OUT1(GetTriggerDACOffset, int32_t, triggerDACOffset)
FAKE_OUT1(GetRawChannelOffset, float, rawChannelOffset)
FAKE_OUT1(GetOffsetDACScale, float, offsetDACScale)

int32_t FakeScopeDriver::GetRISBand(int32_t ch, int32_t *bandA, int32_t *bandB)
{
    const QStringList args = {N(ch), kStar, kStar};
    *bandA = At(risBandA, ch);
    *bandB = At(risBandB, ch);
    return recordCall(QStringLiteral("GetRISBand"), args, result(QStringLiteral("GetRISBand"), ch));
}

FAKE_OP1(OpenAndReset)
FAKE_OP1(Close)
FAKE_OP1(PortOpen)
FAKE_OP2(InitScope, int32_t)
FAKE_OP2(SetTrigMaster, int32_t)

int32_t FakeScopeDriver::SetDetectLine(int32_t ch, int32_t drive, int32_t level)
{
    return recordCall(QStringLiteral("SetDetectLine"), {N(ch), N(drive), N(level)}, result(QStringLiteral("SetDetectLine"), ch));
}

FAKE_OP1(GetDetectLine)
FAKE_OP2(SetLEDMode, int32_t)
FAKE_OP2(SetCalSource, int32_t)

int32_t FakeScopeDriver::SetUpFrontEnd(int32_t ch, int32_t range, int32_t dc, int32_t ground, int32_t reserved)
{
    return recordCall(QStringLiteral("SetUpFrontEnd"), {N(ch), N(range), N(dc), N(ground), N(reserved)},
                      result(QStringLiteral("SetUpFrontEnd"), ch));
}

FAKE_OP2(SetOffset, float)
FAKE_OP2(SetTrigType, int32_t)
FAKE_OP2(SetNormTrig, int32_t)
FAKE_OP2(SetTrigThresh, float)
FAKE_OP2(SetPreTrigDepth, float)
FAKE_OP2(SetTriggerDelay, float)
FAKE_OP2(SetBaseAdcClk, int32_t)
FAKE_OP2(SetDecimationRatio, int32_t)
FAKE_OP2(SetRISMode, int32_t)

float FakeScopeDriver::GetSamplePeriod(int32_t current, float periodAtStop)
{
    // Does not go through result(), so setResult and queueResults have no effect here. Without the
    // hook, a non-zero current gives samplePeriod and zero hands periodAtStop back: (0, 2e-08)
    // returns 2e-08.
    const float p = onGetSamplePeriod ? onGetSamplePeriod(current, periodAtStop) : current != 0 ? samplePeriod : periodAtStop;
    return recordCall(QStringLiteral("GetSamplePeriod"), {N(current), Num(periodAtStop)}, p);
}

FAKE_OP1(AcquisitionStart)
FAKE_OP1(AcquisitionEnd)
FAKE_OP1(GetAcquistionState)
FAKE_OP1(GetTriggeredStatus)
FAKE_OP1(GetSamplesSinceTrigger)

int32_t FakeScopeDriver::GetBufferBlocksMultiChan(int32_t firstCh, int32_t lastCh, float *out, int32_t mode)
{
    const QString op = QStringLiteral("GetBufferBlocksMultiChan");
    int32_t r = 0;
    if (onGetBufferBlocksMultiChan) {
        // The hook replaces both the copying and the scripted result; a queued result stays in the
        // queue.
        r = onGetBufferBlocksMultiChan(firstCh, lastCh, out, mode);
    } else {
        // Only channels 1 to 4 have blocks, but the position in out counts from firstCh as passed:
        // for channels 2 to 3, channel 3 lands at out + 3072. With firstCh 0 the first 3072 floats
        // stay untouched.
        for (int32_t c = std::max(firstCh, 1); c <= std::min(lastCh, 4); ++c) {
            const auto &b = blocks[size_t(c)];
            // A block shorter than 3072 samples leaves the rest of its stretch in out unchanged; a
            // longer one is cut so it cannot run into the next channel's.
            std::copy_n(b.begin(), std::min<size_t>(b.size(), 3072), out + size_t(c - firstCh) * 3072);
        }
        r = result(op, firstCh);
    }
    return recordCall(op, {N(firstCh), N(lastCh), kStar, N(mode)}, r);
}

int32_t FakeScopeDriver::GetBufferIncremental(int32_t ch, float *buffer, int32_t count, int32_t first)
{
    const QString op = QStringLiteral("GetBufferIncremental");
    // Without the typed hook only the return value is scripted and buffer is not written, so the
    // caller reads back what it held before.
    const int32_t r = onGetBufferIncremental ? onGetBufferIncremental(ch, buffer, count, first) : result(op, ch);
    return recordCall(op, {N(ch), kStar, N(count), N(first)}, r);
}

int32_t FakeScopeDriver::GetBufferRIS(int32_t ch, float *buffer, int32_t count, float *position, int32_t *tag,
                                      int32_t *skip)
{
    const QString op = QStringLiteral("GetBufferRIS");
    const QStringList args = {N(ch), kStar, N(count), kStar, kStar, kStar};
    // As above, and position, tag and skip also stay untouched unless the hook sets them.
    const int32_t r = onGetBufferRIS ? onGetBufferRIS(ch, buffer, count, position, tag, skip) : result(op, ch);
    return recordCall(op, args, r);
}

int32_t FakeScopeDriver::MakeSampleData(double *buffer, int32_t count, double offset, int32_t index, int32_t phase)
{
    const QString op = QStringLiteral("MakeSampleData");
    // There is no channel here, so a per-channel result is looked up by index.
    const int32_t r = onMakeSampleData ? onMakeSampleData(buffer, count, offset, index, phase) : result(op, index);
    return recordCall(op, {kStar, N(count), Num(offset), N(index), N(phase)}, r);
}

int32_t FakeScopeDriver::FFT(float *data, int32_t points, double mode, int32_t window, int32_t *res)
{
    const QString op = QStringLiteral("FFT");
    // Looked up by points: setResult("FFT", 1024, 5) answers 5 only to calls with 1024 points. The
    // data stays untransformed without a hook.
    const int32_t r = onFFT ? onFFT(data, points, mode, window, res) : result(op, points);
    return recordCall(op, {kStar, N(points), Num(mode), N(window), kStar}, r);
}

int32_t FakeScopeDriver::ReScaleSampleData(float *source, float *destination, int32_t count, float oldOffsetPct,
                                           float newOffsetPct, float oldVoltsPerDiv, float newVoltsPerDiv)
{
    const QString op = QStringLiteral("ReScaleSampleData");
    // Looked up by count. Without a hook nothing is copied to destination, so a test that reads
    // the rescaled samples has to supply one.
    const int32_t r = onReScaleSampleData
                          ? onReScaleSampleData(source, destination, count, oldOffsetPct, newOffsetPct, oldVoltsPerDiv, newVoltsPerDiv)
                          : result(op, count);
    return recordCall(op, {kStar, kStar, N(count), Num(oldOffsetPct), Num(newOffsetPct), Num(oldVoltsPerDiv), Num(newVoltsPerDiv)},
                      r);
}
