/*
 * Builds and refreshes a small frameless window with a fixed header and, for a channel in use, a
 * row of measurements beside a row of cursor voltages. The constructor makes the header, Build
 * adds the rows, and UpdateStats passes the channels that have them to UpdateRow, which turns ADC
 * counts from the shared tables into volts. Build has to run first: UpdateStats and SetVisible
 * skip a channel whose row pointers are null. UpdateRow also writes ChannelDCLevel and sets
 * DCLevelUpdated, so a refresh changes shared state as well as the screen.
 */
#include "Korvane_StatsForm.h"

#include "Korvane_Tab1.h"
#include "Korvane_TabCurs.h"
#include "Korvane_TabMath.h"
#include "StatsMeasure.h"
#include "../core/Korvane_Global.h"
#include "../core/ScopeDriver.h"
#include "../core/WindowDrag.h"
#include "platform/Platform.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <optional>

using namespace Korvane_Global;

namespace {

Korvane_StatsForm *TheForm = nullptr;

constexpr int RowHeightTwips = 255;
constexpr int FirstRowTopTwips = 330;
constexpr int WidthTwips = 7155;

// Converts the far edges and subtracts, instead of converting width and height on their own. Boxes
// that share an edge in twips then share it in pixels too, whatever the rounding: a row from 330
// to 585 ends exactly where the next one starts.
QRect Twips(double left, double top, double width, double height)
{
    const int x = Platform::TwipsToPixelsX(left), y = Platform::TwipsToPixelsY(top);
    return QRect(x, y, Platform::TwipsToPixelsX(left + width) - x, Platform::TwipsToPixelsY(top + height) - y);
}

// Leaves the widget alone when both colours are already set. UpdateRow calls this at each refresh,
// and a new palette would cost a repaint every time.
void SetColours(QWidget *w, int32_t back, int32_t fore)
{
    const QColor b = Platform::ToQColor(uint32_t(back)), f = Platform::ToQColor(uint32_t(fore));
    QPalette p = w->palette();
    if (p.color(QPalette::Window) == b && p.color(QPalette::WindowText) == f)
        return;
    p.setColor(QPalette::Window, b);
    p.setColor(QPalette::WindowText, f);
    w->setPalette(p);
}

void SetCaption(QLabel *l, const QString &text)
{
    if (l && l->text() != text)
        l->setText(text);
}

// A picture box with the sunken single border of the window's boxes.
QFrame *MakeBox(QWidget *parent, const QString &name, const QRect &r, int32_t back)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    f->setAutoFillBackground(true);
    SetColours(f, back, 0x000000);
    f->setGeometry(r);
    return f;
}

// The rows do not react to the mouse: a press on them never reaches the window,
// which would start a drag.
class RowBox : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { e->accept(); }
};

// Tells the driver with -1 or 0 whether capture is running and gives it the period noted at the
// stop. Without a driver the period is 0.
float SamplePeriod()
{
    return Driver ? Driver->GetSamplePeriod(Running ? -1 : 0, float(SamplePeriodAtStop)) : 0.0f;
}

} // namespace

Korvane_StatsForm *Korvane_StatsForm::Instance()
{
    if (!TheForm)
        TheForm = new Korvane_StatsForm();
    return TheForm;
}

Korvane_StatsForm *Korvane_StatsForm::Existing() { return TheForm; }

Korvane_StatsForm::Korvane_StatsForm(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Korvane_StatsForm"));
    setWindowTitle(Platform::ProgramName());
    // Closing hides the window without destroying it, which keeps TheForm valid for later callers.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    SetColours(this, 0x000000, 0xFFFFFF);
    // Set before the titles are made: they inherit this font, and adjustSize measures them with
    // it.
    setFont(Platform::MakeFont(QStringLiteral("MS Sans Serif"), 8.25));
    setFixedSize(Platform::TwipsToPixelsX(WidthTwips), Platform::TwipsToPixelsY(960));

    // The header: column titles over the measurement and cursor rows.
    struct PictureDesign {
        int left, width;
        int32_t back;
    };
    static const PictureDesign pictures[8] = {{0, 0, 0},           {30, 3135, 0x404040}, {3180, 675, 0x004080},
                                              {3840, 675, 0x0000FF}, {4500, 675, 0x0080FF}, {5160, 675, 0x004080},
                                              {5820, 675, 0x0000FF}, {6450, 675, 0x0080FF}};
    for (int i = 1; i <= 7; ++i)
        Picture[size_t(i)] = MakeBox(this, QStringLiteral("Picture%1").arg(i),
                                     Twips(pictures[i].left, 30, pictures[i].width, 255), pictures[i].back);
    // Lies at 390 twips, inside the area where Build starts its rows at 330. Those are made later,
    // and Qt stacks a newer sibling above an older one, so they cover it where they overlap.
    UseAsARuler = MakeBox(this, QStringLiteral("UseAsARuler"), Twips(3180, 390, 3945, 255), 0x000000);

    auto makeTitle = [this](int index, QWidget *parent, const QString &caption, int32_t colour) {
        auto *l = new QLabel(caption, parent);
        l->setObjectName(QStringLiteral("TitleText%1").arg(index));
        SetColours(l, 0x000000, colour);
        l->setAutoFillBackground(false);
        l->adjustSize();
        TitleText[size_t(index)] = l;
        return l;
    };
    static const int titleLefts[5] = {0, 300, 900, 1530, 2460};
    static const char *const titles[5] = {"Ch", "V/div", "Vavg", "Vpk-pk", "Freq"};
    const int inset = Picture[1]->frameWidth();
    for (int i = 0; i < 5; ++i)
        makeTitle(i, Picture[1], QString::fromLatin1(titles[i]), 0xFFFFFF)
            ->move(inset + Platform::TwipsToPixelsX(titleLefts[i]), inset);
    // The cursor columns: level cursors 1..3, then time cursors 1..3.
    static const struct {
        int picture, index;
        const char *caption;
    } cursorTitles[6] = {{2, 5, "@v1"}, {3, 6, "@v2"}, {4, 7, "@v3"}, {5, 10, "@t1"}, {6, 9, "@t2"}, {7, 8, "@t3"}};
    // The time cursors' titles have falling indices: "@t1" is TitleText10 and "@t3" is TitleText8.
    // Code that goes through TitleText by index meets them in reverse.
    for (const auto &t : cursorTitles) {
        QFrame *box = Picture[size_t(t.picture)];
        QLabel *l = makeTitle(t.index, box, QString::fromLatin1(t.caption), 0xFFFFFF);
        l->move((box->width() - l->width()) / 2, inset);
    }
    makeTitle(11, UseAsARuler, QStringLiteral("+999.99"), 0x0000FF)->move(UseAsARuler->frameWidth(), inset);

    // Any button on the background or the header moves the window, which then comes
    // to the front; the rows keep their presses to themselves.
    new WindowDragger(this, Qt::AllButtons, false, [this] { raise(); });
}

void Korvane_StatsForm::Build()
{
    const QFont rowFont = Platform::MakeFont(QStringLiteral("MS Sans Serif"), 8);
    // Each label is wide enough for the longest text of its column: centred in a label
    // too narrow, a text loses its first and last letters. The frequency ("1000.00KHz",
    // "low signal") takes the row from the peak-to-peak column's end to the box's inner
    // edge; the volts/div ("0.03bw") reaches a pixel further to each side, round the
    // same centre.
    static const int lefts[6] = {0, 0, 225, 750, 1425, 2130};
    static const int widths[6] = {0, 285, 555, 675, 675, 945};
    int top = FirstRowTopTwips;
    for (int n = 1; n <= 6; ++n) {
        // A channel that already has its row is passed over, so a repeated call makes no second
        // set. An unused one takes no space: with only channels 1 and 3 in use, the row of 3
        // starts at 585 twips, right below that of 1.
        if (!ChannelInUse[size_t(n)] || ChStats[size_t(n)])
            continue;
        const QString name = QString::number(n);
        const QString caption = n <= 4 ? name : QStringLiteral("M") + QString::number(n - 4);
        auto makeRowBox = [&](const QString &boxName, int left, int width) {
            auto *box = new RowBox(this);
            box->setObjectName(boxName);
            box->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
            box->setAutoFillBackground(true);
            SetColours(box, ChannelColour[size_t(n)], 0x000000);
            box->setGeometry(Twips(left, top, width, RowHeightTwips));
            // A child added to a window that is already on screen stays hidden until it is shown
            // explicitly.
            box->show();
            return box;
        };
        auto makeRowLabel = [&](QFrame *box, int k, int left, int width, const QString &text, bool opaque) {
            auto *l = new QLabel(text, box);
            l->setObjectName(box->objectName() + QLatin1Char('_') + QString::number(k));
            l->setFont(rowFont);
            l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            l->setAutoFillBackground(opaque);
            SetColours(l, ChannelColour[size_t(n)], 0x000000);
            const int inset = box->frameWidth();
            const QRect r = Twips(left, 0, width, 195);
            l->setGeometry(r.translated(inset, inset));
            l->show();
            return l;
        };

        QFrame *stats = makeRowBox(name + QStringLiteral("ChStats"), 30, 3135);
        ChStats[size_t(n)] = stats;
        // All five labels start with the channel's name. UpdateRow replaces the texts of 2 to 5
        // and changes only the colours of label 1, which is opaque because an inverted channel
        // needs a background of its own there.
        for (int k = 1; k <= 5; ++k)
            ChStatsLabel[size_t(n)][size_t(k)] = makeRowLabel(stats, k, lefts[k], widths[k], caption, k == 1);

        QFrame *curs = makeRowBox(name + QStringLiteral("CursStats"), 3180, 3945);
        CursStats[size_t(n)] = curs;
        for (int k = 1; k <= 6; ++k)
            CursStatsLabel[size_t(n)][size_t(k)] = makeRowLabel(curs, k, (k - 1) * 645, 645, QString(), false);

        top += RowHeightTwips;
    }
    // Leaves space for NumScopes modules and two math rows. With NumScopes at 2 the height is 1470
    // twips, and four rows from 330 down end at 1350.
    setFixedSize(Platform::TwipsToPixelsX(WidthTwips), Platform::TwipsToPixelsY(NumScopes * 255 + 960));
}

void Korvane_StatsForm::SetVisible(int16_t channel, bool visible)
{
    if (channel < 1 || channel > 6)
        return;
    // A channel that start-up gave no rows has nothing to show or hide.
    if (QFrame *box = ChStats[size_t(channel)])
        box->setVisible(visible);
    if (QFrame *box = CursStats[size_t(channel)])
        box->setVisible(visible);
}

void Korvane_StatsForm::UpdateStats()
{
    // The in-use flag is read afresh at each refresh, since it can fall after Build. Visibility is
    // not looked at: a hidden row still has its DC level published.
    for (int n = 1; n <= 6; ++n)
        if (ChannelInUse[size_t(n)] && ChStats[size_t(n)] && CursStats[size_t(n)])
            UpdateRow(n);
}

void Korvane_StatsForm::UpdateRow(int n)
{
    const size_t c = size_t(n);
    float voltsPerStep = 0.0f, voltsPerDiv = 0.0f;
    QString suffix;
    if (n == Math1Channel || n == Math2Channel) {
        if (auto *math = MathTab()) {
            const int k = n == Math1Channel ? 1 : 2;
            voltsPerStep = math->MathGetVoltsPerADCStep(k);
            voltsPerDiv = math->MathGetVoltsPerDiv(k);
        }
    } else if (auto *tab = ChannelTab(n)) {
        voltsPerStep = tab->GetVoltsPerADCStep();
        voltsPerDiv = tab->GetVoltsPerDiv();
        if (ChannelBWLimit[c])
            suffix = QStringLiteral("bw");
    }
    const auto &label = ChStatsLabel[c];
    const auto &cursor = CursStatsLabel[c];

    // An inverted channel shows its number in its colour on black.
    if (ChannelInvert[c])
        SetColours(label[1], 0x000000, ChannelColour[c]);
    else
        SetColours(label[1], ChannelColour[c], 0x000000);

    // SampleDepth may exceed the record table, whose last index is WaveDataLast, so the count is
    // cut to what the table holds. A negative depth counts as 0.
    const int count = std::clamp(SampleDepth, 0, WaveDataLast + 1);
    const float *record = WaveData[n];
    const StatsMeasure::KeptMeasures::Results &measured = Measures[c].Of(record, count);
    const StatsMeasure::RecordStats &s = measured.stats;
    // The channel's offset, a percentage of 127 counts, brought to the unit of the samples. At 50
    // percent ground is 63.5, so a mean of 83.5 gives a level of 20 counts.
    const double ground = double(ChannelOffsetPct[c]) * 0.01 * 127;
    const double level = s.mean - ground;
    DCLevelUpdated = true;
    ChannelDCLevel[c] = float(level);

    // The limit is tested on the raw mean, since the converter's range does not move with the
    // offset. At 3 V/div a count is 30/127 V, so a level of 20 is about 4.72 V.
    SetCaption(label[3], std::fabs(s.mean) > 127 ? QStringLiteral("over")
                                                  : StatsMeasure::SignedVolts(double(voltsPerStep) * level));
    // Ground cancels out in the difference, so it is not subtracted here.
    SetCaption(label[4], (s.overRange ? QStringLiteral(">") : QString()) +
                             Platform::Format(double(s.maximum - s.minimum) * double(voltsPerStep),
                                              QStringLiteral("0.00")));
    SetCaption(label[2], Platform::SingleToText(voltsPerDiv) + suffix);

    const std::optional<double> period = measured.periodSamples;
    // The driver is asked for the sample period only when there is a period to scale.
    SetCaption(label[5], StatsMeasure::FrequencyText(period, period ? double(SamplePeriod()) : 0.0));

    // Level cursor k goes to label k + 1 and time cursor k to label k + 4. A cursor that is off
    // gets a single space, which wipes its last reading.
    for (int k = 0; k < 3; ++k) {
        QString levelText = QStringLiteral(" ");
        if (Korvane_TabCurs::HorizCursorEnabled(k))
            levelText = StatsMeasure::SignedVolts(double(voltsPerStep) * (HorizCursorPos[size_t(k)] - ground));
        SetCaption(cursor[size_t(k + 1)], levelText);

        QString sampleText = QStringLiteral(" ");
        if (Korvane_TabCurs::VertCursorEnabled(k)) {
            const std::optional<int> index =
                StatsMeasure::CursorSampleIndex(VertCursorPos[size_t(k)], double(SamplePeriod()), SampleDepth);
            // The cursor may have no sample, and SampleDepth may reach past the table. In both
            // cases the text stays blank and the record is not read.
            if (index && *index <= WaveDataLast)
                sampleText = StatsMeasure::SignedVolts(double(voltsPerStep) * (double(record[*index]) - ground));
        }
        SetCaption(cursor[size_t(k + 4)], sampleText);
    }
}

