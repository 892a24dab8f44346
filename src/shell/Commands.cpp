#include "shell/Commands.h"

#include <array>

namespace logvane::shell {

namespace {

using namespace cmd;

constexpr MenuItem kFileMenu[] = {
    {kSaveLogKml, "&Save log (Wingbook/.kml)\tCtrl+S"},
    {kSaveLogAs, "Save log &As..."},
    {kOpenLog, "&Open log\tCtrl+O"},
    {kSaveWaypointsAs, "Save &wpts. As..."},
    {kOpenWaypoints, "Open wpts.\tCtrl+W"},
    {kSaveIgc, "Save log in &IGC format\tCtrl+I"},
    {kSaveIgcFromGps, "Save IGC log from &GPS"},
    {kVerifyIgc, "&Verify IGC log from Logvane\tCtrl+V"},
    {kAddIgcToCompOut, "Add IGC file to &comp. output"},
    {kSavePilotListCsv, "Save pilot list as .csv"},
    {kExit, "E&xit"},
};

constexpr MenuItem kEditMenu[] = {
    {kNewWaypoint, "&New waypoint"},
    {kEditWaypoint, "&Edit waypoint"},
    {kDeleteWaypoints, "&Delete waypoint(s)"},
    {kConvertPosition, "Convert &Position"},
    {kCalculateDistance, "&Calculate distance"},
    {kSelectAll, "Select &all\tCtrl-A"},
};

constexpr MenuItem kLogsMenu[] = {
    {kReadGarmin, "Read &Garmin\tCtrl+G"},
    {kReadGarminUsb, "Read Garmin &USB\tCtrl+U"},
    {kReadIqCompeo, "Read &IQ-Compeo(+)/Competino(+)\tCtrl+E"},
    {kReadAllIqTracks, "Read all &IQ Tracks"},
    {kReadFlytec, "Read &Flytec 50xx/60xx\tCtrl+F"},
    {kReadAllFlytecTracks, "Read all &Flytec Tracks"},
    {kReadXcTrainerMxp, "Read &XC Trainer (MXP at 57600)\tCtrl+X"},
    {kReadXcTrainer, "Read &XC Trainer (57600)"},
    {kReadTopNavPwc, "Read &Top Nav (PWC2002 at 57600)\tCtrl+T"},
    {kReadTopNavigator, "Read &Top Navigator (TNCM)\tCtrl+Alt+T"},
    {kReadLogIt57600, "Read Log It (&57600)\tCtrl+L"},
    {kReadLogIt38400, "Read Log It (&38400)"},
    {kReadLogIt19200, "Read Log It (&19200)"},
    {kReadTracklogger, "Read Tracklogger (115&200)"},
    {kReadMlr, "Read &MLR\tCtrl+M"},
    {kReadLeonardo, "Read Digifly Leonardo\tCtrl+R"},
    {kReadGraviterAll, "Read Digifly Graviter (all tracks)"},
    {kReadGraviterLast, "Read Graviter (last?)"},
    {kReadMagellan, "Read Magella&n (9600)\tCtrl+N"},
    {kReadFlymaster, "Read Fl&ymaster\tCtrl+Y"},
    {kReadDsx, "Read DSX"},
    {kReadMtk, "Read MTK/Pentagram"},
    {kReadIqBasic, "Read IQ Basic / Flytec 6015"},
};

constexpr MenuItem kWptsMenu[] = {
    {kWptReadGarmin, "Read &Garmin"},
    {kWptReadGarminUsb, "Read Garmin (&USB)"},
    {kWptReadCompeo, "Read &Compeo(+)/Competino(+)"},
    {kWptReadFlytec, "Read &Flytec 50xx/60xx"},
    {kWptReadMlrNmea, "Read &MLR (NMEA)"},
    {kWptReadMlrFast, "Read &MLR (Fast)"},
    {kWptReadMagellan, "Read M&agellan (9600)"},
    {kWptReadTopNavigator, "Read &Top Navigator"},
    {kWptReadXcTrainer, "Read &XC Trainer"},
    {kWptSendGarmin, "Send to &Garmin"},
    {kWptSendGarminUsb, "Send to Garmin (&USB)"},
    {kWptSendCompeoName, "Send to &Compeo(+)/Competino(+) (Only Name)"},
    {kWptSendFlytecName, "Send to &Flytec 50xx/60xx (Only Name)"},
    {kWptSendMlr, "Send to &MLR"},
    {kWptSendMagellan, "Send to M&agellan (9600)"},
    {kWptSendTopNavigator, "Send to &Top Navigator"},
    {kWptSendXcTrainer, "Send to &XC Trainer"},
    {kWptSendLeonardo, "Send to Digifly &Leonardo"},
    {kWptSendCompeoId, "Send to Compeo(+)/Competino(+) (Only ID)"},
    {kWptSendCompeoIdName, "Send to Compeo(+)/Competino(+) (ID+Name)"},
    {kWptSendFlytecId, "Send to Flytec 50xx/60xx (Only ID)"},
    {kWptSendFlytecIdName, "Send to Flytec 50xx/60xx (ID+Name)"},
};

constexpr MenuItem kCtrMenu[] = {
    {kCtrSendCompeo, "Send to &Compeo/Competino"},
    {kCtrSendFlytec, "Send to &Flytec 50xx/60xx"},
    {kCtrSendGarmin, "Send to &Garmin as a log"},
    {kCtrSendGarminUsb, "Send to Garmin &USB as a log"},
    {kCtrReadCompeo, "Read from &Compeo/Competino"},
    {kCtrReadFlytec, "Read from &Flytec 50xx/60xx"},
    {kCtrReadFile, "&Read CTR(s) from file"},
    {kCtrWriteFile, "&Write CTR(s) to file"},
    {kCtrEdit, "&Edit CTR"},
    {kCtrNew, "&New CTR"},
    {kCtrDelete, "&Delete CTR(s)"},
    {kCtrShowAsWaypoints, "&Show CTR as waypoints"},
    {kCtrWriteGpx, "Write CTR(s) to .gp&x file"},
};

constexpr MenuItem kMiscMenu[] = {
    {kSetComPort, "Set &COM port"},
    {kRotateTrack, "Rotate Track"},
    {kSetLoopFlightGap, "Set loop flight gap"},
    {kTrackLogFilter, "&Track log filter (speed analysis)"},
    {kSetTrackGapTime, "Set track &gap filter time"},
    {kOlcFromIgcBuffer, "&OLC statistics (use IGC buffer)"},
    {kOlcFromSelection, "OLC statistics (use selected pos.)"},
    {kWptsAsGarminLog, "Send wpts. as Garmin log (COM)"},
    {kWptsAsGarminLogUsb, "Send wpts. as Garmin log (USB)"},
    {kGarminPowerOff, "Pwr off after wpts wr && log read "},
    {kGarminUsbCheckWaypoints, "USB && comp. mode: Check wpts"},
    {kEraseLogIt, "&Erase LogIt track"},
    {kWriteLogItName, "Write LogIt &Name"},
    {kReadLogItData, "Read LogIt &Data"},
    {kWriteFlymasterName, "Write Flymaster Name"},
    {kSetFlymasterAltitudeAlarm, "Set Flymaster altitude alarm"},
    {kFlymasterPowerOff, "Pwr off after log read"},
    {kWriteDsxPilotData, "Write DSX pilot data"},
    {kEraseMtk, "Erase MTK/Pentagram"},
    {kCompetitionMode, "Competition &Mode"},
};

constexpr MenuItem kViewMenu[] = {
    {kViewTrackLog, "&Tracklog\tCtrl+1"},
    {kViewWaypoints, "&Waypoints\tCtrl+2"},
    {kViewPilotList, "&Pilot List\tCtrl+3"},
    {kViewCtr, "&CTR\tCtrl+4"},
    {kShowTrack, "&Show track"},
    {kSmallListSize, "Set small list size\tCtrl+Alt+0"},
    {kDefaultListSize, "Set default list size\tCtrl+Alt+1"},
    {kLargeListSize, "Set large list size\tCtrl+Alt+2"},
};

constexpr MenuItem kHelpMenu[] = {
    {kAbout, "&About Logvane"},
    {kDumpDebugData, "&Dump Debug Data"},
    {kClearDebugData, "&Clear Debug Data"},
    {kTest, "&Test"},
};

constexpr Menu kMenuBar[] = {
    {"&File", kFileMenu}, {"&Edit", kEditMenu}, {"&Logs", kLogsMenu}, {"&Wpts", kWptsMenu},
    {"&CTR", kCtrMenu},   {"&Misc", kMiscMenu}, {"&View", kViewMenu}, {"&Help", kHelpMenu},
};

constexpr int kWithoutMenu[] = {kSaveLogButton, kUtmCheckBox, kAbortTransfer,
                                kExitButton,    kCopyTrack,   kShortTitle};

constexpr std::size_t CountIds() {
  std::size_t n = std::size(kWithoutMenu);
  for (const Menu& menu : kMenuBar) n += menu.items.size();
  return n;
}

constexpr auto BuildIds() {
  std::array<int, CountIds()> ids{};
  std::size_t i = 0;
  for (const Menu& menu : kMenuBar) {
    for (const MenuItem& item : menu.items) ids[i++] = item.id;
  }
  for (const int id : kWithoutMenu) ids[i++] = id;
  return ids;
}

constexpr auto kAllIds = BuildIds();

constexpr ControlTemplate kControls[] = {
    {control::kInstrumentLine, ControlKind::StaticText, 7, 50, 328, 8, "Product"},
    {control::kStatusLine, ControlKind::StaticText, 7, 64, 328, 8, "Status"},
    {control::kSelectLabel, ControlKind::StaticText, 7, 78, 62, 8, "&Select item(s)"},
    {control::kList, ControlKind::ListView, 7, 93, 328, kDefaultWindowHeight - kListHeightMargin,
     ""},
    {kReadGarmin, ControlKind::PushButton, 7, 7, 62, 14, "Garmin (RS232)"},
    {kReadGarminUsb, ControlKind::PushButton, 7, 25, 62, 14, "Garmin (USB)"},
    {kReadIqCompeo, ControlKind::PushButton, 73, 7, 69, 14, "Compeo/Competino"},
    {kReadFlytec, ControlKind::PushButton, 73, 25, 69, 14, "Flytec 5020/5030"},
    {kReadXcTrainerMxp, ControlKind::PushButton, 146, 7, 65, 14, "XC Trainer (MXP)"},
    {kReadMlr, ControlKind::PushButton, 146, 25, 65, 14, "MLR / Digifly"},
    {kReadTopNavPwc, ControlKind::PushButton, 215, 7, 65, 14, "TopNav (2002)"},
    {kReadLogIt57600, ControlKind::PushButton, 215, 25, 65, 14, "Log_It"},
    {kSaveLogButton, ControlKind::PushButton, 288, 7, 47, 33, "Save log\r\n(Flight &Data)"},
    {kUtmCheckBox, ControlKind::CheckBox, 169, 77, 32, 10, "&UTM"},
    {kAbortTransfer, ControlKind::PushButton, 224, 72, 50, 14, "&Abort transfer"},
    {kExitButton, ControlKind::PushButton, 285, 72, 50, 14, "E&xit"},
};

constexpr Accelerator kAccelerators[] = {
    {'0', true, false, kSmallListSize},   {'1', false, false, kViewTrackLog},
    {'1', true, false, kDefaultListSize}, {'2', false, false, kViewWaypoints},
    {'2', true, false, kLargeListSize},   {'3', false, false, kViewPilotList},
    {'4', false, false, kViewCtr},        {'A', false, false, kSelectAll},
    {'C', false, false, kCopyTrack},      {'C', true, false, kShortTitle},
    {'C', false, true, kShortTitle},      {'E', false, false, kReadIqCompeo},
    {'F', false, false, kReadFlytec},     {'G', false, false, kReadGarmin},
    {'I', false, false, kSaveIgc},        {'L', false, false, kReadLogIt57600},
    {'M', false, false, kReadMlr},        {'N', false, false, kReadMagellan},
    {'O', false, false, kOpenLog},        {'R', false, false, kReadLeonardo},
    {'S', false, false, kSaveLogButton},  {'T', false, false, kReadTopNavPwc},
    {'T', true, false, kReadTopNavigator}, {'U', false, false, kReadGarminUsb},
    {'V', false, false, kVerifyIgc},      {'W', false, false, kOpenWaypoints},
    {'X', false, false, kReadXcTrainerMxp}, {'Y', false, false, kReadFlymaster},
};

constexpr int kToggles[] = {kTrackLogFilter, kAddIgcToCompOut, kGarminUsbCheckWaypoints,
                            kGarminPowerOff, kFlymasterPowerOff};

}  // namespace

std::span<const Menu> MenuBar() { return kMenuBar; }

std::optional<std::string_view> MenuText(int id) {
  for (const Menu& menu : kMenuBar) {
    for (const MenuItem& item : menu.items) {
      if (item.id == id) return item.text;
    }
  }
  return std::nullopt;
}

std::span<const int> AllCommandIds() { return kAllIds; }

std::span<const ControlTemplate> MainWindowControls() { return kControls; }

std::span<const Accelerator> Accelerators() { return kAccelerators; }

std::optional<int> AcceleratorCommand(char key, bool alt, bool shift) {
  for (const Accelerator& a : kAccelerators) {
    if (a.key == key && a.alt == alt && a.shift == shift) return a.id;
  }
  return std::nullopt;
}

std::span<const int> ToggleCommands() { return kToggles; }

}  // namespace logvane::shell
