/*
 * Runs the dialog that measures a channel's resting level in one volts/div range and stores it as
 * that range's null. Channel and range are read from "Tag" properties on two of its controls, and
 * Target() checks them before NullOffset is touched. Applying a null takes three steps: the button
 * zeroes the stored value, then two polling timers run one after the other, each waiting for
 * DCLevelUpdated, and the second stores the measured level. Cancelling needs no measurement and
 * writes zero at once. A single instance is hidden rather than destroyed, so it keeps its place
 * and tags.
 */
#include "Korvane_OffsetNullForm.h"

#include "Korvane_Tab1.h"
#include "../core/Korvane_Global.h"
#include "../core/Korvane_Main.h"
#include "../core/WindowPlacement.h"
#include "../core/WindowDrag.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>

using namespace Korvane_Global;

namespace {

Korvane_OffsetNullForm *TheForm = nullptr;

// Converts both edges and takes their difference instead of converting the width, so controls that
// share an edge in twips share it in pixels whatever the rounding. At 15 twips per pixel,
// Twips(90, 60, 3360, 2280) has its edges at 6 and 230, giving a width of 224.
QRect Twips(double left, double top, double width, double height)
{
    const int x = Platform::TwipsToPixelsX(left), y = Platform::TwipsToPixelsY(top);
    return QRect(x, y, Platform::TwipsToPixelsX(left + width) - x, Platform::TwipsToPixelsY(top + height) - y);
}

void SetTextColour(QWidget *w, int32_t colour)
{
    // The palette is copied, changed and set again so that its other colours survive. WindowText
    // is the role a QLabel draws with; a QLineEdit uses Text and Base, so the read-out sets its
    // own palette.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, Platform::ToQColor(uint32_t(colour)));
    w->setPalette(p);
}

} // namespace

Korvane_OffsetNullForm *Korvane_OffsetNullForm::Instance()
{
    if (!TheForm)
        TheForm = new Korvane_OffsetNullForm();
    return TheForm;
}

Korvane_OffsetNullForm *Korvane_OffsetNullForm::Existing() { return TheForm; }

Korvane_OffsetNullForm::Korvane_OffsetNullForm(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Korvane_OffsetNullForm"));
    setWindowTitle(Platform::ProgramName());
    // Closing must not delete the window: TheForm would go on pointing at it, and Instance() would
    // return a dead object.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(Platform::TwipsToPixelsX(3540), Platform::TwipsToPixelsY(3870));
    setFont(Platform::MakeFont(QStringLiteral("MS Sans Serif"), 8.25));

    InstructionsLabel = new QLabel(
        QStringLiteral("Use this feature to null small channel offsets that are naturally present in the various "
                       "Volts/div ranges.  Ground the probe tip now, wait for a stable reading and then press apply "
                       "null.  Do this for each Volts/div range and channel.  To remove the null, press the cancel "
                       "null button.  The data is saved in the registry so you only need to do this once."),
        this);
    InstructionsLabel->setObjectName(QStringLiteral("InstructionsLabel"));
    InstructionsLabel->setFont(Platform::MakeFont(QStringLiteral("Comic Sans MS"), 9.75));
    InstructionsLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    InstructionsLabel->setWordWrap(true);
    SetTextColour(InstructionsLabel, 0x00FFFF);
    InstructionsLabel->setToolTip(QStringLiteral("Please note.  You MUST ground the probe tip and NOT use GND coupling, "
                                                 "in order to null each range independently!"));
    InstructionsLabel->setGeometry(Twips(90, 60, 3360, 2280));

    CurrentChanText = new QLabel(QStringLiteral("Offset for channel "), this);
    CurrentChanText->setObjectName(QStringLiteral("CurrentChanText"));
    CurrentChanText->setFont(Platform::MakeFont(QStringLiteral("MS Sans Serif"), 9.75));
    CurrentChanText->setAlignment(Qt::AlignCenter);
    SetTextColour(CurrentChanText, 0x00FFFF);
    CurrentChanText->setGeometry(Twips(90, 2370, 3360, 285));

    CurrentNullText = new QLineEdit(QStringLiteral("3V/Div range NULL=0.0000 ADC steps"), this);
    CurrentNullText->setObjectName(QStringLiteral("CurrentNullText"));
    CurrentNullText->setReadOnly(true);
    // Together with read-only, this makes the line edit a pure display that never takes the
    // keyboard focus.
    CurrentNullText->setFocusPolicy(Qt::NoFocus);
    CurrentNullText->setAlignment(Qt::AlignCenter);
    {
        QPalette p = CurrentNullText->palette();
        p.setColor(QPalette::Base, Platform::ToQColor(0xE0E0E0));
        p.setColor(QPalette::Text, Qt::black);
        CurrentNullText->setPalette(p);
    }
    CurrentNullText->setToolTip(QStringLiteral("This is the current offset (in raw ADC steps) for this range"));
    CurrentNullText->setGeometry(Twips(90, 2700, 3360, 315));

    // The three buttons differ only in name, texts, fill and left edge. Lefts of 120, 1260 and
    // 2400 with a width of 1020 leave gaps of 120 twips, and the same margin at the right of the
    // 3540 wide dialog.
    auto makeButton = [this](const char *name, const QString &caption, const QString &tip, int32_t fill, int left) {
        auto *b = new ButtonControl1(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(Twips(left, 3120, 1020, 660));
        b->setButtonFont(Platform::MakeFont(QStringLiteral("Arial Narrow"), 8.25, true));
        b->setButtonCaption(caption);
        b->setButtonFillColor(fill);
        b->setButtonBackColor(0x98B6BC);
        b->setButtonForeColor(0xFFFFFF);
        b->setButtonDepth(1);
        b->setButtonCaptionNudgeX(1);
        b->setButtonCaptionNudgeY(-1);
        b->setToolTip(tip);
        return b;
    };
    ApplyNullButton = makeButton("ApplyNullButton", QStringLiteral("apply null"),
                                 QStringLiteral("Apply offset null from current grounded reading for this range"),
                                 0x808000, 120);
    ApplyNullButton->setButtonBackColor(0x808080);
    CancelNullButton = makeButton("CancelNullButton", QStringLiteral("cancel null"),
                                  QStringLiteral("Set the null to zero so removing the null for this range"), 0x00C000,
                                  1260);
    DoneNullButton = makeButton("DoneNullButton", QStringLiteral("done"), QStringLiteral("Return to scope application"),
                                0x808080, 2400);

    WaitForUpdateTimer1 = new QTimer(this);
    WaitForUpdateTimer1->setObjectName(QStringLiteral("WaitForUpdateTimer1"));
    // Both timers repeat every 50 ms until stopped and only poll a flag; neither starts before a
    // null is applied.
    WaitForUpdateTimer1->setInterval(50);
    WaitForUpdateTimer2 = new QTimer(this);
    WaitForUpdateTimer2->setObjectName(QStringLiteral("WaitForUpdateTimer2"));
    WaitForUpdateTimer2->setInterval(50);

    // The surface, the instructions and the read-out move the dialog, with any button.
    new WindowDragger(this, Qt::AllButtons, false, nullptr);
    // A line edit handles mouse presses itself instead of passing them to its parent, so the
    // dialog's own dragger would not see them here.
    new WindowDragger(CurrentNullText, Qt::AllButtons, true, nullptr);

    connect(ApplyNullButton, &ButtonControl1::Click, this, &Korvane_OffsetNullForm::ApplyNullButton_Click);
    connect(CancelNullButton, &ButtonControl1::Click, this, &Korvane_OffsetNullForm::CancelNullButton_Click);
    connect(DoneNullButton, &ButtonControl1::Click, this, &Korvane_OffsetNullForm::DoneNullButton_Click);
    connect(WaitForUpdateTimer1, &QTimer::timeout, this, &Korvane_OffsetNullForm::WaitForUpdateTimer1_Timer);
    connect(WaitForUpdateTimer2, &QTimer::timeout, this, &Korvane_OffsetNullForm::WaitForUpdateTimer2_Timer);
}

// False unless both tags are whole numbers within the bounds; a tag that was never set reads as
// empty text and fails too. Tags "2" and "1" select NullOffset[2][1], while channel "5", a math
// trace, is refused. The outputs may be overwritten even on failure, so callers use them only
// after true.
bool Korvane_OffsetNullForm::Target(int &ch, int &range) const
{
    bool okCh = false, okRange = false;
    ch = CurrentChanText->property("Tag").toString().toInt(&okCh);
    range = CurrentNullText->property("Tag").toString().toInt(&okRange);
    return okCh && okRange && ch >= 1 && ch <= 4 && range >= 0 && range <= 2;
}

void Korvane_OffsetNullForm::OffsetNullFormatString()
{
    int ch = 0, range = 0;
    // Without a valid target the previous text stays.
    if (!Target(ch, range))
        return;
    auto *tab = ChannelTab(ch);
    const float voltsPerDiv = tab ? tab->GetVoltsPerDiv() : 0.0f;
    CurrentNullText->setText(Platform::SingleToText(voltsPerDiv) + QStringLiteral(" Volts/Div offset = ") +
                             Platform::Format(double(NullOffset[ch][range]), QStringLiteral("0.000")) +
                             QStringLiteral(" ADC steps"));
}

void Korvane_OffsetNullForm::ApplyNullButton_Click()
{
    int ch = 0, range = 0;
    // Captures from now on are taken without a null for this range.
    if (Target(ch, range))
        NullOffset[ch][range] = 0.0f;
    // Cleared before the wait starts, so a pass that finished before the press is not counted. The
    // null was zeroed first because the level must be the raw one: a raw offset of 3 steps with a
    // null of 2 still applied would be measured as 1.
    DCLevelUpdated = false;
    WaitForUpdateTimer1->start();
}

void Korvane_OffsetNullForm::WaitForUpdateTimer1_Timer()
{
    // The first statistics pass may still describe a record captured before the press.
    if (!DCLevelUpdated)
        return;
    // Cleared again so that the second timer waits for a further pass; otherwise its first tick
    // would accept the one just seen.
    DCLevelUpdated = false;
    WaitForUpdateTimer1->stop();
    WaitForUpdateTimer2->start();
}

void Korvane_OffsetNullForm::WaitForUpdateTimer2_Timer()
{
    if (!DCLevelUpdated)
        return;
    // Stopped before the target is checked, so an invalid target ends the sequence instead of
    // leaving the timer polling.
    WaitForUpdateTimer2->stop();
    int ch = 0, range = 0;
    if (!Target(ch, range))
        return;
    // The level is stored unscaled, as the read-out shows it in ADC steps.
    NullOffset[ch][range] = ChannelDCLevel[size_t(ch)];
    OffsetNullFormatString();
}

void Korvane_OffsetNullForm::CancelNullButton_Click()
{
    int ch = 0, range = 0;
    if (Target(ch, range))
        NullOffset[ch][range] = 0.0f;
    OffsetNullFormatString();
}

// The instance lives on, so the next showing skips the placement.
void Korvane_OffsetNullForm::DoneNullButton_Click() { hide(); }

// ---------------------------------------------------------------- frame and drag

// The first showing opens the dialog beside the main window, to the right of the tabs
// where the channel tab that asked for it lies, clear of the statistics and spectrum
// windows. Shown again, it comes back where it was.
void Korvane_OffsetNullForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore after minimizing, and
    // must not use up the one placement.
    if (placed || e->spontaneous())
        return;
    // Set before the move, so a show event arriving during it cannot place the dialog a second
    // time.
    placed = true;
    if (MainForm)
        MainForm->PlaceBeside(this, {Side::Right, Side::Left, Side::Below, Side::Above},
                              {FindTopLevelWindow(QStringLiteral("Korvane_StatsForm")),
                               FindTopLevelWindow(QStringLiteral("Korvane_FFTForm"))});
}

void Korvane_OffsetNullForm::paintEvent(QPaintEvent *)
{
    // A fixed dialog frame around a grey surface.
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, Platform::ToQColor(0x808080));
    p.setPen(Platform::ToQColor(0xE0E0E0));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // The dark lines come second and so own the two corners they share with the light ones, top
    // right and bottom left. Light above and left with dark below and right makes the surface look
    // raised.
    p.setPen(Platform::ToQColor(0x202020));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}
