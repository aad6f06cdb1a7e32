/*
 * Redirects environment variables to temporary folders for the lifetime of an object and reads
 * back what automation mode recorded. Each constructor saves the old value and its destructor puts
 * it back, so nested objects must end in reverse order.
 */
#include "TestSupport.h"

#include "platform/Platform.h"

#include <QFile>

namespace TestSupport {

PrivateConfig::PrivateConfig()
{
    if (!m_dir.isValid())
        qFatal("no temporary folder for the test's settings: %s", qPrintable(m_dir.errorString()));
    // qgetenv() returns an empty value for both an unset and an empty variable; the flag lets the
    // destructor tell them apart.
    m_hadPrevious = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
}

PrivateConfig::~PrivateConfig()
{
    // The program writes its settings a moment after they change; written after the
    // folder went, they would make it again and leave it behind in the temporary folder.
    Platform::FlushSettings();
    // m_dir is destroyed after this body, so the folder still exists during the flush above.
    if (m_hadPrevious)
        qputenv("XDG_CONFIG_HOME", m_previous);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

Automation::Automation()
{
    m_hadPrevious = qEnvironmentVariableIsSet("KORVANEX7_AUTOMATION");
    m_previous = qgetenv("KORVANEX7_AUTOMATION");
    qputenv("KORVANEX7_AUTOMATION", filePath().toLocal8Bit());
}

Automation::~Automation()
{
    if (m_hadPrevious)
        qputenv("KORVANEX7_AUTOMATION", m_previous);
    else
        qunsetenv("KORVANEX7_AUTOMATION");
}

QString Automation::filePath() const { return m_dir.filePath(QStringLiteral("automation.txt")); }

QString Automation::text() const
{
    QFile f(filePath());
    // A file that does not exist yet reads as empty text, so messageBoxes() then finds no boxes.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList Automation::messageBoxes() const
{
    QStringList boxes;
    const QStringList lines = text().split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i) != QLatin1String("MSGBOX"))
            continue;
        QStringList box;
        // Leaves the index on the closing ".", which the outer loop then steps past.
        for (++i; i < lines.size() && lines.at(i) != QLatin1String("."); ++i)
            box.append(lines.at(i));
        boxes.append(box.join(QLatin1Char('\n')));
    }
    return boxes;
}

void Automation::clear() { QFile::remove(filePath()); }

} // namespace TestSupport
