// The program itself: its name and folder, the window system it runs on, the
// operating system it names, and its sleeps.
#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace Platform {

QString ProgramName() { return QStringLiteral("KorvaneX7"); }

QString ProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists: the folder of the running executable,
    // never the working folder.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

QString OSProductName() { return QSysInfo::prettyProductName(); }

void SelectWindowSystem()
{
    // The toolkit's X11 backing store sends repainted areas through shared memory,
    // and then waits for a round trip with the server before it repaints any of them
    // again. The program repaints small areas (the trigger status box) at every tick,
    // each of which would wait so; its plots reach the server through shared memory
    // of their own (ScreenSurface). Small areas go better in the requests themselves.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    // Window shapes, positions and stacking need X11, also inside a Wayland session.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // Without an X server the toolkit would abort the process; say why instead.
        std::fprintf(stderr, "KorvaneX7 needs an X11 display, and DISPLAY is not set.\n"
                             "Start it in a desktop session, or without one under xvfb-run.\n");
        std::exit(1);
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
}

namespace {
void (*g_sleepObserver)(int) = nullptr;
}

void SetSleepObserver(void (*observer)(int ms)) { g_sleepObserver = observer; }

void Sleep(int ms)
{
    if (g_sleepObserver)
        g_sleepObserver(ms);
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

} // namespace Platform
