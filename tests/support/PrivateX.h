// A private X server (Xvfb on a display number it picks itself) for the tests
// that need real windows: screen grabs, the clipboard, minimising and restoring.
// Nothing else draws on it, so what a test reads from the screen is its own.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <memory>

namespace TestSupport {

class PrivateXServer {
public:
    PrivateXServer() = default;
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    // Starts Xvfb with one 1920 x 1080 screen; false with the reason in `error`.
    bool Start(QString *error);
    // Starts it and points this process's toolkit at it (DISPLAY, the xcb platform),
    // before the application object is made; false, with the reason on the standard
    // error, when it did not start.
    bool StartForThisProcess();
    // ":N", for DISPLAY.
    QByteArray Display() const { return m_display; }
    // The server's process, for reading its CPU time.
    qint64 ProcessId() const { return m_server ? m_server->processId() : 0; }

    // Starts the minimal window manager of the tests (`program`) on this server and
    // waits until it manages the screen.
    bool StartWindowManager(const QString &program, QString *error);
    // Tells the window manager to restore an iconified window, as a task bar does.
    void RestoreWindow(unsigned long windowId);

private:
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_wm;
    QByteArray m_display;
};

} // namespace TestSupport
