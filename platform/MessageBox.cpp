// Message boxes with an OK button and the program's title; written to the
// automation file and answered at once in automation mode.
#include "Platform.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace Platform {

int MsgBox(const QString &text, int style, const QString &title)
{
    const QString t = title.isEmpty() ? ProgramName() : title;
    if (AutomationOn()) {
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        AutomationWrite(QStringLiteral("MSGBOX\n") + t + QLatin1Char('\n') + lines + QStringLiteral("\n.\n"));
        return 1;
    }
    // Without a window system to answer on (no application object, or the offscreen
    // platform of the tests) a modal box would wait for ever: report it on stderr.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(t), qPrintable(text));
        return 1;
    }
    QMessageBox box;
    box.setWindowTitle(t);
    box.setText(text);
    switch (style & 0x70) {
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return 1;
}

} // namespace Platform
