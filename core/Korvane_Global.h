// The process-wide state of the program: plain variables and tables that every
// window reads and writes on the one user-interface thread. Tables indexed by
// channel, module or tab slot are 1-based (element 0 unused) so that indexes read
// the same everywhere.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/DebugLog.h"

class QObject;
class QWidget;
class ScopeDriver;
class Korvane_Main;
class Korvane_TabForm;
class Korvane_Tab1;
class Korvane_TabMath;
class Korvane_TabData;
class Korvane_TabCurs;
class Korvane_TabHorz;
class Korvane_TabAbout;
class cDIBSection;
class cDIBSectionRegion;

namespace Korvane_Global {

// ---- Values of the run ----
inline const QString CRLF = QStringLiteral("\r\n");
// Log and DebugMode: see platform/DebugLog.h
inline ScopeDriver *Driver = nullptr;       // the driver binding in use
inline int32_t DriverHandle = 0;
inline int32_t SampleDepth = 0;
inline int32_t OSVersion = 0;
inline bool IsWinXP = false;
inline int32_t ForcedPort = 0;
inline int32_t ForcedChannel = 0;
inline int32_t MasterChannel = 0;
inline QString SettingsAppName;
inline QString SettingsSuffix;
inline int32_t NumInterfaces = 0;
inline int32_t NumScopes = 0;
inline bool DemoMode = false;
inline int16_t Math1Channel = 0;
inline int16_t Math2Channel = 0;

// ---- Module identity and diagnostics (1..4) ----
inline std::array<QString, 5> EnumProductName;
inline std::array<QString, 5> ScopeName;
inline std::array<QString, 5> ScopeSerial;
inline std::array<int32_t, 5> ScopePort{};
inline std::array<int32_t, 5> ScopeHWRev{};
inline std::array<int32_t, 5> ScopeControllerRev{};
inline std::array<int32_t, 5> RISBandA{};
inline std::array<int32_t, 5> RISBandB{};
inline std::array<int32_t, 5> TriggerDACOffset{};
inline std::array<float, 5> RawChannelOffset{};
inline std::array<float, 5> OffsetDACScale{};

// ---- Per-channel (1..6) and per-module (1..4) state ----
inline std::array<bool, 7> ChannelInUse{};
inline std::array<bool, 7> ChannelOn{};
inline std::array<bool, 7> ChannelInvert{};
inline std::array<bool, 7> ChannelBWLimit{};
inline std::array<bool, 7> ChannelFFT{};
inline std::array<int32_t, 7> ChannelColour{};
inline std::array<float, 7> ChannelOffsetPct{};
inline std::array<float, 7> ChannelDCLevel{};
inline bool DCLevelUpdated = false;
inline float NullOffset[5][3] = {};          // module 1..4 by range 0..2, counts
inline std::array<int32_t, 5> CalSourceOn{};

// ---- Records ----
constexpr int WaveDataLast = 3072;           // samples 0..3072 per channel
constexpr int FFTDataLast = 1024;            // bins 0..1024 per channel
inline float WaveData[7][WaveDataLast + 1] = {};
inline float FFTData[7][FFTDataLast + 1] = {};
// (1..6, 0..SampleDepth + 72) when allocated; empty while unallocated.
inline std::vector<std::vector<float>> StoppedWaveData;
inline std::array<float, 7> VoltsPerDivAtStop{};
inline std::array<float, 7> OffsetAtStop{};
inline double SamplePeriodAtStop = 0.0;

// ---- Acquisition and display state ----
inline bool Running = false;
inline int32_t TriggerChannel = 0;
inline int32_t TriggerMode = 0;              // 0 auto, 1 norm, 2 free
inline int32_t TriggerType = 0;              // 0 less than, 1 greater than, 2 falling, 3 rising
inline int32_t TrigStatus = 0;
inline bool RISMode = false;
inline bool RollMode = false;
inline double HorizStretch = 0.0;
inline double StopRescale = 0.0;
inline bool SampleDots = false;
inline bool DisplayStale = false;
inline bool SuppressUpdates = false;
inline bool IDActive = false;
inline int32_t IDChannel = 0;
inline double TriggerDelay = 0.0;
inline bool DelayActive = false;
inline std::array<double, 3> VertCursorPos{};
inline std::array<double, 3> HorizCursorPos{};
inline std::array<bool, 3> VertCursorOn{};
inline std::array<bool, 3> HorizCursorOn{};
inline double ViewXMin = 0.0, ViewXMax = 0.0;
inline double ViewYMin = 0.0, ViewYMax = 0.0;

// ---- Tab slots ----
// Where each tab window sits in TabForms and the tables beside it (TabColour,
// TabSlidOut, TabRegions): slots 1..4 are the channel tabs, slot n channel n's;
// slots 5..14 hold the placeholder window.
constexpr int MathTabSlot = 15;
constexpr int DataTabSlot = 16;
constexpr int CursTabSlot = 17;
constexpr int HorzTabSlot = 18;
constexpr int AboutTabSlot = 19;
constexpr int LastTabSlot = 19;

// ---- Tables ----
inline std::array<QString, 3> TrigModeText;
inline std::array<int32_t, LastTabSlot + 1> TabColour{};

// ---- Windows and skin objects ----
inline Korvane_Main *MainForm = nullptr;
inline std::array<Korvane_TabForm *, LastTabSlot + 1> TabForms{};
inline std::array<bool, LastTabSlot + 1> TabSlidOut{};
inline std::array<cDIBSectionRegion *, LastTabSlot + 1> TabRegions{};

// Each tab window as its own class, read through its slot: null while the slot
// holds another window (the placeholder before start-up has made the tab) or none.
Korvane_Tab1 *ChannelTab(int channel);   // channel 1..4; null for any other number
Korvane_TabMath *MathTab();
Korvane_TabData *DataTab();
Korvane_TabCurs *CursTab();
Korvane_TabHorz *HorzTab();
Korvane_TabAbout *AboutTab();
inline cDIBSectionRegion *MainRegion = nullptr;
inline cDIBSection *SkinDIB = nullptr;

// Sets every variable to its value at program load, then the fixed initial values
// that do not depend on start-up (colours, tab colours, math channel numbers).
void ResetState();

// ---- Start-up ----
int Main(int argc, char **argv);

// ---- Shared helper procedures ----
float LocaleStringToSingle(const QString &text);
QString FormatTimeValue(double t);
// Set a property by name on any control that has it (ButtonFillColor, ButtonCaption,
// ForeColor/BackColor); a plain widget without ForeColor/BackColor gets its palette set.
void SetButtonFillColorByState(QObject *control, bool state, int32_t colourTrue, int32_t colourFalse);
void SetButtonCaptionByState(QObject *control, bool state, const QString &captionTrue, const QString &captionFalse);
void SetColorsByState(QObject *control, bool state, int32_t foreTrue, int32_t backTrue, int32_t foreFalse,
                      int32_t backFalse);
QString GetAppInfoText();
// The version text "Ver2.0.6"
QString VersionText();

} // namespace Korvane_Global
