#include "DebugLog.h"

#include "platform/Platform.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const kStartBanner = "*********************************START****************************************";
const char *const kStopBanner = "*********************************STOP*****************************************";
QString &FolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

// An entry is one line of the file, with its time stamp at the end: a text that
// holds line breaks (a message box's lines joined with CR LF) has each break, CR LF,
// LF or CR, written as one blank.
static QString OneLine(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out;
}

void DebugLog::setFolderForTests(const QString &folder) { FolderOverride() = folder; }

// A time format without its time-zone field: every unquoted run of 't' goes,
// with brackets around it and the blanks before it.
static QString WithoutTimeZone(const QString &format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted || c != QLatin1Char('t')) {
            out += c;
            continue;
        }
        while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
            ++i;
        while (!out.isEmpty() && (out.back().isSpace() || out.back() == QLatin1Char('(') || out.back() == QLatin1Char('[')))
            out.chop(1);
        while (i + 1 < format.size() && (format.at(i + 1) == QLatin1Char(')') || format.at(i + 1) == QLatin1Char(']')))
            ++i;
    }
    return out.trimmed();
}

// The local time is worked out (time-zone data read again) once a second at most:
// the spectrum and full-screen windows show this text at every frame.
QString GeneralDateTimeText()
{
    static qint64 second = -1;
    static QLocale locale;
    static QString text;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    const QLocale current;
    if (now != second || current != locale) {
        text = GeneralDateTimeText(QDateTime::fromSecsSinceEpoch(now));
        second = now;
        locale = current;
    }
    return text;
}

QString GeneralDateTimeText(const QDateTime &when)
{
    const QLocale loc;
    const QString date = loc.toString(when.date(), QLocale::ShortFormat);
    const QTime t = when.time();
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0)
        return date;
    const QString fmt = WithoutTimeZone(loc.timeFormat(QLocale::LongFormat));
    return date + QLatin1Char(' ') + loc.toString(t, fmt.trimmed());
}

DebugLog::~DebugLog() { CloseLog(); }

void DebugLog::OpenLog(const QString &FileName, bool Enable)
{
    m_enabled = Enable;
    if (!m_enabled)
        return;
    const QString folder = FolderOverride().isEmpty() ? Platform::ProgramFolder() : FolderOverride();
    const QString path = QDir(folder).filePath(FileName);
    bool ok = false;
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // Only a regular file is appended to: a FIFO or a device of that name would block
    // the start-up or take the lines somewhere else, so it is refused without waiting.
    int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    0666);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    m_file = fd >= 0 ? ::fdopen(fd, "ab") : nullptr;
    if (fd >= 0 && !m_file)
        ::close(fd);
    if (m_file) {
        ok = std::fprintf(m_file, "%s\r\n", kStartBanner) > 0 && std::fflush(m_file) == 0;
    }
    if (!ok) {
        if (m_file) {
            std::fclose(m_file);
            m_file = nullptr;
        }
        m_enabled = false;
        const QString crlf = QStringLiteral("\r\n");
        Platform::MsgBox(QStringLiteral("Warning:  failed to open KorvaneX7log.txt for writing/append") + crlf +
                             QStringLiteral("DEBUG output will be discarded") + crlf +
                             QStringLiteral("Make sure the disk is not full, the disk is writable or the log file is not read only"),
                         Platform::vbOKOnly, Platform::ProgramName());
    }
}

void DebugLog::CloseLog()
{
    if (!m_enabled)
        return;
    if (!m_file) {
        // Writing to a closed file fails: logging turns off without a message.
        m_enabled = false;
        return;
    }
    const bool ok = std::fprintf(m_file, "%s\r\n", kStopBanner) > 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!ok || !closed)
        m_enabled = false;
}

void DebugLog::PrintLog(const QString &Text)
{
    if (!m_enabled)
        return;
    if (!m_file) {
        m_enabled = false;
        return;
    }
    const QString line = QString(m_indent, QLatin1Char(' ')) + OneLine(Text) + QStringLiteral("   (@ ") +
                         GeneralDateTimeText() + QStringLiteral(")\r\n");
    const QByteArray bytes = line.toLocal8Bit();
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_file) != size_t(bytes.size()) || std::fflush(m_file) != 0) {
        std::fclose(m_file);
        m_file = nullptr;
        m_enabled = false;
    }
}

void DebugLog::IncIndent()
{
    if (m_enabled && m_indent <= 32767 - 4)
        m_indent = int16_t(m_indent + 4);
}

void DebugLog::DecIndent()
{
    if (!m_enabled)
        return;
    m_indent = m_indent < 4 ? 0 : int16_t(m_indent - 4);
}
