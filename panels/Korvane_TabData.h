// The data tab: saves the records on show, and the spectra of the channels whose
// spectrum is on, as text files a spreadsheet reads (one file per channel and
// kind, see ExportFiles.h). The tab keeps no settings; its channel choice starts
// afresh at every run.
#pragma once

#include "Korvane_TabForm.h"

#include <QString>
#include <array>
#include <cstdint>

class ButtonControl1;
class QCheckBox;
class QTimer;

class Korvane_TabData : public Korvane_TabForm {
    Q_OBJECT
public:
    explicit Korvane_TabData(QWidget *parent = nullptr);

    // The tab has no settings.
    void RestoreTabSettings() override {}

    // Asks for a file name, then writes one data file per selected channel and
    // math trace that is on, and a spectrum file for each of those with its
    // spectrum on. Cancel writes nothing; any file error shows one message box and
    // ends the save (files written before it stay); a completed save shows "done".
    void SaveDataButton_Click();
    // Ends the "done" feedback.
    void DoneTimer_Timer();

    // ---- Controls ----
    std::array<QCheckBox *, 5> SaveCh{};      // 1..4 ("Channel 1".."Channel 4"); 0 unused
    ButtonControl1 *SaveDataButton = nullptr;
    QTimer *DoneTimer = nullptr;               // 1500 ms, one feedback period

    // The texts the save uses.
    static QString DialogTitle();
    static QString DialogFilter();
    static QString ErrorText();

    // What the export reads of a math trace (k = 1, 2) from the math tab.
    struct MathTrace {
        float VoltsPerStep = 0;
        float VoltsPerDiv = 0;
        QString Header;          // "a op b": the channels the math computation took
    };
    static MathTrace MathTraceInfo(int k);
    // The spectrum settings of the math tab that every spectrum uses.
    struct SpectrumSettings {
        bool DBPlot = true;
        QString WindowText;
        QString PlotTypeText;
    };
    static SpectrumSettings CurrentSpectrumSettings();

private:
    void CreateControls();
    bool WriteChannel(const QString &base, int ch, const SpectrumSettings &spectrum);

    int32_t NormalFillColour = 0;              // the button's colour while "done" shows
};
