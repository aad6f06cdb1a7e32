/*
 * Runs the controls of two computed traces: their operands, operator, vertical range, offset and
 * spectrum options. A change of a list, knob or switch ends in RecomputeAndRedraw, which has the
 * main form compute the math and then plot it, while the query methods translate control positions
 * into ranges, channels and choices. The spectrum switches live in the shared ChannelFFT, and the
 * buttons merely show them. The listsFilling flag keeps the lists' handlers quiet while entries
 * are added or removed. The lists must be filled before RestoreTabSettings, since stored indices
 * are checked against the present number of entries.
 */
#include "Korvane_TabMath.h"

#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "Korvane_StatsForm.h"
#include "PlotCanvas.h"
#include "TabSettings.h"
#include "platform/Colours.h"
#include "platform/Platform.h"
#include "platform/SettingsValues.h"
#include "toolkit/ButtonControl1.h"
#include "toolkit/KnobControl1.h"
#include "toolkit/Tilt12.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>

using namespace Korvane_Global;

namespace {
// The four math ranges; the channel tabs' single-precision figures equal these
// exactly, which is what lets the ratchet match them.
constexpr float MathRanges[4] = {0.03f, 0.3f, 3.0f, 30.0f};

// The order is part of the stored settings, because Form_Unload saves the list's index and not its
// text: 2 means "x". The last entry, the division sign, is given by its code point and so does not
// depend on the encoding of the source file.
const QString OperatorItems[4] = {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("x"),
                                  QString(QChar(0x00F7))};

// Four knobs share the narrow tab: the substitute of the narrow raster font is drawn
// condensed, so that texts like "-100.0%" stay inside the disk's width.
QFont MathKnobFont()
{
    QFont font = Platform::MakeFont(QStringLiteral("Small Fonts"), 6.75);
    font.setStretch(QFont::Condensed);
    return font;
}
} // namespace

Korvane_TabMath::Korvane_TabMath(QWidget *parent) : Korvane_TabForm(parent)
{
    BuildTabFrame(MathTabSlot, PictureForSlot(MathTabSlot));
    CreateControls();
    // Needs the control pointers that CreateControls fills in. As it runs last, the selections
    // made while building start no computation.
    ConnectControls();
}

QString Korvane_TabMath::SettingsSection()
{
    return QStringLiteral("MathTab") + QStringLiteral("Settings") + SettingsSuffix;
}

// ---------------------------------------------------------------- controls

void Korvane_TabMath::CreateControls()
{
    const QFont smallFonts = Platform::MakeFont(QStringLiteral("Small Fonts"), 6);
    const QFont listFont = Platform::MakeFont(QStringLiteral("Arial"), 8.25);
    TabName->setFont(smallFonts);
    {
        QPalette pal = TabName->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        TabName->setPalette(pal);
    }

    Tilt1 = new Tilt12(QStringLiteral("Math1"), this);
    Tilt1->setObjectName(QStringLiteral("Tilt1"));
    Tilt1->setGeometry(At(1, 1, 14, 88));
    Tilt2 = new Tilt12(QStringLiteral("FFT"), this);
    Tilt2->setObjectName(QStringLiteral("Tilt2"));
    Tilt2->setGeometry(At(1, 184, 14, 72));
    Tilt3 = new Tilt12(QStringLiteral("Math2"), this);
    Tilt3->setObjectName(QStringLiteral("Tilt3"));
    Tilt3->setGeometry(At(1, 92, 14, 88));

    // A drop-down list small enough for three across the tab.
    const QString listStyle = QStringLiteral("QComboBox { padding: 0px 0px 0px 2px; }");
    auto makeList = [&](const QString &name, const QRect &r, const QString &tip) {
        auto *list = new QComboBox(this);
        list->setObjectName(name);
        list->setGeometry(r);
        list->setFont(listFont);
        list->setToolTip(tip);
        list->setStyleSheet(listStyle);
        return list;
    };
    const QString tipA = QStringLiteral("Select the 1st channel to operate on");
    const QString tipOp = QStringLiteral(
        "Select the math function to use (NB: the channel invert state is ignored i.e. true data is used in maths)");
    const QString tipB = QStringLiteral("Select the 2nd channel to operate on");
    const QString labelText[3] = {QStringLiteral("A"), QStringLiteral("fn"), QStringLiteral("B")};
    const int listX[3] = {17, 45, 73};

    for (int k = 1; k <= 2; ++k) {
        // Each trace's block: list captions, lists, then the two knobs with the on/off
        // box and the spectrum button in the knobs' upper corners.
        const int top = k == 1 ? 1 : 92;
        auto &lists = k == 1 ? Math1Combo : Math2Combo;
        for (int i = 0; i < 3; ++i) {
            auto *label = new QLabel(labelText[i], this);
            // One array holds the captions of both traces, so the index runs on from 0..2 to 3..5:
            // the "fn" caption of the second trace is 4.
            const int index = (k - 1) * 3 + i;
            label->setObjectName(QStringLiteral("Math1Label%1").arg(index));
            label->setFont(smallFonts);
            label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            label->setGeometry(At(listX[i], top, 27, 9));
            // Lets a click on the caption through to the widget underneath.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            Math1Label[size_t(index)] = label;
            lists[size_t(i)] = makeList(QStringLiteral("Math%1Combo%2").arg(k).arg(i), At(listX[i], top + 9, 27, 17),
                                        i == 0 ? tipA : (i == 1 ? tipOp : tipB));
        }

        auto *en = new QCheckBox(this);
        en->setObjectName(QStringLiteral("MathChannelEn%1").arg(k));
        en->setToolTip(QStringLiteral("Enable math trace #%1").arg(k));
        en->setGeometry(At(16, top + 27, 14, 14));
        // The boxes are stored under the trace number 1 or 2, whereas the FFT buttons below are
        // stored from 0. The handlers take their index in the same two ways.
        MathChannelEn[size_t(k)] = en;

        auto *fft = new ButtonControl1(this);
        fft->setObjectName(QStringLiteral("FFTButton%1").arg(k - 1));
        fft->setGeometry(At(77, top + 26, 24, 16));
        StyleTabButton(fft, QStringLiteral("FFT"), QStringLiteral("Enable a Fast Fourier Transform spectral plot"));
        FFTButton[size_t(k - 1)] = fft;

        auto *volts = new KnobControl1(this);
        volts->setObjectName(QStringLiteral("Math%1VoltsKnob").arg(k));
        volts->setGeometry(At(12, top + 27, 55, 61));
        volts->setToolTip(QStringLiteral("Set the channel's vertical sensitivity"));
        StyleTabKnob(volts, MathKnobFont());
        volts->setKnobTimeout(50);
        volts->setKnobZeroButtonValue(0);
        // The positions 0..3 are the indices of MathRanges, so the limits, the four markers and
        // MathVoltsPerDivForPosition have to change together with that table.
        volts->setKnobMin(0);
        volts->setKnobMax(3);
        volts->setKnobUpperLimit(3);
        volts->setKnobValueFormat(QStringLiteral("V/d"));
        volts->setKnobMarkers(QStringLiteral("4"));
        volts->setKnobAnticlock(true);
        volts->setKnobStartAngle(0);
        volts->setKnobStopAngle(180);
        volts->setKnobValue(0);

        auto *offset = new KnobControl1(this);
        offset->setObjectName(QStringLiteral("Math%1OffsetKnob").arg(k));
        offset->setGeometry(At(47, top + 27, 55, 61));
        offset->setToolTip(QStringLiteral("Set the channel's DC offset"));
        StyleTabKnob(offset, MathKnobFont());
        offset->setKnobTimeout(50);
        offset->setKnobZeroButtonValue(0);
        // The range must stay symmetrical around 0, because OffsetText takes half of the span as
        // 100 percent.
        offset->setKnobMin(-127);
        offset->setKnobMax(127);
        offset->setKnobLowerLimit(-127);
        offset->setKnobUpperLimit(127);
        offset->setKnobValueFormat(QStringLiteral("0.0%"));
        offset->setKnobMarkers(QStringLiteral("11"));
        offset->setKnobStartAngle(-90);
        offset->setKnobStopAngle(90);
        offset->setKnobValue(0);

        // The box and the button sit in the knobs' corners, above them.
        en->raise();
        // Both were created before the knobs, and Qt stacks later siblings on top. Without the
        // raise the knobs, whose rectangles overlap these, would cover them and receive their
        // clicks.
        fft->raise();

        if (k == 1) {
            Math1VoltsKnob = volts;
            Math1OffsetKnob = offset;
        } else {
            Math2VoltsKnob = volts;
            Math2OffsetKnob = offset;
        }
    }

    auto makeLine = [&](const QString &name, int y) {
        auto *line = new QFrame(this);
        line->setObjectName(name);
        line->setGeometry(At(4, y, 96, 1));
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, Qt::white);
        line->setPalette(pal);
        return line;
    };
    Line1 = makeLine(QStringLiteral("Line1"), 90);
    Line2 = makeLine(QStringLiteral("Line2"), 181);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(At(17, 186, 83, 32));
    Frame1->setFlat(true);
    Frame1->setStyleSheet(QStringLiteral("QGroupBox { border: 0px; margin: 0px; padding: 0px; background-color: %1; }")
                              .arg(Platform::ToQColor(PanelColour).name()));
    const QString captions[2] = {QStringLiteral("dB(V) Plot"), QStringLiteral("Linear Plot")};
    const QString tips[2] = {
        QStringLiteral("Plot the FFT in decibels relative to the channel's full scale"),
        QStringLiteral("Plot the FFT in volts with spectrum full scale equal to the channel's full scale")};
    for (int i = 0; i < 2; ++i) {
        // Both buttons have Frame1 as parent, which is what makes Qt treat them as one exclusive
        // group; SetPlotTypeOption depends on that.
        auto *o = new QRadioButton(captions[i], Frame1);
        o->setObjectName(QStringLiteral("FFTPlotType%1").arg(i));
        o->setFont(Platform::MakeFont(QStringLiteral("Comic Sans MS"), 8.25));
        o->setToolTip(tips[i]);
        o->setStyleSheet(
            QStringLiteral("QRadioButton { spacing: 3px; } QRadioButton::indicator { width: 9px; height: 9px; }"));
        // The tops are at 15 and 240 twips, so the second button begins where the first, 225 high,
        // ends. The width is read from the frame, whose geometry must be set by then.
        o->setGeometry(Platform::TwipsToPixelsX(45), Platform::TwipsToPixelsY(15 + i * 225), Frame1->width() - 4,
                       Platform::TwipsToPixelsY(225));
        FFTPlotType[size_t(i)] = o;
    }
    FFTPlotType[0]->setChecked(true);

    FFTWindowCombo = makeList(QStringLiteral("FFTWindowCombo"), At(17, 224, 83, 18),
                              QStringLiteral("Select the type of spectral window shaping used prior to FFTing the data"));
    // Adding the first entry selects it, so the list starts at Rectangular. The order is what
    // FFTWindowIndex returns and what the settings store, and the five entries match the limits
    // 0..4 used there and when restoring.
    FFTWindowCombo->addItems({QStringLiteral("Rectangular"), QStringLiteral("Hanning"), QStringLiteral("Hamming"),
                              QStringLiteral("Triangular"), QStringLiteral("Welch")});
}

void Korvane_TabMath::ConnectControls()
{
    connect(Math1VoltsKnob, &KnobControl1::KnobXlateValue, this, &Korvane_TabMath::Math1VoltsKnob_KnobXlateValue);
    connect(Math2VoltsKnob, &KnobControl1::KnobXlateValue, this, &Korvane_TabMath::Math2VoltsKnob_KnobXlateValue);
    connect(Math1OffsetKnob, &KnobControl1::KnobXlateValue, this, &Korvane_TabMath::Math1OffsetKnob_KnobXlateValue);
    connect(Math2OffsetKnob, &KnobControl1::KnobXlateValue, this, &Korvane_TabMath::Math2OffsetKnob_KnobXlateValue);
    // The knobs show their texts from the handlers at once.
    for (KnobControl1 *k : {Math1VoltsKnob, Math2VoltsKnob, Math1OffsetKnob, Math2OffsetKnob})
        k->RefreshValue();
    // The Change signals are connected after the refresh above, so showing the first texts cannot
    // start a math computation.
    connect(Math1VoltsKnob, &KnobControl1::Change, this, &Korvane_TabMath::Math1VoltsKnob_Change);
    connect(Math2VoltsKnob, &KnobControl1::Change, this, &Korvane_TabMath::Math2VoltsKnob_Change);
    connect(Math1OffsetKnob, &KnobControl1::Change, this, &Korvane_TabMath::Math1OffsetKnob_Change);
    connect(Math2OffsetKnob, &KnobControl1::Change, this, &Korvane_TabMath::Math2OffsetKnob_Change);
    // Qt emits currentIndexChanged for changes made by code as well as by the user. The flag is
    // tested when the signal arrives, so filling a list causes no computation for each entry.
    for (int i = 0; i < 3; ++i) {
        connect(Math1Combo[size_t(i)], &QComboBox::currentIndexChanged, this, [this, i] {
            if (!listsFilling)
                Math1Combo_Click(i);
        });
        connect(Math2Combo[size_t(i)], &QComboBox::currentIndexChanged, this, [this, i] {
            if (!listsFilling)
                Math2Combo_Click(i);
        });
    }
    for (int k = 1; k <= 2; ++k)
        connect(MathChannelEn[size_t(k)], &QCheckBox::stateChanged, this, [this, k] { MathChannelEn_Click(k); });
    for (int i = 0; i < 2; ++i) {
        connect(FFTButton[size_t(i)], &ButtonControl1::Click, this, [this, i] { FFTButton_Click(i); });
        // Switching from one option to the other toggles both buttons; reacting only to the one
        // that goes on gives a single redraw.
        connect(FFTPlotType[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                FFTPlotType_Click(i);
        });
    }
    connect(FFTWindowCombo, &QComboBox::currentIndexChanged, this, [this] { FFTWindowCombo_Click(); });
}

// ---------------------------------------------------------------- scale queries

float Korvane_TabMath::MathVoltsPerDivForPosition(float position)
{
    // The position is converted to a whole number and picks the range: 2 gives 3.0 volts per
    // division. A position outside 0..3 gives 0, which also makes the volts per ADC step 0.
    switch (Platform::CLng(position)) {
    case 0: return MathRanges[0];
    case 1: return MathRanges[1];
    case 2: return MathRanges[2];
    case 3: return MathRanges[3];
    default: return 0.0f;
    }
}

// A k other than 2 means the first trace, here and in the offset lookup, so a wrong number never
// yields a third knob.
KnobControl1 *Korvane_TabMath::MathVoltsKnob(int k) const { return k == 2 ? Math2VoltsKnob : Math1VoltsKnob; }
KnobControl1 *Korvane_TabMath::MathOffsetKnob(int k) const { return k == 2 ? Math2OffsetKnob : Math1OffsetKnob; }

float Korvane_TabMath::MathGetVoltsPerDiv(int k)
{
    return MathVoltsPerDivForPosition(float(MathVoltsKnob(k)->KnobValue()));
}

// Ten divisions correspond to 127 ADC steps: at 3.0 volts per division a step is 30 / 127, about
// 0.236 volts. The product is formed in double and narrowed once at the end.
float Korvane_TabMath::MathGetVoltsPerADCStep(int k) { return float(double(MathGetVoltsPerDiv(k)) * 10.0 / 127.0); }

// Returns the raw knob position from -127 to 127, neither volts nor the percentage shown on the
// knob.
float Korvane_TabMath::MathGetOffset(int k) { return float(MathOffsetKnob(k)->KnobValue()); }

float Korvane_TabMath::Math1GetOffset() { return MathGetOffset(1); }
float Korvane_TabMath::Math2GetOffset() { return MathGetOffset(2); }
float Korvane_TabMath::Math1GetVoltsPerADCStep() { return MathGetVoltsPerADCStep(1); }
float Korvane_TabMath::Math1GetVoltsPerDiv() { return MathGetVoltsPerDiv(1); }
float Korvane_TabMath::Math2GetVoltsPerADCStep() { return MathGetVoltsPerADCStep(2); }
float Korvane_TabMath::Math2GetVoltsPerDiv() { return MathGetVoltsPerDiv(2); }

void Korvane_TabMath::Math1RatchetUpVoltsPerDiv(float voltsPerDivA, float voltsPerDivB)
{
    MathRatchetUpVoltsPerDiv(1, voltsPerDivA, voltsPerDivB);
}

void Korvane_TabMath::Math2RatchetUpVoltsPerDiv(float voltsPerDivA, float voltsPerDivB)
{
    MathRatchetUpVoltsPerDiv(2, voltsPerDivA, voltsPerDivB);
}

void Korvane_TabMath::MathRatchetUpVoltsPerDiv(int k, float voltsPerDivA, float voltsPerDivB)
{
    // Each input is compared with the range as it is at that moment: the first may
    // already have raised it. Setting the knob runs its change handler, whose math
    // computation finds the range raised; the range only ever goes up.
    KnobControl1 *knob = MathVoltsKnob(k);
    // Starting at 0.03 with inputs 0.3 and 3.0, the first input moves the knob to position 1 and
    // the second to position 2. With the inputs swapped, 3.0 sets position 2 at once and 0.3 is
    // skipped.
    for (float input : {voltsPerDivA, voltsPerDivB}) {
        if (!(input > MathGetVoltsPerDiv(k)))
            continue;
        for (int p = 0; p < 4; ++p) {
            // An exact comparison: a larger input that equals none of the four ranges, such as
            // 5.0, leaves the knob where it is.
            if (input == MathRanges[p]) {
                knob->setKnobValue(p);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- lists

void Korvane_TabMath::ClearMathLists()
{
    // Clearing a list drops its selection, which would run the handler for each list. Nothing is
    // recomputed here, and until a new choice is made OperandChannel returns 0 and OperatorText an
    // empty string. The flag is a plain bool without a count, so methods that set it must not be
    // nested: the inner one would switch the handlers back on too early.
    listsFilling = true;
    for (int k = 1; k <= 2; ++k)
        for (QComboBox *list : Lists(k))
            list->clear();
    listsFilling = false;
}

// Call with listsFilling set, as both callers do: the index of an empty list may jump to 0 and
// back to -1, and each jump emits a signal.
static void AddItemKeepingSelection(QComboBox *list, const QString &text)
{
    // A list given its first item selects it by itself; a drop-down list keeps no
    // selection until one is made.
    const int selected = list->currentIndex();
    list->addItem(text);
    if (list->currentIndex() != selected)
        list->setCurrentIndex(selected);
}

// Appends to the A and B lists of both traces, in the order of the calls. An entry's index is
// therefore not its channel number: after adding channels 2 and 4, index 1 is channel 4.
void Korvane_TabMath::AddChannelItem(int channel)
{
    listsFilling = true;
    const QString text = QString::number(channel);
    for (QComboBox *list : {Math1Combo[0], Math1Combo[2], Math2Combo[0], Math2Combo[2]})
        AddItemKeepingSelection(list, text);
    listsFilling = false;
}

// Appends without looking at what is there, so a second call without ClearMathLists in between
// would double the entries. ClearMathLists empties the operator lists too, so they need this call
// again after it.
void Korvane_TabMath::AddOperatorItems()
{
    listsFilling = true;
    for (QComboBox *list : {Math1Combo[1], Math2Combo[1]})
        for (const QString &op : OperatorItems)
            AddItemKeepingSelection(list, op);
    listsFilling = false;
}

// Leaves listsFilling off, so each list whose index really changes computes and redraws. An empty
// list stays without a selection.
void Korvane_TabMath::SelectFirstChoices()
{
    for (int k = 1; k <= 2; ++k)
        for (QComboBox *list : Lists(k))
            list->setCurrentIndex(0);
}

void Korvane_TabMath::SetListIndexSafe(QComboBox *list, const QString &stored)
{
    if (!list)
        return;
    int32_t v = 0;
    // A text that is no number cannot select anything.
    if (!Platform::SettingTextToLong(stored, v))
        return;
    const int count = list->count();
    // A negative index, such as the -1 saved for a list without a selection, becomes the first
    // entry if there is one. An index past the end is ignored and the present selection stays:
    // with two entries, "1" selects the second and "2" does nothing.
    if (v < 0 && count >= 1)
        list->setCurrentIndex(0);
    else if (v >= -1 && v < count)
        list->setCurrentIndex(v);
}

// Gives the state as the number that Form_Unload stores and SetCheckValue takes back: 0 off, 1 on,
// 2 grayed.
int Korvane_TabMath::MathChannelEnValue(int k) const
{
    const QCheckBox *box = MathChannelEn[size_t(k == 2 ? 2 : 1)];
    switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

// A grayed box counts as on here, while MathChannelEn_Click shows the ground marker and the
// statistics rows for the value 1 only.
bool Korvane_TabMath::MathOn(int k) const { return MathChannelEnValue(k) != 0; }

// Reads the channel from the entry's text, because the index depends on which channels were added.
// The list argument is 2 for B, and other values mean A. The result is 1..4, or 0 if nothing
// usable is selected, which a caller must check before using it as an index.
int Korvane_TabMath::OperandChannel(int k, int list) const
{
    const QComboBox *box = Lists(k)[size_t(list == 2 ? 2 : 0)];
    if (box->currentIndex() < 0)
        return 0;
    int32_t channel = 0;
    if (!Platform::TextToLong(box->currentText(), channel) || channel < 1 || channel > 4)
        return 0;
    return channel;
}

QString Korvane_TabMath::OperatorText(int k) const
{
    const QComboBox *box = Lists(k)[1];
    return box->currentIndex() >= 0 ? box->currentText() : QString();
}

// With neither option selected, which SetPlotTypeOption allows, this is false and the plot counts
// as linear.
bool Korvane_TabMath::FFTPlotDB() const { return FFTPlotType[0]->isChecked(); }

QString Korvane_TabMath::FFTPlotTypeCaption(int index) const { return FFTPlotType[size_t(index == 1 ? 1 : 0)]->text(); }

// A list without a selection reports -1, which the clamp turns into 0, the rectangular window.
int Korvane_TabMath::FFTWindowIndex() const { return std::clamp(FFTWindowCombo->currentIndex(), 0, 4); }

QString Korvane_TabMath::FFTWindowText() const { return FFTWindowCombo->currentText(); }

// ---------------------------------------------------------------- handlers

void Korvane_TabMath::Math1VoltsKnob_KnobXlateValue(int value, QString &text)
{
    // Uses the value passed in, not the knob's own, and appends the unit itself: position 1 gives
    // the text of 0.3 followed by "V/d".
    text = Platform::SingleToText(MathVoltsPerDivForPosition(float(value))) + Math1VoltsKnob->KnobValueFormat();
}

void Korvane_TabMath::Math2VoltsKnob_KnobXlateValue(int value, QString &text)
{
    text = Platform::SingleToText(MathVoltsPerDivForPosition(float(value))) + Math2VoltsKnob->KnobValueFormat();
}

// Gives a fraction of half the span without a unit: with -127..127 the span is 254, so 127 gives 1
// and -127 gives -1. An empty range gives 0.
static QString OffsetText(const KnobControl1 *knob, int value)
{
    const int span = knob->KnobMax() - knob->KnobMin();
    return Platform::DoubleToText(span != 0 ? 2.0 * value / span : 0.0);
}

void Korvane_TabMath::Math1OffsetKnob_KnobXlateValue(int value, QString &text) { text = OffsetText(Math1OffsetKnob, value); }
void Korvane_TabMath::Math2OffsetKnob_KnobXlateValue(int value, QString &text) { text = OffsetText(Math2OffsetKnob, value); }

void Korvane_TabMath::RecomputeAndRedraw()
{
    if (!MainForm)
        return;
    // The math has to come first, otherwise the plot would show the traces from before the change.
    // Without a main form there is nothing to update, and the call does nothing.
    MainForm->DoMaths();
    MainForm->PlotNow();
}

void Korvane_TabMath::Math1VoltsKnob_Change() { RecomputeAndRedraw(); }
void Korvane_TabMath::Math2VoltsKnob_Change() { RecomputeAndRedraw(); }
void Korvane_TabMath::Math1OffsetKnob_Change() { RecomputeAndRedraw(); }
void Korvane_TabMath::Math2OffsetKnob_Change() { RecomputeAndRedraw(); }
void Korvane_TabMath::Math1Combo_Click(int) { RecomputeAndRedraw(); }
void Korvane_TabMath::Math2Combo_Click(int) { RecomputeAndRedraw(); }

// Redraws without DoMaths, as does the window list's handler: both choices are read again through
// the query methods and leave the operands, ranges and offsets as they are.
void Korvane_TabMath::FFTPlotType_Click(int)
{
    if (MainForm)
        MainForm->PlotNow();
}

void Korvane_TabMath::FFTWindowCombo_Click()
{
    if (MainForm)
        MainForm->PlotNow();
}

void Korvane_TabMath::MathChannelEn_Click(int index)
{
    if (index != 1 && index != 2)
        return;
    QCheckBox *box = MathChannelEn[size_t(index)];
    // A grayed box (a stored 2) turns into a plain two-state box at its next click.
    if (box->isTristate() && box->checkState() != Qt::PartiallyChecked)
        box->setTristate(false);
    // Only a full check shows the marker and the statistics rows; a grayed box hides them.
    const bool shown = MathChannelEnValue(index) == 1;
    // The math traces are numbered after the four input channels, so box 1 is trace 5 and box 2 is
    // trace 6.
    const int trace = index + 4;
    if (MainForm) {
        // The plot canvas takes care of the ground label when it exists; the separate label widget
        // is used only in its absence.
        if (MainForm->MainPlotCanvas)
            MainForm->MainPlotCanvas->SetGroundLabelVisible(trace, shown);
        else if (QLabel *marker = MainForm->ChGroundLabel[size_t(trace)])
            marker->setVisible(shown);
    }
    SetStatsRowVisible(trace, shown);
    RecomputeAndRedraw();
}

void Korvane_TabMath::FFTButton_Click(int index)
{
    if (index != 0 && index != 1)
        return;
    // A reference into the shared array, so the toggle below changes the stored state itself. The
    // index counts from 0, and adding it to Math1Channel relies on Math2Channel being the next
    // number. As each call toggles, calling twice restores the old state.
    bool &on = ChannelFFT[size_t(Math1Channel + index)];
    on = !on;
    SetButtonFillColorByState(FFTButton[size_t(index)], on, Colour::Red, Colour::Grey);
    RecomputeAndRedraw();
}

void Korvane_TabMath::SetStatsRowVisible(int channel, bool shown)
{
    // The statistics window's rows of this math trace follow its switch, as a channel's
    // rows follow the channel's on/off button.
    Korvane_StatsForm::Instance()->SetVisible(int16_t(channel), shown);
}

// ---------------------------------------------------------------- settings

void Korvane_TabMath::SetCheckValue(int k, int value)
{
    QCheckBox *box = MathChannelEn[size_t(k)];
    if (value == 2) {
        box->setCheckState(Qt::PartiallyChecked);   // makes the box three-state
        return;
    }
    // Leaves a three-state box three-state; MathChannelEn_Click turns it back. If the box already
    // has this state Qt emits no signal, so callers cannot count on the handler running.
    box->setCheckState(value ? Qt::Checked : Qt::Unchecked);
}

void Korvane_TabMath::SetPlotTypeOption(int index, bool value)
{
    // Set on, an option clears its sister; set off, it leaves the frame with no
    // selection (the sister is not set on).
    QRadioButton *option = FFTPlotType[size_t(index)];
    if (value) {
        option->setChecked(true);
    } else if (option->isChecked()) {
        // Qt refuses to uncheck the selected button of an exclusive group, so exclusiveness is
        // lifted for the change and put back afterwards for later clicks.
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
}

// Used for both saving and restoring, so the key of a knob cannot differ between the two. The
// pointers are read at the call, which must come after CreateControls.
std::array<std::pair<QString, KnobControl1 *>, 4> Korvane_TabMath::KnobKeys() const
{
    return {{{QStringLiteral("Math1OffsetKnob"), Math1OffsetKnob},
             {QStringLiteral("Math1VoltsKnob"), Math1VoltsKnob},
             {QStringLiteral("Math2OffsetKnob"), Math2OffsetKnob},
             {QStringLiteral("Math2VoltsKnob"), Math2VoltsKnob}}};
}

void Korvane_TabMath::RestoreTabSettings()
{
    const TabSettings::Reader s(SettingsAppName, SettingsSection());

    FFTWindowCombo->setCurrentIndex(s.Long(QStringLiteral("FFTWindow"), 0, 0, 4));
    // The order decides when both values are true, as with the defaults: the second call clears
    // the first option, so with nothing stored the linear plot ends up selected.
    SetPlotTypeOption(0, s.Bool(QStringLiteral("FFTPlotType0"), true));
    SetPlotTypeOption(1, s.Bool(QStringLiteral("FFTPlotType1"), true));

    SetCheckValue(1, s.Long(QStringLiteral("MathChannelEn1"), 0, 0, 2));
    // Called directly because an unchanged box emits no signal, and the marker and statistics rows
    // must still match it. If the signal did come, the handler runs twice with the same result.
    MathChannelEn_Click(1);
    SetCheckValue(2, s.Long(QStringLiteral("MathChannelEn2"), 0, 0, 2));
    MathChannelEn_Click(2);

    const char *listKeys[2][3] = {{"Math1ChannelA", "Math1Operator", "Math1ChannelB"},
                                  {"Math2ChannelA", "Math2Operator", "Math2ChannelB"}};
    // A missing setting reads as "0" and selects the first entry. Since stored values are indices,
    // they mean the same channels only if the lists were filled in the same order as when saving.
    for (int k = 1; k <= 2; ++k)
        for (int i = 0; i < 3; ++i)
            SetListIndexSafe(Lists(k)[size_t(i)],
                             s.Text(QString::fromLatin1(listKeys[k - 1][i]), QStringLiteral("0")));

    // The limits come from the knob itself, so a changed knob range needs no second change here.
    for (const auto &[key, knob] : KnobKeys())
        knob->setKnobValue(s.Long(key, 0, knob->KnobMin(), knob->KnobMax()));

    // Stores the opposite of the wanted state, because FFTButton_Click toggles it: a stored true
    // is written as false, and the click makes it true, colours the button red and redraws.
    // Setting the value directly would leave the button's colour behind.
    ChannelFFT[size_t(Math1Channel)] = !s.Bool(QStringLiteral("Math1FFT"), false);
    FFTButton_Click(0);
    ChannelFFT[size_t(Math2Channel)] = !s.Bool(QStringLiteral("Math2FFT"), false);
    FFTButton_Click(1);
}

void Korvane_TabMath::Form_Unload()
{
    const QString app = SettingsAppName, sec = SettingsSection();
    auto save = [&](const QString &key, const QString &value) { Platform::SaveSetting(app, sec, key, value); };
    save(QStringLiteral("FFTWindow"), Platform::LongToText(FFTWindowCombo->currentIndex()));
    // The two options are saved separately, so the state with neither selected survives a restart.
    save(QStringLiteral("FFTPlotType0"), Platform::BoolText(FFTPlotType[0]->isChecked()));
    save(QStringLiteral("FFTPlotType1"), Platform::BoolText(FFTPlotType[1]->isChecked()));
    const char *listKeys[2][3] = {{"Math1ChannelA", "Math1Operator", "Math1ChannelB"},
                                  {"Math2ChannelA", "Math2Operator", "Math2ChannelB"}};
    for (int k = 1; k <= 2; ++k) {
        save(QStringLiteral("MathChannelEn%1").arg(k), Platform::LongToText(MathChannelEnValue(k)));
        // Saves the index, which is -1 for a list without a selection; SetListIndexSafe later
        // turns that into the first entry if the list has any.
        for (int i = 0; i < 3; ++i)
            save(QString::fromLatin1(listKeys[k - 1][i]), Platform::LongToText(Lists(k)[size_t(i)]->currentIndex()));
    }
    for (const auto &[key, knob] : KnobKeys())
        save(key, Platform::LongToText(knob->KnobValue()));
    // Taken from the shared array, since the buttons hold no state beyond their colour.
    save(QStringLiteral("Math1FFT"), Platform::BoolText(ChannelFFT[size_t(Math1Channel)]));
    save(QStringLiteral("Math2FFT"), Platform::BoolText(ChannelFFT[size_t(Math2Channel)]));
}
