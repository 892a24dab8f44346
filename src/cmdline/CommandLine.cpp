#include "cmdline/CommandLine.h"

#include <array>
#include <chrono>
#include <initializer_list>
#include <new>
#include <utility>

#include "core/NumberText.h"

namespace logvane::cmdline {
namespace {

constexpr std::int32_t kReaderLimit = 2147483647;

void Fail(ui::MessageBoxes& ui, std::string text) {
  ui::ShowError(ui, std::move(text), std::string(kParseCaption));
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperAscii(c);
  return result;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// Digits, then blanks to the end. 0 and the value, or -1.
int ReadDigitsToEnd(std::string_view text, std::int32_t& value) {
  std::int32_t number = 0;
  while (!text.empty() && IsDigit(text.front())) {
    const std::int32_t digit = text.front() - '0';
    if (number > (kReaderLimit - digit) / 10) return -1;
    number = number * 10 + digit;
    text.remove_prefix(1);
  }
  if (!SkipBlanks(text).empty()) return -1;
  value = number;
  return 0;
}

// The refusal of a value longer than the room it goes into.
void FailTooLong(ui::MessageBoxes& ui, std::string_view key, std::size_t limit) {
  Fail(ui, "Too long value of " + std::string(key) + " (at most " + std::to_string(limit) +
               " characters)");
}

// 0 when the job's value fits in limit characters, else -1 after the message.
int CheckLength(const BatchJob& job, OptionContext& context, std::size_t limit) {
  if (job.valueText.size() <= limit) return 0;
  FailTooLong(context.ui, job.keyText, limit);
  return -1;
}

std::uint32_t SteadyTickMs() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// --- Option handlers: each gets the job with a complete token. ---

using Handler = int (*)(BatchJob& job, OptionContext& context);

template <std::int32_t JobTypeValue>
int FileJob(BatchJob& job, OptionContext& context, std::string_view missingMessage) {
  if (job.valueText.empty()) {
    Fail(context.ui, std::string(missingMessage));
    return -1;
  }
  if (CheckLength(job, context, kFilePathMax) != 0) return -1;
  job.jobType = JobTypeValue;
  job.filePath = job.valueText;
  return 0;
}

constexpr std::string_view kMissingLogFile = "Missing log file name";
constexpr std::string_view kMissingWptFile = "Missing wpt file name";

int OnKmlLog(BatchJob& j, OptionContext& c) { return FileJob<kJobKmlLog>(j, c, kMissingLogFile); }
int OnOziLog(BatchJob& j, OptionContext& c) { return FileJob<kJobOziLog>(j, c, kMissingLogFile); }
int OnIgcLog(BatchJob& j, OptionContext& c) {
  return FileJob<kJobIgcLog>(j, c, "Missing log file directory name");
}
int OnMpsLog(BatchJob& j, OptionContext& c) { return FileJob<kJobMpsLog>(j, c, kMissingLogFile); }
int OnRdWpt(BatchJob& j, OptionContext& c) {
  return FileJob<kJobReadOziWaypoints>(j, c, kMissingWptFile);
}
int OnWrWpt(BatchJob& j, OptionContext& c) {
  return FileJob<kJobWriteWaypoints>(j, c, kMissingWptFile);
}
int OnWrWpt2(BatchJob& j, OptionContext& c) {
  return FileJob<kJobWriteWaypoints2>(j, c, kMissingWptFile);
}
int OnIgc2Kml(BatchJob& j, OptionContext& c) {
  return FileJob<kJobIgcToKml>(j, c, "Missing IGC/KML file name");
}
int OnDat2Kml(BatchJob& j, OptionContext& c) {
  return FileJob<kJobDatToKml>(j, c, "Missing DAT/KML file name");
}
int OnLogFile(BatchJob& j, OptionContext& c) {
  return FileJob<kJobOpenFile>(j, c, "Missing track log file name");
}
int OnWrCtr(BatchJob& j, OptionContext& c) {
  return FileJob<kJobWriteCtr>(j, c, "Missing CTR file name");
}
int OnRdGeoWpt(BatchJob& j, OptionContext& c) {
  return FileJob<kJobReadGeoWaypoints>(j, c, kMissingWptFile);
}

int OnCompLog(BatchJob& job, OptionContext& context) {
  const std::string value = Upper(job.valueText);
  if (value == "KML") {
    job.competitionFormat = 0;
  } else if (value == "IGC") {
    job.competitionFormat = 1;
  } else {
    Fail(context.ui, "Bad competition fle type");
    return -1;
  }
  job.jobType = kJobCompetition;
  return 0;
}

int OnUserName(BatchJob& job, OptionContext& context) {
  if (job.valueText.empty()) {
    Fail(context.ui, "Missing username");
    return -1;
  }
  if (CheckLength(job, context, kPilotNameMax) != 0) return -1;
  job.jobType = kJobUserName;
  job.pilotName = job.valueText;
  return 0;
}

int OnCom(BatchJob& job, OptionContext& context) {
  std::int32_t port = 0;
  if (job.valueText.empty() || !AllDigits(job.valueText) ||
      ReadDigitsToEnd(job.valueText, port) < 0 || port == 0) {
    Fail(context.ui, "Bad COM port");
    return -1;
  }
  job.portNumber = port;
  job.portName = (port <= 9 ? "COM" : "\\\\.\\COM") + std::to_string(port);
  return 0;
}

int OnUsb(BatchJob& job, OptionContext&) {
  job.usb = true;
  return 0;
}

int OnGps(BatchJob& job, OptionContext& context) {
  const std::string value = Upper(job.valueText);
  for (const GpsCodeInfo& info : kGpsCodes) {
    if (info.name == value) {
      job.gpsCode = info.code;
      return 0;
    }
  }
  Fail(context.ui, "Bad GPS type");
  return -1;
}

int OnPilot(BatchJob& job, OptionContext& context) {
  if (CheckLength(job, context, kPilotNameMax) != 0) return -1;
  if (!job.valueText.empty()) job.pilotName = job.valueText;
  return 0;
}

int OnId(BatchJob& job, OptionContext& context) {
  if (CheckLength(job, context, kGliderIdMax) != 0) return -1;
  if (!job.valueText.empty()) job.gliderId = job.valueText;
  return 0;
}

int OnExit(BatchJob& job, OptionContext&) {
  job.exitWhenDone = true;
  return 0;
}

int OnOverwrite(BatchJob& job, OptionContext&) {
  job.overwrite = true;
  return 0;
}

int OnWin(BatchJob& job, OptionContext& context) {
  if (job.valueText == "0") {
    job.windowMode = kWindowHidden;
  } else if (job.valueText == "1") {
    job.windowMode = kWindowMinimised;
  } else if (job.valueText == "2") {
    job.windowMode = kWindowNormal;
  } else {
    Fail(context.ui, "Bad window size");
    return -1;
  }
  return 0;
}

int OnCompSpecial(BatchJob& job, OptionContext&) {
  job.competitionSpecial = true;
  return 0;
}

int OnCompDir(BatchJob& job, OptionContext& context) {
  if (job.valueText.empty()) {
    Fail(context.ui, "Missing competition directory name");
    return -1;
  }
  if (CheckLength(job, context, kCompetitionDirectoryMax) != 0) return -1;
  job.competitionDirectory = job.valueText;
  return 0;
}

int OnCompFs(BatchJob& job, OptionContext& context) {
  if (job.valueText.empty()) {
    Fail(context.ui, "Missing flight score file name");
    return -1;
  }
  if (!context.seams.readPilotList) {
    Fail(context.ui, "Pilot lists are not yet supported");
    context.workFailed = true;
    return -1;
  }
  // The reader has shown its own message on a failure.
  if (context.seams.readPilotList(job.valueText) < 0) {
    context.workFailed = true;
    return -1;
  }
  context.pilotListRead = true;
  return 0;
}

int OnCompId(BatchJob& job, OptionContext& context) {
  if (ReadUnsignedValue(job.valueText, job.competitionPilotNumber) < 0) {
    Fail(context.ui, "Bad COMPID value");
    return -1;
  }
  return 0;
}

int OnCivlId(BatchJob& job, OptionContext& context) {
  if (ReadUnsignedValue(job.valueText, job.civlPilotNumber) < 0) {
    Fail(context.ui, "Bad CIVLID value");
    return -1;
  }
  return 0;
}

int OnFilter(BatchJob& job, OptionContext& context) {
  if (ReadFilterTime(job.valueText, job.filterTime) < 0) {
    Fail(context.ui, "Bad track log filter time");
    return -1;
  }
  return 0;
}

int OnNotify(BatchJob& job, OptionContext& context) {
  if (job.valueText.empty()) {
    Fail(context.ui, "Missing window class name");
    return -1;
  }
  if (CheckLength(job, context, kNotifyClassMax) != 0) return -1;
  job.notifyClass = job.valueText;
  job.notifyPath = context.seams.resolveNotifyPath
                       ? context.seams.resolveNotifyPath(job.notifyClass)
                       : job.notifyClass;
  job.notifyListener = !job.notifyPath.empty() && context.seams.notifyListenerExists &&
                       context.seams.notifyListenerExists(job.notifyPath);
  job.parseTick = SteadyTickMs();
  return 0;
}

int OnNoSplit(BatchJob& job, OptionContext&) {
  job.noSplit = true;
  return 0;
}

int OnSession(BatchJob& job, OptionContext& context) {
  if (job.valueText.empty()) {
    Fail(context.ui, "Missing session number");
    return -1;
  }
  std::uint64_t number = 0;
  for (char c : job.valueText) {
    // A number past 32 bits would wrap into another session's identifier.
    if (!IsDigit(c) || (number = number * 10 + static_cast<std::uint64_t>(c - '0')) > 0xFFFFFFFFu) {
      Fail(context.ui, "Bad session number");
      return -1;
    }
  }
  job.sessionNumber = static_cast<std::uint32_t>(number);
  job.sessionGiven = true;
  return 0;
}

int OnNoCheck(BatchJob& job, OptionContext&) {
  job.noCheck = true;
  return 0;
}

int OnPwrOff(BatchJob& job, OptionContext&) {
  job.powerOff = true;
  return 0;
}

int OnSendLog(BatchJob& job, OptionContext& context) {
  std::int32_t seconds = 0;
  if (ReadUnsignedValue(job.valueText, seconds) < 0) {
    Fail(context.ui, "Bad SENDLOG value");
    return -1;
  }
  context.sendLogInterval = static_cast<std::uint32_t>(seconds);
  return 0;
}

int OnPosX(BatchJob& job, OptionContext& context) {
  if (ReadSignedValue(job.valueText, job.dialogX) < 0) {
    Fail(context.ui, "Bad POSX value");
    return -1;
  }
  return 0;
}

int OnPosY(BatchJob& job, OptionContext& context) {
  if (ReadSignedValue(job.valueText, job.dialogY) < 0) {
    Fail(context.ui, "Bad POSX value");  // the program's text for both coordinates
    return -1;
  }
  return 0;
}

struct Keyword {
  std::string_view key;
  Handler handler;
};

constexpr std::array<Keyword, 37> kKeywords = {{
    {"KML_LOG", OnKmlLog},       {"OZI_LOG", OnOziLog},
    {"RD_LOG", OnOziLog},        {"IGC_LOG", OnIgcLog},
    {"MPS_LOG", OnMpsLog},       {"RD_WPT", OnRdWpt},
    {"WR_WPT", OnWrWpt},         {"WR_WPT2", OnWrWpt2},
    {"IGC2KML", OnIgc2Kml},      {"DAT2KML", OnDat2Kml},
    {"LOGFILE", OnLogFile},      {"COMP_LOG", OnCompLog},
    {"WR_CTR", OnWrCtr},         {"USERNAME", OnUserName},
    {"RD_GEO_WPT", OnRdGeoWpt},  {"COM", OnCom},
    {"USB", OnUsb},              {"GPS", OnGps},
    {"PILOT", OnPilot},          {"ID", OnId},
    {"EXIT", OnExit},            {"OVERWRITE", OnOverwrite},
    {"WIN", OnWin},              {"COMP_SPECIAL", OnCompSpecial},
    {"COMP_DIR", OnCompDir},     {"COMP_FS", OnCompFs},
    {"COMPID", OnCompId},        {"CIVLID", OnCivlId},
    {"FILTER", OnFilter},        {"NOTIFY", OnNotify},
    {"NOSPLIT", OnNoSplit},      {"SESSION", OnSession},
    {"NOCHECK", OnNoCheck},      {"PWROFF", OnPwrOff},
    {"SENDLOG", OnSendLog},      {"POSX", OnPosX},
    {"POSY", OnPosY},
}};

const Keyword* FindKeyword(std::string_view key) {
  for (const Keyword& keyword : kKeywords) {
    if (keyword.key == key) return &keyword;
  }
  return nullptr;
}

// The key of the text's first token as the tokenizer stores it: upper
// case, cut to its room, ended by a blank or "=".
std::string FirstKey(std::string_view text) {
  BatchJob scratch;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\0';
    if (TokenizerStep(scratch, c) != kTokenConsumed || scratch.tokenizerState != 1) break;
  }
  return scratch.keyText;
}

// A text that begins with "/" and is no keyword of the grammar, naming an
// existing file: an absolute path passed as the file to open.
bool IsAbsoluteFileToOpen(std::string_view text, const ParseSeams& seams) {
  if (text.empty() || text.front() != '/' || !seams.existingFile) return false;
  if (FindKeyword(FirstKey(text)) != nullptr) return false;
  return seams.existingFile(std::string(text));
}

// The file to open of a line without keywords: job type 10, GPS code 0.
ParseResult FileToOpen(std::string_view text, ui::MessageBoxes& ui, std::unique_ptr<BatchJob> job) {
  ParseResult result;
  if (text.size() > kFilePathMax) {
    Fail(ui, "Too long file name (at most " + std::to_string(kFilePathMax) + " characters)");
    result.status = -1;
    result.exitCode = kExitLineError;
    return result;
  }
  job->filePath = std::string(text);
  job->jobType = kJobOpenFile;
  job->gpsCode = kGpsGarmin;
  result.job = std::move(job);
  return result;
}

// One row of the job check: the GPS codes a job type allows.
struct JobCheck {
  std::uint32_t jobTypes;  // bit n: job type n
  std::uint32_t allowedGpsCodes;  // bit n: GPS code n
  bool checksUsb;
  std::string_view message;
};

constexpr std::uint32_t Bits(std::initializer_list<std::int32_t> numbers) {
  std::uint32_t mask = 0;
  for (std::int32_t n : numbers) mask |= 1u << n;
  return mask;
}

constexpr std::uint32_t kAllGpsCodes = (1u << 14) - 1;

constexpr std::array<JobCheck, 7> kJobChecks = {{
      {Bits({kJobKmlLog, kJobOziLog, kJobMpsLog}), kAllGpsCodes & ~Bits({kGpsMlrc}), true,
       "Unsupported GPS for track log download"},
      {Bits({kJobIgcLog}),
       Bits({kGpsGarmin, kGpsMlr, kGpsLogIt, kGpsIqCompeo, kGpsMagellan, kGpsXcTrainer,
              kGpsXctMxp, kGpsFlymaster, kGpsDsx, kGpsIqBasic, kGpsMtk}),
       true, "Unsupported GPS for IGC track log download"},
      {Bits({kJobReadOziWaypoints, kJobReadGeoWaypoints}),
       Bits({kGpsGarmin, kGpsMlr, kGpsIqCompeo, kGpsMlrc}), true,
       "Unsupported GPS for waypoint download"},
      {Bits({kJobWriteWaypoints, kJobWriteWaypoints2}),
       Bits({kGpsGarmin, kGpsMlr, kGpsTopNav, kGpsIqCompeo, kGpsMagellan, kGpsXcTrainer}), true,
       "Unsupported GPS for track log upload"},
      {Bits({kJobWriteCtr}), Bits({kGpsGarmin, kGpsIqCompeo}), true, "Unsupported GPS for CTR upload"},
      {Bits({kJobCompetition}), kAllGpsCodes & ~Bits({kGpsMlrc}), true,
       "Unsupported GPS for track log download"},
      {Bits({kJobUserName}), Bits({kGpsFlymaster}), false, "Unsupported GPS for username upload"},
}};

}  // namespace

int TokenizerStep(BatchJob& job, char c) {
  const bool blankOrEnd = c == ' ' || c == '\0';
  switch (job.tokenizerState) {
    case 0:
      if (c == '/') {
        job.keyText.clear();
        job.valueText.clear();
        job.valueTooLong = false;
        job.characterCount = 0;
        job.tokenizerState = 1;
        return kTokenConsumed;
      }
      return blankOrEnd ? kTokenConsumed : kTokenError;
    case 1:
      if (blankOrEnd) {
        job.tokenizerState = 0;
        return kTokenComplete;
      }
      if (c == '=') {
        job.characterCount = 0;
        job.tokenizerState = 2;
        return kTokenConsumed;
      }
      if (job.keyText.size() < kKeyTextMax) {
        job.keyText.push_back(UpperAscii(c));
        job.characterCount = static_cast<std::int32_t>(job.keyText.size());
      }
      return kTokenConsumed;
    case 2:
      if (blankOrEnd) {
        job.tokenizerState = 0;
        return kTokenComplete;
      }
      if (c == '"' && job.characterCount == 0) {
        job.tokenizerState = 3;
        return kTokenConsumed;
      }
      break;
    case 3:
      if (c == '"' || c == '\0') {
        job.tokenizerState = 0;
        return kTokenComplete;
      }
      break;
    default:
      return kTokenError;
  }
  // States 2 and 3: a value character. One past the room is not stored
  // and makes the value too long.
  if (job.valueText.size() < kValueTextMax) {
    job.valueText.push_back(c);
    job.characterCount = static_cast<std::int32_t>(job.valueText.size());
  } else {
    job.valueTooLong = true;
  }
  return kTokenConsumed;
}

int HandleOption(BatchJob& job, OptionContext& context) {
  const Keyword* keyword = FindKeyword(job.keyText);
  if (keyword == nullptr) {
    Fail(context.ui, "Unrecognized command");
    return -1;
  }
  if (job.valueTooLong) {
    FailTooLong(context.ui, job.keyText, kValueTextMax);
    return -1;
  }
  return keyword->handler(job, context);
}

std::optional<std::string_view> CheckJob(const BatchJob& job) {
  if (job.jobType == kJobOpenFile || job.jobType == kJobIgcToKml || job.jobType == kJobDatToKml) {
    return std::nullopt;
  }
  for (const JobCheck& check : kJobChecks) {
    if (job.jobType < 0 || job.jobType >= 32 || (check.jobTypes & (1u << job.jobType)) == 0) {
      continue;
    }
    if (check.checksUsb && job.usb && job.gpsCode != kGpsGarmin) return "USB is not supported";
    const bool known = job.gpsCode >= 0 && job.gpsCode < 32;
    if (!known || (check.allowedGpsCodes & (1u << job.gpsCode)) == 0) return check.message;
    return std::nullopt;
  }
  return "Bad command/value combination";
}

int ReadUnsignedValue(std::string_view text, std::int32_t& value) { return core::ParseUnsigned(text, value); }

int ReadSignedValue(std::string_view text, std::int32_t& value) { return core::ParseSigned(text, value); }

int ReadFilterTime(std::string_view text, core::GpsTime& time) {
  if (text.size() != 14 || !AllDigits(text)) return -1;
  auto field = [&](std::size_t at, std::size_t length) {
    int number = 0;
    for (std::size_t i = at; i < at + length; ++i) number = number * 10 + (text[i] - '0');
    return number;
  };
  core::CalendarTime calendar;
  const int year = field(0, 4);
  const int month = field(4, 2);
  const int day = field(6, 2);
  const int hour = field(8, 2);
  const int minute = field(10, 2);
  const int second = field(12, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return -1;
  }
  // A GpsTime spans 1989-12-31 to 2099-12-31; a year outside would wrap
  // into an unrelated filter time.
  if (year > 2099 || year < 1989 || (year == 1989 && (month != 12 || day != 31))) return -1;
  calendar.year = static_cast<std::uint16_t>(year);
  calendar.month = static_cast<std::uint16_t>(month);
  calendar.day = static_cast<std::uint16_t>(day);
  calendar.hour = static_cast<std::uint16_t>(hour);
  calendar.minute = static_cast<std::uint16_t>(minute);
  calendar.second = static_cast<std::uint16_t>(second);
  time = core::CalendarToGpsTime(calendar);
  return 0;
}

ParseResult ParseCommandLine(std::string_view text, ui::MessageBoxes& ui, const ParseSeams& seams) {
  ParseResult result;
  // The text ends at its first NUL, as a command line does.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    text = text.substr(0, nul);
  }
  if (text.empty()) return result;
  // Every stop below is an error of the line unless said otherwise.
  auto stop = [&result](int exitCode = kExitLineError) -> ParseResult {
    result.status = -1;
    result.exitCode = exitCode;
    return std::move(result);
  };

  std::unique_ptr<BatchJob> job;
  try {
    job = std::make_unique<BatchJob>();
  } catch (const std::bad_alloc&) {
    Fail(ui, "Memory allocation error");
    return stop(kExitJobFailed);
  }

  if (text.front() == '"') {
    const std::size_t close = text.find('"', 1);
    if (close == std::string_view::npos) {
      Fail(ui, "Bad double apostrophe (\") balance");
      return stop();
    }
    text = text.substr(1, close - 1);
  }

  if (text.empty() || text.front() != '/' || IsAbsoluteFileToOpen(text, seams)) {
    return FileToOpen(text, ui, std::move(job));
  }

  OptionContext context{ui, seams, std::nullopt, false};
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\0';
    const int step = TokenizerStep(*job, c);
    if (step == kTokenError) {
      Fail(ui, "Error at position " + std::to_string(i + 1));
      return stop();
    }
    if (step == kTokenComplete && HandleOption(*job, context) < 0) {
      return stop(context.workFailed ? kExitJobFailed : kExitLineError);
    }
  }

  if (const std::optional<std::string_view> message = CheckJob(*job)) {
    Fail(ui, std::string(*message));
    return stop();
  }

  if (job->jobType == kJobCompetition) {
    const bool listPresent =
        seams.pilotListPresent ? seams.pilotListPresent() : context.pilotListRead;
    if (listPresent && seams.switchOnCompetitionMode) {
      seams.switchOnCompetitionMode(job->competitionSpecial);
    }
  }

  // The conversions are done here and end the program; their result is
  // the exit code.
  if (job->jobType == kJobIgcToKml || job->jobType == kJobDatToKml) {
    const bool igc = job->jobType == kJobIgcToKml;
    const auto& convert = igc ? seams.convertIgcToKml : seams.convertDatToKml;
    if (!convert) {
      Fail(ui, igc ? "IGC to KML conversion is not yet supported"
                   : "DAT to KML conversion is not yet supported");
      return stop(kExitJobFailed);
    }
    return stop(convert(*job) < 0 ? kExitJobFailed : kExitDone);
  }

  result.job = std::move(job);
  result.sendLogInterval = context.sendLogInterval;
  return result;
}

bool AsksForHiddenWindow(std::string_view text) {
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    text = text.substr(0, nul);
  }
  if (text.empty() || text.front() != '/') return false;
  BatchJob scratch;
  bool hidden = false;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\0';
    // A stray character does not hide a later /WIN=0: the scan goes on.
    if (TokenizerStep(scratch, c) == kTokenComplete && scratch.keyText == "WIN") {
      hidden = scratch.valueText == "0";
    }
  }
  return hidden;
}

std::string JoinArguments(std::span<const std::string> arguments) {
  std::string text;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (i > 0) text += ' ';
    if (argument.find(' ') == std::string::npos || argument.find('"') != std::string::npos) {
      text += argument;
      continue;
    }
    const std::size_t equals = argument.find('=');
    if (!argument.empty() && argument.front() == '/' && equals != std::string::npos) {
      text.append(argument, 0, equals + 1);
      text += '"';
      text.append(argument, equals + 1);
      text += '"';
    } else {
      text += '"';
      text += argument;
      text += '"';
    }
  }
  return text;
}

}  // namespace logvane::cmdline
