#pragma once
// The main window's vocabulary: every command id, the menus in order with
// their item texts, the quick-download buttons, the accelerators and the
// toggle commands. The front ends build the window from these tables and
// hand each chosen command to the shell's dispatch.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace logvane::shell {

namespace cmd {
// File menu
inline constexpr int kSaveLogKml = 40115;
inline constexpr int kSaveLogAs = 40116;
inline constexpr int kOpenLog = 40117;
inline constexpr int kSaveWaypointsAs = 40118;
inline constexpr int kOpenWaypoints = 40047;
inline constexpr int kSaveIgc = 40043;
inline constexpr int kSaveIgcFromGps = 40072;
inline constexpr int kVerifyIgc = 40073;
inline constexpr int kAddIgcToCompOut = 40139;
inline constexpr int kSavePilotListCsv = 40143;
inline constexpr int kExit = 40019;
// Edit menu
inline constexpr int kNewWaypoint = 40038;
inline constexpr int kEditWaypoint = 40030;
inline constexpr int kDeleteWaypoints = 40031;
inline constexpr int kConvertPosition = 40032;
inline constexpr int kCalculateDistance = 40028;
inline constexpr int kSelectAll = 40042;
// Logs menu
inline constexpr int kReadGarmin = 40029;
inline constexpr int kReadGarminUsb = 40075;
inline constexpr int kReadIqCompeo = 40054;
inline constexpr int kReadAllIqTracks = 40119;
inline constexpr int kReadFlytec = 40085;
inline constexpr int kReadAllFlytecTracks = 40120;
inline constexpr int kReadXcTrainerMxp = 40091;
inline constexpr int kReadXcTrainer = 40071;
inline constexpr int kReadTopNavPwc = 40090;
inline constexpr int kReadTopNavigator = 40039;
inline constexpr int kReadLogIt57600 = 40010;
inline constexpr int kReadLogIt38400 = 40011;
inline constexpr int kReadLogIt19200 = 40012;
inline constexpr int kReadTracklogger = 40069;
inline constexpr int kReadMlr = 40004;
inline constexpr int kReadLeonardo = 40137;
inline constexpr int kReadGraviterAll = 40058;
inline constexpr int kReadGraviterLast = 40056;
inline constexpr int kReadMagellan = 40065;
inline constexpr int kReadFlymaster = 40126;
inline constexpr int kReadDsx = 40148;
inline constexpr int kReadMtk = 40154;
inline constexpr int kReadIqBasic = 40155;
// Wpts menu
inline constexpr int kWptReadGarmin = 40027;
inline constexpr int kWptReadGarminUsb = 40078;
inline constexpr int kWptReadCompeo = 40055;
inline constexpr int kWptReadFlytec = 40086;
inline constexpr int kWptReadMlrNmea = 40033;
inline constexpr int kWptReadMlrFast = 40150;
inline constexpr int kWptReadMagellan = 40066;
inline constexpr int kWptReadTopNavigator = 40053;
inline constexpr int kWptReadXcTrainer = 40076;
inline constexpr int kWptSendGarmin = 40021;
inline constexpr int kWptSendGarminUsb = 40022;
inline constexpr int kWptSendCompeoName = 40018;
inline constexpr int kWptSendFlytecName = 40023;
inline constexpr int kWptSendMlr = 40007;
inline constexpr int kWptSendMagellan = 40008;
inline constexpr int kWptSendTopNavigator = 40009;
inline constexpr int kWptSendXcTrainer = 40013;
inline constexpr int kWptSendLeonardo = 40138;
inline constexpr int kWptSendCompeoId = 40134;
inline constexpr int kWptSendCompeoIdName = 40096;
inline constexpr int kWptSendFlytecId = 40135;
inline constexpr int kWptSendFlytecIdName = 40097;
// CTR menu
inline constexpr int kCtrSendCompeo = 40098;
inline constexpr int kCtrSendFlytec = 40099;
inline constexpr int kCtrSendGarmin = 40106;
inline constexpr int kCtrSendGarminUsb = 40107;
inline constexpr int kCtrReadCompeo = 40109;
inline constexpr int kCtrReadFlytec = 40110;
inline constexpr int kCtrReadFile = 40100;
inline constexpr int kCtrWriteFile = 40108;
inline constexpr int kCtrEdit = 40104;
inline constexpr int kCtrNew = 40105;
inline constexpr int kCtrDelete = 40111;
inline constexpr int kCtrShowAsWaypoints = 40112;
inline constexpr int kCtrWriteGpx = 40149;
// Misc menu
inline constexpr int kSetComPort = 40006;
inline constexpr int kRotateTrack = 40124;
inline constexpr int kSetLoopFlightGap = 40151;
inline constexpr int kTrackLogFilter = 40088;
inline constexpr int kSetTrackGapTime = 40136;
inline constexpr int kOlcFromIgcBuffer = 40095;
inline constexpr int kOlcFromSelection = 40094;
inline constexpr int kWptsAsGarminLog = 40017;
inline constexpr int kWptsAsGarminLogUsb = 40092;
inline constexpr int kGarminPowerOff = 40144;
inline constexpr int kGarminUsbCheckWaypoints = 40142;
inline constexpr int kEraseLogIt = 40014;
inline constexpr int kWriteLogItName = 40015;
inline constexpr int kReadLogItData = 40016;
inline constexpr int kWriteFlymasterName = 40145;
inline constexpr int kSetFlymasterAltitudeAlarm = 40157;
inline constexpr int kFlymasterPowerOff = 40146;
inline constexpr int kWriteDsxPilotData = 40153;
inline constexpr int kEraseMtk = 40156;
inline constexpr int kCompetitionMode = 40121;
// View menu
inline constexpr int kViewTrackLog = 40025;
inline constexpr int kViewWaypoints = 40024;
inline constexpr int kViewPilotList = 40129;
inline constexpr int kViewCtr = 40101;
inline constexpr int kShowTrack = 40141;
inline constexpr int kSmallListSize = 40131;
inline constexpr int kDefaultListSize = 40132;
inline constexpr int kLargeListSize = 40133;
// Help menu
inline constexpr int kAbout = 40005;
inline constexpr int kDumpDebugData = 40079;
inline constexpr int kClearDebugData = 40080;
inline constexpr int kTest = 40140;
// Without a menu item
inline constexpr int kSaveLogButton = 1315;
inline constexpr int kUtmCheckBox = 1018;
inline constexpr int kAbortTransfer = 1102;
inline constexpr int kExitButton = 1010;
inline constexpr int kCopyTrack = 40083;
inline constexpr int kShortTitle = 40130;
}  // namespace cmd

// Control ids of the main window that are no commands.
namespace control {
inline constexpr int kInstrumentLine = 1098;
inline constexpr int kStatusLine = 1097;
inline constexpr int kSelectLabel = 1100;
inline constexpr int kList = 1101;
}  // namespace control

struct MenuItem {
  int id;
  std::string_view text;  // with "&" mnemonics and "\t" before the accelerator's name
};

struct Menu {
  std::string_view title;
  std::span<const MenuItem> items;
};

// The menu bar, left to right.
std::span<const Menu> MenuBar();

// The text of a command's menu item, or nothing for commands without one.
std::optional<std::string_view> MenuText(int id);

// Every command id the window knows: menu items and the commands without
// a menu item.
std::span<const int> AllCommandIds();

enum class ControlKind { StaticText, ListView, PushButton, CheckBox };

// One control of the main window's template, in dialog units.
struct ControlTemplate {
  int id;
  ControlKind kind;
  int x;
  int y;
  int width;
  int height;  // for the list: the window's height - 100
  std::string_view text;
};

// The controls in template order.
std::span<const ControlTemplate> MainWindowControls();

inline constexpr int kWindowWidth = 342;  // dialog units
inline constexpr int kSmallWindowHeight = 200;
inline constexpr int kDefaultWindowHeight = 310;
inline constexpr int kListHeightMargin = 100;  // list height = window height - 100
inline constexpr std::string_view kWindowClass = "Logvane";
inline constexpr std::string_view kInitialTitle = "Logvane";

// Accelerators: a key with Ctrl and optionally Alt or Shift.
struct Accelerator {
  char key;  // '0'..'9' or 'A'..'Z'
  bool alt;
  bool shift;
  int id;
};

std::span<const Accelerator> Accelerators();

// The command an accelerator runs, or nothing.
std::optional<int> AcceleratorCommand(char key, bool alt, bool shift);

// The tip of a command that is disabled because its part of the program is
// not there yet.
inline constexpr std::string_view kMissingPartTip = "Not available yet: this part of Logvane is still missing";

// The toggle commands whose check mark shows an option.
std::span<const int> ToggleCommands();

}  // namespace logvane::shell
