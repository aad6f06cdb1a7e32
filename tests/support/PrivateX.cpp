/*
 * Runs the virtual X server and the tests' window manager as child processes, using only blocking
 * waits with time limits, so no event loop is needed. Each child reports on its standard output
 * when it is up: the server with its display number, the window manager with the line "ready". The
 * display text that Start stores goes into the window manager's environment, so Start must have
 * succeeded before StartWindowManager.
 */
#include "PrivateX.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <cstdio>

namespace TestSupport {

namespace {

// Reads the process's standard output until a whole line has come.
QByteArray ReadLine(QProcess &p, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    QByteArray got;
    // Waiting in slices of 100 ms lets the loop notice the time limit or the end of the process
    // soon.
    while (!got.contains('\n') && t.elapsed() < timeoutMs && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        got += p.readAllStandardOutput();
    }
    // Without a newline indexOf gives -1 and left(-1) is empty, so a timeout reads as an empty
    // line, which both callers treat as failure. Text after the first line is dropped.
    return got.left(got.indexOf('\n')).trimmed();
}

void Stop(std::unique_ptr<QProcess> &p)
{
    if (!p)
        return;
    p->closeWriteChannel();
    p->terminate();
    // Asks politely first; a child that ignores this for 5 s is killed, so a hung one cannot block
    // the test run.
    if (!p->waitForFinished(5000)) {
        p->kill();
        p->waitForFinished(5000);
    }
    p.reset();
}

} // namespace

PrivateXServer::~PrivateXServer()
{
    // The window manager is a client of the server, so it goes first.
    Stop(m_wm);
    Stop(m_server);
}

bool PrivateXServer::Start(QString *error)
{
    m_server = std::make_unique<QProcess>();
    // Keeps error text out of the number read below and available for the message.
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    // The server picks a free display number and writes it to its standard output.
    m_server->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server->waitForStarted(10000)) {
        *error = QStringLiteral("Xvfb did not start: ") + m_server->errorString();
        return false;
    }
    const QByteArray number = ReadLine(*m_server, 20000);
    bool ok = false;
    number.toInt(&ok);
    if (!ok) {
        *error = QStringLiteral("Xvfb gave no display number: ") + QString::fromLocal8Bit(m_server->readAllStandardError());
        return false;
    }
    // A server line of "99" becomes ":99".
    m_display = ":" + number;
    return true;
}

bool PrivateXServer::StartForThisProcess()
{
    QString error;
    if (!Start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    qputenv("DISPLAY", m_display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

bool PrivateXServer::StartWindowManager(const QString &program, QString *error)
{
    m_wm = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    m_wm->setProcessEnvironment(env);
    m_wm->start(program, {});
    if (!m_wm->waitForStarted(10000) || ReadLine(*m_wm, 10000) != "ready") {
        *error = QStringLiteral("the window manager did not start: ") + QString::fromLocal8Bit(m_wm->readAllStandardError());
        return false;
    }
    return true;
}

void PrivateXServer::RestoreWindow(unsigned long windowId)
{
    if (m_wm) {
        m_wm->write("restore " + QByteArray::number(qulonglong(windowId)) + "\n");
        // Pushes the command out without an event loop; it does not wait for the window to be
        // restored.
        m_wm->waitForBytesWritten(1000);
    }
}

} // namespace TestSupport
