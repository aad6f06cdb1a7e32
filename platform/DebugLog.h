// The debug log: a text file in the program's folder, written only in debug mode.
#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>

class DebugLog {
public:
    DebugLog() = default;
    ~DebugLog();
    DebugLog(const DebugLog &) = delete;
    DebugLog &operator=(const DebugLog &) = delete;

    void OpenLog(const QString &FileName, bool Enable);
    void CloseLog();
    void PrintLog(const QString &Text);
    void IncIndent();
    void DecIndent();

    bool enabled() const { return m_enabled; }
    int16_t indent() const { return m_indent; }

    // The folder the log file is created in; the program's folder unless a test sets another.
    static void setFolderForTests(const QString &folder);

private:
    std::FILE *m_file = nullptr;
    int16_t m_indent = 0;
    bool m_enabled = false;
};

// The locale's general date form of a local date and time: short date, a blank, long
// time without any time-zone text; at exactly midnight only the date.
class QDateTime;
QString GeneralDateTimeText();
QString GeneralDateTimeText(const QDateTime &when);

namespace Korvane_Global {
// The one debug log and the debug-mode flag. They sit with the log because the
// bitmap classes of the toolkit write to the log and read the flag.
inline DebugLog Log;
inline bool DebugMode = false;
}
