// The data tab's text files: the names derived from the name the user chose in
// the save dialog, the exact content of a record's data file and of a spectrum
// file, and the one way those files reach the disk.
//
// A file holds one value per line, an empty line, then its header lines; every
// line ends with CRLF, numbers carry the locale's decimal sign and the text is
// UTF-8 (the only character beyond ASCII is the "÷" of a math header). A value
// written with its pattern ("0.0000" volts, "0.0" dB) reads back as that value
// rounded to the pattern's places.
#pragma once

#include <QByteArray>
#include <QString>

namespace ExportFiles {

// The name every file of one save starts with: the chosen path without blanks at
// its ends, cut just before the first "." of its file-name part ("/data/my.run.txt"
// gives "/data/my"; a name without "." stays whole).
QString BaseName(const QString &chosenPath);
// Whether a base name has a name of its own after its folder: "/data/" (from "/data/",
// "/data/.." or "/data/.txt"), an empty base and one whose name is only blanks have
// none, and their files would be hidden files (".ch1data.txt") or have no visible name.
bool NamesFiles(const QString &base);

// Channel ch 1..4 is a module, 5 and 6 the math traces (math1Channel = 5).
// Records: base.ch<n>data.txt and base.math<k>data.txt; spectra: base.ch<ch>fft.txt.
QString DataFileName(const QString &base, int ch, int math1Channel = 5);
QString SpectrumFileName(const QString &base, int ch);

// The last two header lines of both kinds of file.
struct FileStamp {
    QString Date;        // the local date and time as the user's settings write them
    QString Software;    // program name + " Ver" + version
};

struct DataFile {
    const float *Samples = nullptr;   // the record in ADC counts
    int Count = 0;                    // samples written (the record length)
    float VoltsPerStep = 0;
    float VoltsPerDiv = 0;
    QString ChannelText;              // "2" for a module, "1 x 2" for a math trace
    bool ModuleChannel = true;        // only module channels have a bandwidth-limit line
    bool BWLimit = false;
    float SamplePeriod = 0;           // seconds
    FileStamp Stamp;
};
QByteArray DataFileText(const DataFile &d);

struct SpectrumFile {
    const float *Bins = nullptr;      // display units, bins 0..1024 (bin 0 is not written)
    int Channel = 0;                  // 1..6, as the header names it
    bool DBPlot = true;               // dB levels, else linear amplitudes in volts
    float VoltsPerStep = 0;
    float VoltsPerDiv = 0;
    float SamplePeriod = 0;
    QString WindowText;               // "Rectangular", "Hanning", ...
    QString PlotTypeText;             // "dB(V) Plot" or "Linear Plot"
    FileStamp Stamp;
};
constexpr int SpectrumBins = 1024;
QByteArray SpectrumFileText(const SpectrumFile &s);

// Writes the whole content to path, replacing a regular file of that name without
// asking, or changes nothing there: the content goes to a new file beside it that
// takes the name only once every byte is on disk, so a full disk or a vanished
// folder never leaves a cut-off file that looks whole. A name that is taken by
// anything but a regular file (a link, a folder, a pipe, a device) is refused.
// On failure `why` (when given) says what went wrong.
bool WriteWholeFile(const QString &path, const QByteArray &content, QString *why = nullptr);

} // namespace ExportFiles
