// The two math channels (rows 5 and 6 of WaveData): channel A plus, minus, times
// or divided by channel B. The inputs are taken in volts with their ground
// offsets removed; the result is written in counts of the math trace's own
// volts/div (volts / (volts/div x 10 / 127)) and shifted by the math trace's own
// ground offset, so it is drawn like any other trace. A product is shown as if its
// volts squared were volts on that scale.
//
// The operands are the channels whose numbers the selected list items show. A
// trace whose operand lists have no selection is not computed and keeps its
// last record, as does a trace that is off or a run without modules.
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "panels/Korvane_Tab1.h"
#include "panels/Korvane_TabMath.h"
#include "platform/Platform.h"
#include "toolkit/KnobControl1.h"

#include <algorithm>
#include <cmath>

using namespace Korvane_Global;

namespace {

enum class MathOp { Unknown, Add, Subtract, Multiply, Divide };

MathOp OperatorOf(const QString &text)
{
    if (text == QLatin1String("+"))
        return MathOp::Add;
    if (text == QLatin1String("-"))
        return MathOp::Subtract;
    if (text == QLatin1String("x"))
        return MathOp::Multiply;
    if (text == QString(QChar(0x00F7)))
        return MathOp::Divide;
    return MathOp::Unknown;
}

// A divisor this close to 0 V gives full scale with its sign (0 for exactly 0).
constexpr float DivisorFloor = 1e-7f;

struct Operand {
    const float *samples;
    double ground;    // ground offset in counts
    double voltsPerStep;
    float Volts(int i) const { return float((double(samples[i]) - ground) * voltsPerStep); }
};

// One record of a math channel. The operator is chosen once, outside the loop.
// Wider vectors where the processor has them; the arithmetic (no fused
// multiply-adds) gives the same results either way.
__attribute__((target_clones("avx2", "default"))) void ComputeRow(MathOp op, const Operand &a, const Operand &b, float voltsPerDiv, float off, float *out, int n)
{
    const float fullScale = voltsPerDiv * 10.0f;
    switch (op) {
    case MathOp::Add:
        for (int i = 0; i < n; ++i)
            out[i] = (a.Volts(i) + b.Volts(i)) * 127.0f / fullScale + off;
        break;
    case MathOp::Subtract:
        for (int i = 0; i < n; ++i)
            out[i] = (a.Volts(i) - b.Volts(i)) * 127.0f / fullScale + off;
        break;
    case MathOp::Multiply:
        for (int i = 0; i < n; ++i)
            out[i] = a.Volts(i) * b.Volts(i) * 127.0f / fullScale + off;
        break;
    case MathOp::Divide:
        for (int i = 0; i < n; ++i) {
            const float vb = b.Volts(i);
            if (std::fabs(vb) < DivisorFloor)
                out[i] = float((vb > 0) - (vb < 0)) * 127.0f + off;
            else
                out[i] = (a.Volts(i) / vb) * 127.0f / fullScale + off;
        }
        break;
    case MathOp::Unknown:
        break;
    }
}

} // namespace

void Korvane_Main::DoMaths()
{
    auto *math = MathTab();
    if (!math)
        return;
    for (int k = 1; k <= 2; ++k) {
        const size_t m = size_t(4 + k);
        ChannelOn[m] = math->MathOn(k);
        if (!ChannelOn[m] || NumScopes <= 0)
            continue;

        const int a = math->OperandChannel(k, 0);
        const int b = math->OperandChannel(k, 2);
        const QString op = math->OperatorText(k);
        Korvane_Tab1 *tabA = ChannelTab(a);
        Korvane_Tab1 *tabB = ChannelTab(b);
        // The range is raised before it is read; the knob's change handler may run
        // this computation once more, nested, with the raised range.
        if (tabA && tabB)
            math->MathRatchetUpVoltsPerDiv(k, tabA->GetVoltsPerDiv(), tabB->GetVoltsPerDiv());

        const KnobControl1 *offsetKnob = math->MathOffsetKnob(k);
        const int span = offsetKnob->KnobMax() - offsetKnob->KnobMin();
        ChannelOffsetPct[m] = span != 0 ? float(200.0 * offsetKnob->KnobValue() / span) : 0.0f;
        // Without both operands there is nothing to compute: the row keeps its record.
        if (!tabA || !tabB)
            continue;
        const float off = float(Platform::CLng(double(ChannelOffsetPct[m]) * 127.0 / 100.0));

        const Operand A{WaveData[a], double(ChannelOffsetPct[size_t(a)]) * 0.01 * 127.0, double(tabA->GetVoltsPerADCStep())};
        const Operand B{WaveData[b], double(ChannelOffsetPct[size_t(b)]) * 0.01 * 127.0, double(tabB->GetVoltsPerADCStep())};
        const float v = math->MathGetVoltsPerDiv(k);
        if (!(v > 0.0f))
            continue;
        ComputeRow(OperatorOf(op), A, B, v, off, WaveData[m], std::clamp(SampleDepth, 0, WaveDataLast + 1));
    }
}
