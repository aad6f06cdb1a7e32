// Automation mode: with KORVANEX7_AUTOMATION set, what would wait for a person is
// written to that file instead.
#include "Platform.h"

#include <QFile>

namespace Platform {

QString AutomationFile() { return qEnvironmentVariable("KORVANEX7_AUTOMATION"); }
bool AutomationOn() { return !AutomationFile().isEmpty(); }

void AutomationWrite(const QString &text)
{
    const QString path = AutomationFile();
    if (path.isEmpty())
        return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        f.write(text.toUtf8());
        f.close();
    }
}

} // namespace Platform
