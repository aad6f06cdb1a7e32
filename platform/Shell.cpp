// Opening a document or an address with the desktop, and the save dialog; both
// answered from the environment in automation mode.
#include "Platform.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace Platform {

bool OpenDocument(const QString &target)
{
    if (AutomationOn()) {
        AutomationWrite(QStringLiteral("OPEN ") + target + QLatin1Char('\n'));
        return true;
    }
    const QUrl url = target.contains(QStringLiteral("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    return QDesktopServices::openUrl(url);
}

QString SaveFileDialog(QWidget *parent, const QString &title, const QString &filter, const QString &initialName)
{
    if (AutomationOn())
        return qEnvironmentVariable("KORVANEX7_SAVE_AS");
    // The chosen name is where a save starts, not always a file that is written, so
    // the dialog never asks about replacing it; the caller owns what gets written.
    return QFileDialog::getSaveFileName(parent, title, initialName, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

} // namespace Platform
