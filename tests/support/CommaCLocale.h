// The C library's locale set to one with a decimal comma, as the application object
// sets it from the environment of a German user. The locale is taken from the system
// when it has one, or built with localedef into a scratch folder; tests skip when
// neither can be had.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <string>

class CommaCLocale {
public:
    CommaCLocale()
    {
        m_previous = std::setlocale(LC_ALL, nullptr);
        if (Use())
            return;
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty() || !m_dir.isValid())
            return;
        QProcess p;
        p.start(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                            QStringLiteral("UTF-8"), m_dir.filePath(QStringLiteral("de_DE.UTF-8"))});
        if (!p.waitForFinished(60000))
            return;
        qputenv("LOCPATH", m_dir.path().toLocal8Bit());
        Use();
    }
    ~CommaCLocale()
    {
        std::setlocale(LC_ALL, m_previous.c_str());
        qunsetenv("LOCPATH");
    }
    bool Active() const { return m_active; }

private:
    bool Use()
    {
        m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") && *std::localeconv()->decimal_point == ',';
        return m_active;
    }
    std::string m_previous;
    QTemporaryDir m_dir;
    bool m_active = false;
};
