// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QString>
#include <QWidget>
#include <QStringList>
#include <QTemporaryDir>

namespace TestSupport {
// The folder of the built program (executable, driver library, skins/).
inline QString ProgramDir() { return QStringLiteral(KORVANE_PROGRAM_DIR); }
inline QString SourceDir() { return QStringLiteral(KORVANE_SOURCE_DIR); }

// Where widget tests leave the pictures they render, for a person to look at.
inline QString RenderDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/renders");
    QDir().mkpath(dir);
    return dir;
}

// A mouse move with buttons held, sent straight to the widget (QTest has no "held" moves).
inline void Move(QWidget &w, QPoint p, Qt::MouseButtons held)
{
    QMouseEvent e(QEvent::MouseMove, p, w.mapToGlobal(p), Qt::NoButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

// A double click as the window system delivers it: press, release, double-click, release.
inline void DoubleClick(QWidget &w, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    for (const QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                 QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(t, p, w.mapToGlobal(p), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &e);
    }
}

// A settings store of the test's own: XDG_CONFIG_HOME points into a fresh
// temporary folder while the object lives (a member of the test class serves the
// whole test). Create it before any settings access. Without a temporary folder the
// test process ends at once: the user's own settings are never the fallback.
class PrivateConfig {
public:
    PrivateConfig();
    ~PrivateConfig();
    PrivateConfig(const PrivateConfig &) = delete;
    PrivateConfig &operator=(const PrivateConfig &) = delete;
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// The automation mode for the test process: message boxes are answered OK and
// written to a file of the test's own, save dialogs cancelled, opened documents
// recorded. KORVANEX7_AUTOMATION is restored when the object goes.
class Automation {
public:
    Automation();
    ~Automation();
    Automation(const Automation &) = delete;
    Automation &operator=(const Automation &) = delete;
    QString filePath() const;
    QString text() const;                 // everything written so far
    // Each message box as its title and text lines joined by "\n".
    QStringList messageBoxes() const;
    void clear();

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};
} // namespace TestSupport
