// Stand-ins for the platform services the program expects: settings store,
// message boxes, VB-compatible number text, colours, twips, fonts, shell opening,
// operating-system text and the automation mode of tests and benchmarks. Each
// topic has its own file: Program.cpp, Automation.cpp, MessageBox.cpp,
// NumberText.cpp, Colours.cpp, Twips.cpp, Fonts.cpp, Shell.cpp, and the settings
// store in SettingsStore.cpp and SettingsValues.cpp.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

namespace Platform {

// ---- Program identity ----
QString ProgramName();      // "KorvaneX7"
QString ProgramFolder();    // folder of the running executable

// ---- Automation mode (KORVANEX7_AUTOMATION) ----
QString AutomationFile();   // empty when automation is off
bool AutomationOn();
void AutomationWrite(const QString &text);  // appends text as is (lines ended by '\n')

// ---- Per-user settings store (INI per application name, under XDG_CONFIG_HOME) ----
// platform/SettingsStore.cpp. A save replaces a file only with a complete new one and
// only a regular file; a file that cannot be read or saved is reported once in a
// message box and the defaults are used. Values are texts ("True", "131", "0,5"); typed reads that fall back to the key's
// default on a damaged value are in platform/SettingsValues.h.
QString GetSetting(const QString &appName, const QString &section, const QString &key, const QString &defaultValue);
void SaveSetting(const QString &appName, const QString &section, const QString &key, const QString &value);
void DeleteSetting(const QString &appName, const QString &section, const QString &key = QString());
// The keys of a section, in the order of the file.
QStringList GetSettingKeys(const QString &appName, const QString &section);
// Writes the pending settings to their files now. Saved settings also reach the disk
// at the next turn of the event loop, when the application quits and when the
// process exits normally; call this before ending the process any other way.
void FlushSettings();
// A name reduced to characters safe in a file name (used for application names built from serials).
QString SafeFileNamePart(const QString &name);
// The file that holds an application's settings.
QString SettingsFilePath(const QString &appName);

// ---- Replacing a file (platform/ReplaceFile.cpp) ----
// Replaces the regular file at `path`, or the regular file a link there names (in that
// file's own folder; the link stays), by `bytes`, or makes it when nothing is there: the
// new text goes to a temporary file beside it, reaches the disk, and only then is renamed
// over the old one. On any failure (a full disk, a file size limit, a read-only folder or
// file, a FIFO, device or folder at the path) the old file stays as it was, no temporary
// file is left and `reason` says why. Nothing is opened but the new temporary file, so it
// never blocks. The folder must exist.
bool ReplaceRegularFile(const QString &path, const QByteArray &bytes, QString &reason);
// Removes from `folder` the temporary files that replacements of the targets whose names
// end with `targetNameEnd` left when the process was killed mid-way (each write of a
// target removes those of that target itself). Only names the writer makes, only
// regular files that no writer is at work on; links are not followed.
void RemoveStaleTemporaryFiles(const QString &folder, const QString &targetNameEnd);
// A file size limit (RLIMIT_FSIZE, set by a shell or a service) ends a process with
// SIGXFSZ at the first write past it. Called first thing at start-up, it makes such a
// write fail with EFBIG ("File too large") instead, so every write of the program
// (settings, calibration, exports, the debug log) takes its ordinary failure path.
void TreatFileSizeLimitAsWriteError();

// ---- Message boxes ----
enum MsgBoxStyle : int { vbOKOnly = 0, vbExclamation = 48, vbInformation = 64, vbCritical = 16 };
// Lines joined by CRLF in `text`; title is the program's title. Returns 1 (OK).
int MsgBox(const QString &text, int style = vbOKOnly, const QString &title = QString());

// ---- Number text (VB-compatible) ----
QChar DecimalSign();                    // the locale's decimal sign
QString SingleToText(float v);          // shortest form, locale decimal sign, "1.5E-05" exponent form
QString DoubleToText(double v);
QString LongToText(int64_t v);
QString Format(double v, const QString &pattern);  // "0.0", "0.000ms", "0%", "0\\% trig", "x0"; half away from zero
int32_t CLng(double v);                 // half to even, saturating
int16_t CInt(double v);                 // half to even, saturating
QString Hex(uint32_t v);                // upper case, no prefix
QString BoolText(bool v);               // "True" / "False"
bool TextToBool(const QString &text, bool defaultValue);     // "True"/"False" (any case) or a number
bool TextToLong(const QString &text, int32_t &out);          // whole number in decimal
bool TextToDouble(const QString &text, double &out);         // locale sign, "." or ","
// strtod as in the "C" locale, whatever locale the environment gave the process.
double CStrToDouble(const char *text, char **end = nullptr);

// ---- Colours: 0x00BBGGRR, or 0x800000nn for system colour nn ----
QColor ToQColor(uint32_t colour);
uint32_t FromQColor(const QColor &c);
constexpr uint32_t RGB(int r, int g, int b) { return uint32_t(r & 255) | (uint32_t(g & 255) << 8) | (uint32_t(b & 255) << 16); }

// ---- Twips ----
double TwipsPerPixelX();                // 1440 / logical dpi (15 at 96 dpi)
double TwipsPerPixelY();
int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);
double PixelsToTwipsX(double px);
double PixelsToTwipsY(double px);

// ---- Fonts ----
void InstallFontSubstitutes();          // Arial -> Liberation Sans, Comic Sans MS -> Comic Neue, ...
// A font by the program's name for it; drawn in its stand-in (a few stand-ins at a
// slightly smaller size, so the program's captions fit where the original's did).
bool LoadIconFont();                    // the KorvaneX7 icon font from the program folder or resources
QFont MakeFont(const QString &name, double pointSize, bool bold = false, bool italic = false, bool underline = false);
// The size of a font made by MakeFont as the program named it.
double FontSize(const QFont &font);

// ---- Shell ----
// Opens a document or web address with the desktop (never through a shell);
// in automation mode writes "OPEN <target>" instead.
bool OpenDocument(const QString &target);

// ---- Save dialog ----
// Returns the chosen path, or empty when cancelled; it never asks before an existing
// file is named (the caller decides what it writes). In automation mode answers
// with KORVANEX7_SAVE_AS, or cancels when that is unset.
QString SaveFileDialog(QWidget *parent, const QString &title, const QString &filter, const QString &initialName);

// ---- Operating system ----
QString OSProductName();

// ---- Windowing ----
// Selects X11 (xcb) unless QT_QPA_PLATFORM is set, and how the toolkit sends its
// repaints there; call before QApplication exists.
void SelectWindowSystem();
// Sleep without processing window events. Every sleep of the program goes through here.
void Sleep(int ms);
// A test hook: the observer sees the length of every Sleep before it sleeps (null: none).
void SetSleepObserver(void (*observer)(int ms));

} // namespace Platform
