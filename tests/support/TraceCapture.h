// Captures the debug log's lines while a test runs (the log writes only in debug
// mode, to a file in a folder the test chooses).
#pragma once

#include "platform/DebugLog.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

class TraceCapture {
public:
    TraceCapture()
    {
        DebugLog::setFolderForTests(m_dir.path());
        Korvane_Global::Log.OpenLog(QStringLiteral("trace.txt"), true);
    }
    ~TraceCapture()
    {
        Korvane_Global::Log.CloseLog();
        DebugLog::setFolderForTests(QString());
    }
    // The lines written so far, without the start banner and the time stamps.
    QStringList Lines() const
    {
        QFile f(m_dir.filePath(QStringLiteral("trace.txt")));
        QStringList out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        static const QRegularExpression stamp(QStringLiteral("   \\(@ [^)]*\\)$"));
        const QStringList raw = QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (QString line : raw) {
            if (line.startsWith(QLatin1String("*****")))
                continue;
            out << line.remove(stamp);
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
};
