#include "ExportFiles.h"

#include "platform/Platform.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace ExportFiles {

namespace {

const QString CRLF = QStringLiteral("\r\n");

void AddLine(QString &out, const QString &line)
{
    out += line;
    out += CRLF;
}

void AddStamp(QString &out, const FileStamp &s)
{
    AddLine(out, QStringLiteral("DATE: ") + s.Date);
    AddLine(out, QStringLiteral("SOFTWARE: ") + s.Software);
}

// The full-scale line of both kinds: ten divisions of the channel's volts/div,
// worked out in single precision as the scale itself is held.
QString FullScaleLine(float voltsPerDiv)
{
    return QStringLiteral("VERTICAL FULL SCALE (+/-v): ") + Platform::SingleToText(10.0f * voltsPerDiv);
}

} // namespace

QString BaseName(const QString &chosenPath)
{
    const QString path = chosenPath.trimmed();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.indexOf(QLatin1Char('.'), slash < 0 ? 0 : slash + 1);
    return dot < 0 ? path : path.left(dot);
}

bool NamesFiles(const QString &base)
{
    return !base.mid(base.lastIndexOf(QLatin1Char('/')) + 1).trimmed().isEmpty();
}

QString DataFileName(const QString &base, int ch, int math1Channel)
{
    if (ch >= math1Channel)
        return base + QStringLiteral(".math") + QString::number(ch - math1Channel + 1) + QStringLiteral("data.txt");
    return base + QStringLiteral(".ch") + QString::number(ch) + QStringLiteral("data.txt");
}

QString SpectrumFileName(const QString &base, int ch)
{
    return base + QStringLiteral(".ch") + QString::number(ch) + QStringLiteral("fft.txt");
}

QByteArray DataFileText(const DataFile &d)
{
    QString out;
    out.reserve(d.Count * 10 + 400);
    const QString volts = QStringLiteral("0.0000");
    for (int i = 0; i < d.Count; ++i) {
        // The product is the single-precision value the program holds for the sample.
        const float v = d.VoltsPerStep * d.Samples[i];
        AddLine(out, Platform::Format(double(v), volts));
    }
    AddLine(out, QString());
    AddLine(out, QStringLiteral("DATA FOR CH: ") + d.ChannelText);
    AddLine(out, FullScaleLine(d.VoltsPerDiv));
    AddLine(out, QStringLiteral("SAMPLE PERIOD (s): ") + Platform::SingleToText(d.SamplePeriod));
    if (d.ModuleChannel)
        AddLine(out, QStringLiteral("BANDWIDTH LIMIT: ") + Platform::BoolText(d.BWLimit));
    AddStamp(out, d.Stamp);
    return out.toUtf8();
}

QByteArray SpectrumFileText(const SpectrumFile &s)
{
    QString out;
    out.reserve(SpectrumBins * 10 + 400);
    const QString dB = QStringLiteral("0.0"), volts = QStringLiteral("0.0000");
    for (int i = 1; i <= SpectrumBins; ++i) {
        const float v = s.Bins[i];
        if (s.DBPlot) {
            // The table holds dB + 24 for the drawing.
            AddLine(out, Platform::Format(double(v - 24.0f), dB));
        } else {
            // The table holds 120 x linear - 30; 256 x the linear level is the
            // amplitude in ADC steps.
            const float amplitude = float((double(v) + 30.0) / 120.0 * 256.0 * double(s.VoltsPerStep));
            AddLine(out, Platform::Format(double(amplitude), volts));
        }
    }
    AddLine(out, QString());
    AddLine(out, QStringLiteral("FFT FOR CH: ") + QString::number(s.Channel));
    AddLine(out, FullScaleLine(s.VoltsPerDiv));
    // A period of 0 from a driver without a record has no frequency step: the
    // line says 0 rather than a division by zero's infinity.
    const double step = s.SamplePeriod > 0 ? 0.5 / double(s.SamplePeriod) / double(SpectrumBins) : 0.0;
    AddLine(out, QStringLiteral("FREQ STEP (Hz): ") + Platform::Format(step, QStringLiteral("0.000000")));
    AddLine(out, QStringLiteral("SPECTRAL WINDOW: ") + s.WindowText);
    AddLine(out, QStringLiteral("PLOT TYPE: ") + s.PlotTypeText);
    AddStamp(out, s.Stamp);
    return out.toUtf8();
}

bool WriteWholeFile(const QString &path, const QByteArray &content, QString *why)
{
    auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Only a regular file is ever replaced: a link would send the data somewhere the
    // user did not choose, and a pipe or a device would take it somewhere else again.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return fail(QStringLiteral("not a regular file"));
    } else if (errno != ENOENT) {
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    QString reason;
    if (!Platform::ReplaceRegularFile(path, content, reason))
        return fail(reason);
    return true;
}

} // namespace ExportFiles
