// Helpers shared by the tests.
#pragma once

#include <QString>

namespace TestSupport {
// The folder of the built program (executable, driver library, skins/).
inline QString ProgramDir() { return QStringLiteral(KORVANE_PROGRAM_DIR); }
inline QString SourceDir() { return QStringLiteral(KORVANE_SOURCE_DIR); }
}
