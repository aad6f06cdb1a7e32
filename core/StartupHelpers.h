// Pieces of start-up that are worth naming on their own: the command-line
// option, the skin list, the stack check and the shaping of the windows.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class QObject;
class QWidget;

namespace Korvane_Global {

// The command line as one text (the program's arguments joined by blanks).
inline QString CommandLineText;

// Reads the "/MIS<port>:<channel>" option of CommandLineText into ForcedPort,
// ForcedChannel, MasterChannel and SettingsSuffix, then CheckCommandLine.
void ParseCommandLine();
// Reports a rejected option (ForcedPort or ForcedChannel -1) outside debug mode.
void CheckCommandLine();
// A number of the option as the locale reads it; false when the text is not a
// number, not a whole number, or does not fit 32 bits.
bool OptionNumber(const QString &text, int32_t &out);
// The skin names of a folder's "KorvaneX7_skin_*.bmp" files, by file name.
QStringList ListSkinNames(const QString &skinsFolder, QStringList *files = nullptr);
// The detect-line check of the modules in use and the channel entries on the tabs.
void CheckStack();
// Gives a tab window the back colour of every tab.
void SetTabBackColour(QWidget *tab);
// Shape a tab window or the main window to its picture.
void ShapeTabWindow(int slot);
void ShapeMainWindow();

} // namespace Korvane_Global
