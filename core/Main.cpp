// Start-up: the program begins here, not in a window.
#include "Korvane_Global.h"
#include "Korvane_Main.h"
#include "ScopeDriver.h"
#include "platform/Platform.h"

#include <QApplication>
#include <csignal>

namespace Korvane_Global {

int Main(int argc, char **argv)
{
    Platform::SelectWindowSystem();
    QApplication app(argc, argv);
    app.setApplicationName(Platform::ProgramName());
    Platform::InstallFontSubstitutes();
    Platform::LoadIconFont();
    ResetState();

    const QStringList args = app.arguments().mid(1);
    const QString commandLine = args.join(QLatin1Char(' '));
    DebugMode = commandLine == QLatin1String("DEBUG");
    Log.OpenLog(QStringLiteral("KorvaneX7log.txt"), DebugMode);

    Driver = ProductionScopeDriver();
    DriverHandle = Driver->OpenDrvr();
    SampleDepth = ClampSampleDepth(Driver->GetSampleDepth());

    MainForm = new Korvane_Main;
    MainForm->Form_Initialize();
    MainForm->show();
    const int rc = app.exec();
    Driver->CloseDrvr(DriverHandle);
    Log.CloseLog();
    return rc;
}

} // namespace Korvane_Global
