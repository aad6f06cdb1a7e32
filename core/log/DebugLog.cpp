/*
 * Appends indented, time-stamped lines to a text file and flushes after each one, so a line has
 * left the program's own buffer when the call returns. OpenLog has to come first: the other calls
 * act on the enabled flag and file handle it leaves behind. A failed open or write clears the
 * flag, and logging then stays silent until OpenLog is called again; only the failed open shows a
 * message.
 */
#include "DebugLog.h"

#include "platform/Platform.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>

namespace {
const char *const kStartBanner = "*********************************START****************************************";
const char *const kStopBanner = "*********************************STOP*****************************************";
QString &FolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

void DebugLog::setFolderForTests(const QString &folder) { FolderOverride() = folder; }

QString GeneralDateTimeText()
{
    const QLocale loc;
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = loc.toString(now.date(), QLocale::ShortFormat);
    // At exactly midnight, to the second, the text is the date alone.
    if (now.time().hour() == 0 && now.time().minute() == 0 && now.time().second() == 0)
        return date;
    // The locale's long time form without its time-zone field.
    QString fmt = loc.timeFormat(QLocale::LongFormat);
    // Takes the spaces around the zone field as well: "HH:mm:ss t" becomes "HH:mm:ss".
    fmt.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    return date + QLatin1Char(' ') + loc.toString(now.time(), fmt.trimmed());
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
    // Binary append keeps earlier runs and writes the explicit CR LF pairs unchanged on every
    // platform.
    m_file = std::fopen(QFile::encodeName(path).constData(), "ab");
    if (m_file) {
        // The banner doubles as a write test: a file that opens but cannot be written counts as a
        // failed open.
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
    // fclose writes out what is still buffered, so its result counts too. The handle is unusable
    // afterwards even on failure, which is why it is cleared before the results are looked at.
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
    const QString line = QString(m_indent, QLatin1Char(' ')) + Text + QStringLiteral("   (@ ") + GeneralDateTimeText() +
                         QStringLiteral(")\r\n");
    // The length compared below is that of the encoded bytes, which can differ from the number of
    // characters.
    const QByteArray bytes = line.toLocal8Bit();
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_file) != size_t(bytes.size()) || std::fflush(m_file) != 0) {
        std::fclose(m_file);
        m_file = nullptr;
        m_enabled = false;
    }
}

void DebugLog::IncIndent()
{
    // Tested before adding, so that the sum fits 16 bits: 32763 still goes to 32767, while 32764
    // stays as it is.
    if (m_enabled && m_indent <= 32767 - 4)
        m_indent = int16_t(m_indent + 4);
}

void DebugLog::DecIndent()
{
    if (!m_enabled)
        return;
    // Stops at 0, so surplus calls cannot make the indent negative.
    m_indent = m_indent < 4 ? 0 : int16_t(m_indent - 4);
}
