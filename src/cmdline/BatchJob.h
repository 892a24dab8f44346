#pragma once
// The batch job a command line names: one download, upload, conversion or
// file to open, plus the options that steer it. Filled by the command-line
// parser (CommandLine.h), carried out by the shell's batch execution.
//
// Ports. The command line's /COM=n names the n-th serial port. On this
// platform a port is a device path, and the number selects the n-th entry
// of the port enumeration (counting from 1). The parser does not enumerate
// ports: it keeps the number in `portNumber` and, for traceability in
// traces and messages, the classic name in `portName` ("COM%d" for 1 to 9,
// "\\.\COM%d" from 10 on). The shell resolves `portNumber` to a device path
// when it starts the job; `portNumber` 0 means "keep the port of the
// settings".
//
// Notifications. /NOTIFY=name names a Unix domain socket: `notifyClass` is
// the name as typed, `notifyPath` the socket path it resolves to
// ($XDG_RUNTIME_DIR/name, or the name itself when it holds a "/"), and
// `notifyListener` tells whether a listener accepted a connection at parse
// time (the "notification window" exists).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/GpsTime.h"
#include "core/PathLimit.h"
#include "core/ProtocolType.h"

namespace logvane::cmdline {

// Room of the texts, in characters (without a terminator). Paths take up
// to the system's path limit; a value longer than its room is refused with
// a message naming its keyword, never cut.
inline constexpr std::size_t kKeyTextMax = 16;
inline constexpr std::size_t kValueTextMax = core::kPathMax;
inline constexpr std::size_t kFilePathMax = core::kPathMax;
inline constexpr std::size_t kPilotNameMax = 80;
inline constexpr std::size_t kGliderIdMax = 20;
inline constexpr std::size_t kNotifyClassMax = 256;
inline constexpr std::size_t kCompetitionDirectoryMax = core::kPathMax;

// Job types (0 = none given).
enum JobType : std::int32_t {
  kJobNone = 0,
  kJobKmlLog = 1,
  kJobOziLog = 2,
  kJobIgcLog = 3,
  kJobMpsLog = 4,
  kJobReadOziWaypoints = 5,
  kJobWriteWaypoints = 6,
  kJobWriteWaypoints2 = 7,
  kJobIgcToKml = 8,
  kJobDatToKml = 9,
  kJobOpenFile = 10,
  kJobCompetition = 11,
  kJobWriteCtr = 13,
  kJobUserName = 14,
  kJobReadGeoWaypoints = 15,
  // The GPX file of logvane-cli download; the command line has no keyword for it.
  kJobGpxLog = 16,
};

// Instrument codes of the GPS option.
enum GpsCode : std::int32_t {
  kGpsGarmin = 0,
  kGpsMlr = 1,
  kGpsTopNav = 2,
  kGpsLogIt = 3,
  kGpsIqCompeo = 4,
  kGpsGraviter = 5,
  kGpsMagellan = 6,
  kGpsXcTrainer = 7,
  kGpsXctMxp = 8,
  kGpsFlymaster = 9,
  kGpsDsx = 10,
  kGpsMlrc = 11,
  kGpsIqBasic = 12,
  kGpsMtk = 13,
};

// Window modes of the WIN option.
inline constexpr std::int32_t kWindowHidden = 0;
inline constexpr std::int32_t kWindowNormal = 5;
inline constexpr std::int32_t kWindowMinimised = 6;

struct BatchJob {
  // Tokenizer work area.
  std::string keyText;  // upper case, at most kKeyTextMax characters
  std::string valueText;  // as typed, at most kValueTextMax characters
  bool valueTooLong = false;  // characters past kValueTextMax were typed
  std::int32_t tokenizerState = 0;  // 0 between tokens, 1 key, 2 value, 3 quoted value
  std::int32_t characterCount = 0;  // characters stored in the key or value so far

  std::int32_t jobType = kJobNone;
  std::int32_t gpsCode = kGpsGarmin;
  std::int32_t portNumber = 0;  // /COM=n; 0 = keep the port of the settings
  std::string portName;  // "COM%d" or "\\.\COM%d" for portNumber; empty when 0
  bool usb = false;
  std::string filePath;  // at most kFilePathMax characters
  bool overwrite = false;
  bool exitWhenDone = false;
  std::int32_t windowMode = kWindowNormal;
  std::string pilotName;  // at most kPilotNameMax characters
  std::string gliderId;  // at most kGliderIdMax characters
  std::string notifyClass;  // at most kNotifyClassMax characters
  std::string notifyPath;  // the socket the class name resolves to
  bool notifyListener = false;  // a listener accepted a connection at parse time
  std::uint32_t parseTick = 0;  // steady clock, ms, taken by NOTIFY
  std::uint32_t sessionNumber = 0;
  bool sessionGiven = false;
  std::int32_t dialogX = 0;
  std::int32_t dialogY = 0;
  std::int32_t competitionFormat = 0;  // 0 KML, 1 IGC
  std::int32_t competitionPilotNumber = -1;
  std::int32_t civlPilotNumber = -1;
  core::GpsTime filterTime = 0;  // 0 = none
  std::string competitionDirectory;  // at most kCompetitionDirectoryMax characters
  bool competitionSpecial = false;
  bool noSplit = false;
  bool noCheck = false;
  bool powerOff = false;

  // Identifier of the notifications: the session number when given, else
  // the parse tick.
  std::uint32_t notifyIdentifier() const { return sessionGiven ? sessionNumber : parseTick; }
  // Dialogs are placed only when both coordinates are non-zero.
  bool placesDialogs() const { return dialogX != 0 && dialogY != 0; }
};

// One row of the instrument table: the GPS value, its code, and what a track
// log download uses for it (no protocol: waypoint download only).
struct GpsCodeInfo {
  std::string_view name;
  std::int32_t code;
  std::optional<core::ProtocolType> trackLogProtocol;
  std::uint32_t trackLogBaudRate;  // 0 = the protocol's default
};

inline constexpr std::array<GpsCodeInfo, 14> kGpsCodes = {{
    {"GARMIN", kGpsGarmin, core::ProtocolType::GarminSerial, 0},
    {"MLR", kGpsMlr, core::ProtocolType::Mlr, 0},
    {"TOPNAV", kGpsTopNav, core::ProtocolType::TopNavigator, 0},
    {"LOGIT", kGpsLogIt, core::ProtocolType::LogIt, 57600},
    {"IQCOMPEO", kGpsIqCompeo, core::ProtocolType::FlytecIq, 0},
    {"GRAVITER", kGpsGraviter, core::ProtocolType::Graviter, 0},
    {"MAGELLAN", kGpsMagellan, core::ProtocolType::Magellan, 0},
    {"XCTRAINER", kGpsXcTrainer, core::ProtocolType::XcTrainer, 0},
    {"XCT_MXP", kGpsXctMxp, core::ProtocolType::XcTrainerMxp, 57600},
    {"FLYMASTER", kGpsFlymaster, core::ProtocolType::Flymaster, 0},
    {"DSX", kGpsDsx, core::ProtocolType::Dsx, 0},
    {"MLRC", kGpsMlrc, std::nullopt, 0},
    {"IQBASIC", kGpsIqBasic, core::ProtocolType::IqBasic, 0},
    {"MTK", kGpsMtk, core::ProtocolType::Mtk, 0},
}};

// The row of a GPS code, or null for a code outside the table.
const GpsCodeInfo* FindGpsCode(std::int32_t code);

// The protocol of a track log download for the job's GPS code: Garmin goes
// over USB (ProtocolType 8) with the USB flag. Nothing for MLRC.
std::optional<core::ProtocolType> TrackLogProtocol(const BatchJob& job);

// A short text naming the job as it was asked for, e.g. "KML_LOG=a.kml" or
// "COMP_LOG=IGC"; used in logs and in the shell's messages.
std::string JobDescription(const BatchJob& job);

}  // namespace logvane::cmdline
