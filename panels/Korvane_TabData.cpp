/*
 * Builds the data tab's controls and writes the shown records to text files when the button is
 * clicked. The click handler turns the chosen path into a base name, walks channels 1 to 6 and
 * hands the selected ones to WriteChannel, which gathers scales, samples and sample period into
 * plain structures that ExportFiles turns into text and writes. Scales come from the channel tabs
 * or the math tab; samples, spectra and on/off flags come from the shared tables of
 * Korvane_Global. After a completed save the button changes its look until DoneTimer fires, with
 * NormalFillColour carrying the usual fill between the two handlers.
 */
#include "Korvane_TabData.h"

#include "ExportFiles.h"
#include "Korvane_Global.h"
#include "Korvane_Tab1.h"
#include "Korvane_TabMath.h"
#include "ScopeDriver.h"
#include "platform/Colours.h"
#include "platform/Platform.h"
#include "toolkit/ButtonControl1.h"

#include <QCheckBox>
#include <QTimer>
#include <algorithm>

using namespace Korvane_Global;

namespace {
// Colours are 0x00BBGGRR: this one is red, DoneFill below is green.
constexpr int32_t DesignFill = 0x0000FF;
constexpr int32_t DoneFill = 0x00FF00;

// The period of the record on show, as every window asks for it.
float RecordPeriod()
{
    // Without a driver the period is 0, so callers need no check of their own. The first argument
    // tells a running scope (-1) from a stopped one (0).
    return Driver ? Driver->GetSamplePeriod(Running ? -1 : 0, float(SamplePeriodAtStop)) : 0.0f;
}

// Built anew for each file, so the two files of one channel can carry different times.
ExportFiles::FileStamp Stamp()
{
    return {GeneralDateTimeText(), SettingsAppName + QLatin1Char(' ') + VersionText()};
}

} // namespace

Korvane_TabData::Korvane_TabData(QWidget *parent) : Korvane_TabForm(parent)
{
    // The order matters: BuildTabFrame creates TabName, which CreateControls styles, and
    // CreateControls creates the button and timer that the connects below need.
    BuildTabFrame(DataTabSlot, PictureForSlot(DataTabSlot));
    CreateControls();
    connect(SaveDataButton, &ButtonControl1::Click, this, &Korvane_TabData::SaveDataButton_Click);
    connect(DoneTimer, &QTimer::timeout, this, &Korvane_TabData::DoneTimer_Timer);
}

QString Korvane_TabData::DialogTitle()
{
    return QStringLiteral("Select the file to save to (channels saved to seprate files)");
}

QString Korvane_TabData::DialogFilter() { return QStringLiteral("Excel Text Files (*.txt);;All Files (*.*)"); }

QString Korvane_TabData::ErrorText()
{
    return QStringLiteral("An error occured while trying to access the file...the operation was unsuccessful !") + CRLF +
           QStringLiteral("The file may be open in another application?  Please check and try again.");
}

void Korvane_TabData::CreateControls()
{
    TabName->setFont(Platform::MakeFont(QStringLiteral("Small Fonts"), 6));
    {
        QPalette pal = TabName->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        TabName->setPalette(pal);
    }

    const QFont comic = Platform::MakeFont(QStringLiteral("Comic Sans MS"), 8.25);
    for (int n = 1; n <= 4; ++n) {
        auto *box = new QCheckBox(QStringLiteral("Channel %1").arg(n), this);
        box->setObjectName(QStringLiteral("SaveCh%1").arg(n));
        box->setToolTip(QStringLiteral("Include Ch%1").arg(n));
        box->setFont(comic);
        box->setChecked(true);
        // The tops step by 24 pixels of a 96 dpi screen: 12, 36, 60 and 84 for channels 1 to 4.
        box->setGeometry(At(12, 12 + 24 * (n - 1), 78, 19));
        box->setBackgroundRole(QPalette::Window);
        // Without its own fill the box would let the background picture show through behind its
        // text.
        box->setAutoFillBackground(true);
        // Indexed by channel number, so the save loop can use its channel directly; entry 0 stays
        // null.
        SaveCh[size_t(n)] = box;
    }

    SaveDataButton = new ButtonControl1(this);
    SaveDataButton->setObjectName(QStringLiteral("SaveDataButton"));
    SaveDataButton->setGeometry(TwipsRect(398, 1740, 705, 435));
    SaveDataButton->setToolTip(
        QStringLiteral("Click to save the selected channel's data and fft in Excel text format"));
    SaveDataButton->setButtonCaption(QStringLiteral("save"));
    SaveDataButton->setButtonFillColor(DesignFill);
    SaveDataButton->setButtonBackColor(PanelColour);
    SaveDataButton->setButtonForeColor(Colour::White);
    SaveDataButton->setButtonDepth(1);
    SaveDataButton->setButtonCaptionNudgeX(1);
    SaveDataButton->setButtonCaptionNudgeY(-1);
    SaveDataButton->setButtonFont(Platform::MakeFont(QStringLiteral("Comic Sans MS"), 9.75));

    DoneTimer = new QTimer(this);
    DoneTimer->setObjectName(QStringLiteral("DoneTimer"));
    DoneTimer->setInterval(1500);
    // The timer repeats, so DoneTimer_Timer has to stop it itself.
    DoneTimer->setSingleShot(false);
}

// ---------------------------------------------------------------- what the math tab tells

Korvane_TabData::MathTrace Korvane_TabData::MathTraceInfo(int k)
{
    MathTrace t;
    Korvane_TabMath *math = MathTab();
    // Without a math tab the scales stay 0 and the header empty; WriteChannel still writes its
    // file with these.
    if (!math)
        return t;
    t.VoltsPerStep = math->MathGetVoltsPerADCStep(k);
    t.VoltsPerDiv = math->MathGetVoltsPerDiv(k);
    // The operands are named by the channel numbers their list items show, the
    // numbers the math computation takes: with a channel out of use the item at
    // position p is not channel p + 1. (0 names a list without a choice, from
    // which nothing was computed.)
    t.Header = QString::number(math->OperandChannel(k, 0)) + QLatin1Char(' ') + math->OperatorText(k) +
               QLatin1Char(' ') + QString::number(math->OperandChannel(k, 2));
    return t;
}

Korvane_TabData::SpectrumSettings Korvane_TabData::CurrentSpectrumSettings()
{
    SpectrumSettings s;
    Korvane_TabMath *math = MathTab();
    // DBPlot keeps its default of true here, which agrees with the dB caption set below.
    if (!math) {
        s.WindowText = QStringLiteral("Rectangular");
        s.PlotTypeText = QStringLiteral("dB(V) Plot");
        return s;
    }
    s.DBPlot = math->FFTPlotDB();
    // Caption 0 belongs to the dB plot and caption 1 to the other kind, so the text always matches
    // the flag.
    s.PlotTypeText = math->FFTPlotTypeCaption(s.DBPlot ? 0 : 1);
    s.WindowText = math->FFTWindowText();
    return s;
}

// ---------------------------------------------------------------- the save

void Korvane_TabData::SaveDataButton_Click()
{
    const QString chosen =
        Platform::SaveFileDialog(this, DialogTitle(), DialogFilter(), QStringLiteral("KorvaneData"));
    if (chosen.isEmpty())
        return;
    const QString base = ExportFiles::BaseName(chosen);
    // An answer without a file name ("folder/", "folder/..", blanks) would give hidden
    // files the user never sees, which a later save replaces without a word.
    if (!ExportFiles::NamesFiles(base)) {
        Platform::MsgBox(ErrorText(), Platform::vbExclamation);
        return;
    }
    // Read once before the loop, so all spectrum files of one save state the same window and plot
    // type.
    const SpectrumSettings spectrum = CurrentSpectrumSettings();
    for (int ch = 1; ch <= 6; ++ch) {
        // A channel out of use is skipped even when its box is checked.
        if (!ChannelInUse[size_t(ch)])
            continue;
        // Channels below Math1Channel follow their check boxes, which keeps the SaveCh index in
        // range; the math traces have no box here and follow their on/off flags.
        bool selected = false;
        if (ch < Math1Channel)
            selected = SaveCh[size_t(ch)] && SaveCh[size_t(ch)]->isChecked();
        else if (ch == Math1Channel)
            selected = ChannelOn[size_t(Math1Channel)];
        else
            selected = ChannelOn[size_t(Math2Channel)];
        if (!selected)
            continue;
        if (!WriteChannel(base, ch, spectrum)) {
            Platform::MsgBox(ErrorText(), Platform::vbExclamation);
            return;
        }
    }
    // A second save while "done" shows keeps the colour put aside by the first.
    if (!DoneTimer->isActive())
        NormalFillColour = SaveDataButton->ButtonFillColor();
    // The caption takes the usual fill colour, so a red button with white text becomes green with
    // red text. Storing the fill again during this time would store green, and the button would
    // then stay green.
    SaveDataButton->setButtonCaption(QStringLiteral("done"));
    SaveDataButton->setButtonForeColor(NormalFillColour);
    SaveDataButton->setButtonFillColor(DoneFill);
    // Starting a timer that is already active restarts it, so a second save gets its full 1500 ms.
    DoneTimer->start();
}

bool Korvane_TabData::WriteChannel(const QString &base, int ch, const SpectrumSettings &spectrum)
{
    const bool module = ch < Math1Channel;
    float voltsPerStep = 0, voltsPerDiv = 0;
    QString channelText;
    if (module) {
        // With no tab for the channel both scales stay 0 and the file is still written.
        if (auto *tab = ChannelTab(ch)) {
            voltsPerStep = tab->GetVoltsPerADCStep();
            voltsPerDiv = tab->GetVoltsPerDiv();
        }
        channelText = QString::number(ch);
    } else {
        // Turns the channel number into the math tab's count from 1: Math1Channel gives 1, the
        // next channel 2.
        const MathTrace m = MathTraceInfo(ch - Math1Channel + 1);
        voltsPerStep = m.VoltsPerStep;
        voltsPerDiv = m.VoltsPerDiv;
        channelText = m.Header;
    }

    ExportFiles::DataFile d;
    d.Samples = WaveData[ch];
    // WaveDataLast is an index, hence the + 1 for a count. A negative depth gives 0 samples, and
    // one beyond the buffer is cut to its size, so the export never reads past the end.
    d.Count = std::clamp(SampleDepth, 0, WaveDataLast + 1);
    d.VoltsPerStep = voltsPerStep;
    d.VoltsPerDiv = voltsPerDiv;
    d.ChannelText = channelText;
    d.ModuleChannel = module;
    d.BWLimit = ChannelBWLimit[size_t(ch)];
    d.SamplePeriod = RecordPeriod();
    d.Stamp = Stamp();
    if (!ExportFiles::WriteWholeFile(ExportFiles::DataFileName(base, ch, Math1Channel), ExportFiles::DataFileText(d)))
        return false;

    // A channel without a spectrum is complete with its data file, so this counts as success.
    if (!ChannelFFT[size_t(ch)])
        return true;
    ExportFiles::SpectrumFile s;
    s.Bins = FFTData[ch];
    s.Channel = ch;
    s.DBPlot = spectrum.DBPlot;
    s.VoltsPerStep = voltsPerStep;
    s.VoltsPerDiv = voltsPerDiv;
    s.SamplePeriod = RecordPeriod();
    s.WindowText = spectrum.WindowText;
    s.PlotTypeText = spectrum.PlotTypeText;
    s.Stamp = Stamp();
    // A failure here is reported like one of the data file, which by now is already written and
    // stays.
    return ExportFiles::WriteWholeFile(ExportFiles::SpectrumFileName(base, ch), ExportFiles::SpectrumFileText(s));
}

void Korvane_TabData::DoneTimer_Timer()
{
    SaveDataButton->setButtonCaption(QStringLiteral("save"));
    // Puts back the fill saved by the click; the white caption matches the one set in
    // CreateControls.
    SaveDataButton->setButtonFillColor(NormalFillColour);
    SaveDataButton->setButtonForeColor(Colour::White);
    DoneTimer->stop();
}
