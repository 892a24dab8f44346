#include "cmdline/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using namespace logvane::cmdline;

namespace {

// One parse through the headless front end, with what it printed.
struct Parsed {
  ParseResult result;
  std::vector<ui::Message> messages;
  std::string printed;

  // The texts of the messages, checking caption and icon on the way.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const ui::Message& m : messages) {
      EXPECT_EQ(m.caption, "Parsing command line") << m.text;
      EXPECT_EQ(m.icon, ui::Icon::Stop) << m.text;
      EXPECT_EQ(m.buttons, ui::Buttons::Ok) << m.text;
      out.push_back(m.text);
    }
    return out;
  }
};

Parsed Parse(std::string_view text, const ParseSeams& seams = {}) {
  std::ostringstream errors;
  ui::headless::HeadlessUi ui(errors);
  Parsed parsed;
  parsed.result = ParseCommandLine(text, ui, seams);
  parsed.messages = ui.messages();
  parsed.printed = errors.str();
  return parsed;
}

// A line the parse must accept; gives its job.
BatchJob Accept(std::string_view text, const ParseSeams& seams = {}) {
  Parsed parsed = Parse(text, seams);
  EXPECT_EQ(parsed.result.status, 0) << text;
  EXPECT_TRUE(parsed.messages.empty()) << text << " -> " << parsed.printed;
  if (!parsed.result.job) {
    ADD_FAILURE() << "no job for " << text;
    return BatchJob{};
  }
  return *parsed.result.job;
}

core::GpsTime UtcToGps(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<core::GpsTime>(timegm(&tm) - 631065600);  // 1989-12-31 00:00:00 UTC
}

// --- Tokenizer ---

struct Token {
  std::string key;
  std::string value;
  friend bool operator==(const Token&, const Token&) = default;
};

struct TokenizerCase {
  std::string text;
  std::vector<Token> tokens;
  int errorIndex;  // index of the character the tokenizer refuses, -1 = none
};

TEST(Tokenizer, FollowsTheStateTable) {
  const std::string longValue(kValueTextMax + 40, 'v');
  const std::vector<TokenizerCase> cases = {
      {"/a=b", {{"A", "b"}}, -1},
      {"/kml_log=A.Kml", {{"KML_LOG", "A.Kml"}}, -1},
      {"/KML_LOG=\"my flight.kml\" /EXIT", {{"KML_LOG", "my flight.kml"}, {"EXIT", ""}}, -1},
      {"  /x   /y=1  ", {{"X", ""}, {"Y", "1"}}, -1},
      {"/k=a\"b", {{"K", "a\"b"}}, -1},  // a quote inside an unquoted value is kept
      {"/k=\"runs to the end", {{"K", "runs to the end"}}, -1},
      {"/k=\"\"", {{"K", ""}}, -1},
      {"/abcdefghijklmnopqrstu=1", {{"ABCDEFGHIJKLMNOP", "1"}}, -1},  // key cut at 16
      // Past its room a value is not stored (and is then refused).
      {"/k=" + longValue, {{"K", std::string(kValueTextMax, 'v')}}, -1},
      {"/k=\"" + longValue + "\"", {{"K", std::string(kValueTextMax, 'v')}}, -1},
      {"/a/b=c", {{"A/B", "c"}}, -1},
      {"/k==v", {{"K", "=v"}}, -1},
      {"/k=\tv", {{"K", "\tv"}}, -1},  // only the blank separates
      {"/", {{"", ""}}, -1},
      {"/k=", {{"K", ""}}, -1},
      {"", {}, -1},
      {"x", {}, 0},
      {"/k=v x", {{"K", "v"}}, 5},
      {"/k=\"v\"x", {{"K", "v"}}, 6},  // the closing quote ends the token
      {"/k=\"v w\" =", {{"K", "v w"}}, 9},
  };
  for (const TokenizerCase& c : cases) {
    BatchJob job;
    std::vector<Token> tokens;
    int errorIndex = -1;
    for (std::size_t i = 0; i <= c.text.size(); ++i) {
      const int step = TokenizerStep(job, i < c.text.size() ? c.text[i] : '\0');
      if (step == kTokenError) {
        errorIndex = static_cast<int>(i);
        break;
      }
      if (step == kTokenComplete) tokens.push_back({job.keyText, job.valueText});
    }
    EXPECT_EQ(tokens, c.tokens) << c.text;
    EXPECT_EQ(errorIndex, c.errorIndex) << c.text;
    if (errorIndex < 0) {
      EXPECT_EQ(job.tokenizerState, 0) << c.text;
    }
  }
}

TEST(Tokenizer, CountsTheStoredCharacters) {
  BatchJob job;
  for (char c : std::string("/ab=xyz")) TokenizerStep(job, c);
  EXPECT_EQ(job.tokenizerState, 2);
  EXPECT_EQ(job.characterCount, 3);
  EXPECT_EQ(TokenizerStep(job, ' '), kTokenComplete);
  EXPECT_EQ(TokenizerStep(job, '/'), kTokenConsumed);
  EXPECT_EQ(job.characterCount, 0);
  EXPECT_TRUE(job.keyText.empty());
  EXPECT_TRUE(job.valueText.empty());
}

// --- Number readers and the filter time ---

struct NumberCase {
  std::string text;
  int status;
  std::int32_t value;
};

TEST(NumberReaders, Unsigned) {
  const std::vector<NumberCase> cases = {
      {"", 0, 0},           {"   ", 0, 0},          {"42", 0, 42},
      {"  42  ", 0, 42},    {"007", 0, 7},          {"2147483647", 0, 2147483647},
      {"2147483648", -1, 0}, {"2147483649", -1, 0}, {"21474836470", -1, 0},
      {"4 2", -1, 0},       {"42x", -1, 0},         {"+5", -1, 0},
      {"-5", -1, 0},        {"0x10", -1, 0},
  };
  for (const NumberCase& c : cases) {
    std::int32_t value = -99;
    EXPECT_EQ(ReadUnsignedValue(c.text, value), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    if (c.status < 0) {
      EXPECT_EQ(value, -99) << "untouched on error: " << c.text;
    }
  }
}

TEST(NumberReaders, Signed) {
  const std::vector<NumberCase> cases = {
      {"", 0, 0},         {"17", 0, 17},       {"-17", 0, -17},
      {"+17", 0, 17},     {"  - 17  ", 0, -17}, {"+ 5", 0, 5},
      {"-", 0, 0},        {"-2147483647", 0, -2147483647},
      {"2147483648", -1, 0}, {"-2147483648", -1, 0}, {"--5", -1, 0},
      {"5-", -1, 0},      {"+-5", -1, 0},      {"1 2", -1, 0},
  };
  for (const NumberCase& c : cases) {
    std::int32_t value = -99;
    EXPECT_EQ(ReadSignedValue(c.text, value), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(FilterTime, ReadsFourteenDigitsAsUtc) {
  struct Case {
    std::string text;
    int status;
    core::GpsTime time;
  };
  const std::vector<Case> cases = {
      {"20090615103000", 0, UtcToGps(2009, 6, 15, 10, 30, 0)},
      {"20090230120000", 0, UtcToGps(2009, 3, 2, 12, 0, 0)},  // day not checked against month
      {"19900101000000", 0, UtcToGps(1990, 1, 1, 0, 0, 0)},
      {"20991231235959", 0, UtcToGps(2099, 12, 31, 23, 59, 59)},
      {"2009023012000", -1, 0},  // 13 digits
      {"200902301200000", -1, 0},
      {"2009023012000x", -1, 0},
      {" 20090230120000", -1, 0},
      {"", -1, 0},
      {"20090015120000", -1, 0},
      {"20091315120000", -1, 0},
      {"20090600120000", -1, 0},
      {"20090632120000", -1, 0},
      {"20090615240000", -1, 0},
      {"20090615126000", -1, 0},
      {"20090615120060", -1, 0},
      {"19881231120000", -1, 0},  // before the first GpsTime
      {"21000101000000", -1, 0},  // after the last one
  };
  for (const Case& c : cases) {
    core::GpsTime time = 12345;
    EXPECT_EQ(ReadFilterTime(c.text, time), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(time, c.time) << c.text;
    }
  }
}

// --- The whole line ---

TEST(ParseCommandLine, EmptyLineMeansNoJob) {
  Parsed parsed = Parse("");
  EXPECT_EQ(parsed.result.status, 0);
  EXPECT_FALSE(parsed.result.job);
  EXPECT_TRUE(parsed.messages.empty());
}

TEST(ParseCommandLine, JobStartsZeroFilledWithItsDefaults) {
  const BatchJob job = Accept("/KML_LOG=a.kml");
  EXPECT_EQ(job.jobType, kJobKmlLog);
  EXPECT_EQ(job.gpsCode, kGpsGarmin);
  EXPECT_EQ(job.portNumber, 0);
  EXPECT_EQ(job.portName, "");
  EXPECT_EQ(job.windowMode, kWindowNormal);
  EXPECT_EQ(job.competitionPilotNumber, -1);
  EXPECT_EQ(job.civlPilotNumber, -1);
  EXPECT_EQ(job.filterTime, 0u);
  EXPECT_FALSE(job.usb || job.overwrite || job.exitWhenDone || job.sessionGiven ||
               job.competitionSpecial || job.noSplit || job.noCheck || job.powerOff ||
               job.notifyListener);
  EXPECT_EQ(job.parseTick, 0u);
  EXPECT_EQ(job.notifyIdentifier(), 0u);
  EXPECT_FALSE(job.placesDialogs());
}

TEST(ParseCommandLine, TextWithoutSlashIsAFileToOpen) {
  struct Case {
    std::string text;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"flight.igc", "flight.igc"},
      {"my flight.igc", "my flight.igc"},
      {"\"my flight.igc\"", "my flight.igc"},
      {"\"my flight.igc\" whatever follows", "my flight.igc"},
      {"x /KML_LOG=a.kml", "x /KML_LOG=a.kml"},  // no further checks
      {"\"\"", ""},
      {std::string(kFilePathMax, 'f'), std::string(kFilePathMax, 'f')},
  };
  for (const Case& c : cases) {
    const BatchJob job = Accept(c.text);
    EXPECT_EQ(job.jobType, kJobOpenFile) << c.text;
    EXPECT_EQ(job.filePath, c.path) << c.text;
    EXPECT_EQ(job.gpsCode, kGpsGarmin);
  }
}

TEST(ParseCommandLine, LeadingQuoteCutsTheLine) {
  // The part after the closing quote is ignored; positions count after the
  // opening quote.
  EXPECT_EQ(Accept("\"/KML_LOG=a.kml\" junk").filePath, "a.kml");
  EXPECT_EQ(Parse("\"/KML_LOG=a.kml x\"").texts(),
            std::vector<std::string>{"Error at position 16"});
  EXPECT_EQ(Parse("\"/KML_LOG=a.kml").texts(),
            std::vector<std::string>{"Bad double apostrophe (\") balance"});
  Parsed parsed = Parse("\"abc");
  EXPECT_EQ(parsed.result.status, -1);
  EXPECT_FALSE(parsed.result.job);
}

TEST(ParseCommandLine, EveryMessageOfTheGrammar) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      // Job keywords with an empty value.
      {"/KML_LOG=", "Missing log file name"},
      {"/KML_LOG", "Missing log file name"},
      {"/OZI_LOG=", "Missing log file name"},
      {"/RD_LOG=", "Missing log file name"},
      {"/MPS_LOG=", "Missing log file name"},
      {"/IGC_LOG=", "Missing log file directory name"},
      {"/RD_WPT=", "Missing wpt file name"},
      {"/WR_WPT=", "Missing wpt file name"},
      {"/WR_WPT2=", "Missing wpt file name"},
      {"/RD_GEO_WPT=", "Missing wpt file name"},
      {"/IGC2KML=", "Missing IGC/KML file name"},
      {"/DAT2KML=", "Missing DAT/KML file name"},
      {"/LOGFILE=", "Missing track log file name"},
      {"/COMP_LOG=", "Bad competition fle type"},
      {"/COMP_LOG=XML", "Bad competition fle type"},
      {"/WR_CTR=", "Missing CTR file name"},
      {"/USERNAME=", "Missing username"},
      // Options with a bad value.
      {"/COM=0 /KML_LOG=a.kml", "Bad COM port"},
      {"/COM= /KML_LOG=a.kml", "Bad COM port"},
      {"/COM=3x /KML_LOG=a.kml", "Bad COM port"},
      {"/COM=+3 /KML_LOG=a.kml", "Bad COM port"},
      {"/COM=\" 3\" /KML_LOG=a.kml", "Bad COM port"},
      {"/COM=99999999999 /KML_LOG=a.kml", "Bad COM port"},
      {"/GPS=GARMIN2 /KML_LOG=a.kml", "Bad GPS type"},
      {"/GPS= /KML_LOG=a.kml", "Bad GPS type"},
      {"/WIN=3 /KML_LOG=a.kml", "Bad window size"},
      {"/WIN= /KML_LOG=a.kml", "Bad window size"},
      {"/WIN=00 /KML_LOG=a.kml", "Bad window size"},
      {"/COMP_DIR= /COMP_LOG=KML", "Missing competition directory name"},
      {"/COMP_FS= /COMP_LOG=KML", "Missing flight score file name"},
      {"/COMPID=x /COMP_LOG=KML", "Bad COMPID value"},
      {"/COMPID=-1 /COMP_LOG=KML", "Bad COMPID value"},
      {"/COMPID=2147483648 /COMP_LOG=KML", "Bad COMPID value"},
      {"/CIVLID=12a /COMP_LOG=KML", "Bad CIVLID value"},
      {"/FILTER=2009023012000 /COMP_LOG=KML", "Bad track log filter time"},
      {"/FILTER= /COMP_LOG=KML", "Bad track log filter time"},
      {"/NOTIFY= /KML_LOG=a.kml", "Missing window class name"},
      {"/SESSION= /KML_LOG=a.kml", "Missing session number"},
      {"/SESSION=12a /KML_LOG=a.kml", "Bad session number"},
      {"/SESSION=4294967296 /KML_LOG=a.kml", "Bad session number"},
      {"/SENDLOG=x /KML_LOG=a.kml", "Bad SENDLOG value"},
      {"/SENDLOG=-1 /KML_LOG=a.kml", "Bad SENDLOG value"},
      {"/POSX=1.5 /KML_LOG=a.kml", "Bad POSX value"},
      {"/POSY=y /KML_LOG=a.kml", "Bad POSX value"},
      {"/FOO=1 /KML_LOG=a.kml", "Unrecognized command"},
      {"/", "Unrecognized command"},
      {"/KML_LOG_EXTRA_LONG_KEY=a.kml", "Unrecognized command"},
      {"/OVERWRITEOVERWRITE", "Unrecognized command"},  // cut to 16, then no match
      // A value longer than its room is refused, naming its keyword.
      {"/IGC_LOG=" + std::string(kValueTextMax, 'd') + "/", "Too long value of IGC_LOG (at most 4095 characters)"},
      {"/KML_LOG=\"" + std::string(kValueTextMax + 1, 'k') + "\"",
       "Too long value of KML_LOG (at most 4095 characters)"},
      {"/FOO=" + std::string(kValueTextMax + 1, 'x'), "Unrecognized command"},
      {"/PILOT=" + std::string(81, 'p') + " /KML_LOG=a.kml", "Too long value of PILOT (at most 80 characters)"},
      {"/USERNAME=" + std::string(81, 'u') + " /GPS=FLYMASTER", "Too long value of USERNAME (at most 80 characters)"},
      {"/ID=" + std::string(21, 'g') + " /KML_LOG=a.kml", "Too long value of ID (at most 20 characters)"},
      {"/NOTIFY=" + std::string(257, 'n') + " /KML_LOG=a.kml", "Too long value of NOTIFY (at most 256 characters)"},
      {std::string(kFilePathMax + 1, 'f'), "Too long file name (at most 4095 characters)"},
      // The tokenizer and the quoting.
      {"/KML_LOG=a.kml x", "Error at position 16"},
      {"/KML_LOG=\"a b\"c", "Error at position 15"},
      {"\"abc", "Bad double apostrophe (\") balance"},
      // The job check.
      {"/GPS=GARMIN", "Bad command/value combination"},
      {"/EXIT", "Bad command/value combination"},
      {"/USB /GPS=FLYMASTER /KML_LOG=a.kml", "USB is not supported"},
      {"/GPS=MLRC /KML_LOG=a.kml", "Unsupported GPS for track log download"},
      {"/GPS=MLRC /COMP_LOG=KML", "Unsupported GPS for track log download"},
      {"/GPS=TOPNAV /IGC_LOG=dir", "Unsupported GPS for IGC track log download"},
      {"/GPS=MTK /RD_WPT=w.wpt", "Unsupported GPS for waypoint download"},
      {"/GPS=DSX /RD_GEO_WPT=w.geo", "Unsupported GPS for waypoint download"},
      {"/GPS=FLYMASTER /WR_WPT=w.wpt", "Unsupported GPS for track log upload"},
      {"/GPS=MLR /WR_CTR=a.txt", "Unsupported GPS for CTR upload"},
      {"/USERNAME=Hans", "Unsupported GPS for username upload"},
      // Seams the caller did not supply.
      {"/COMP_FS=pilots.fsdb /COMP_LOG=KML", "Pilot lists are not yet supported"},
      {"/IGC2KML=a.igc", "IGC to KML conversion is not yet supported"},
      {"/DAT2KML=a.dat", "DAT to KML conversion is not yet supported"},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(c.text);
    EXPECT_EQ(parsed.result.status, -1) << c.text;
    EXPECT_FALSE(parsed.result.job) << c.text;
    EXPECT_EQ(parsed.texts(), std::vector<std::string>{c.message}) << c.text;
    EXPECT_EQ(parsed.printed, "Parsing command line: " + c.message + "\n") << c.text;
    // A line the program cannot do for want of a part is a failed job; any
    // other refusal is an error of the line.
    const bool missingPart = c.message.find("not yet supported") != std::string::npos;
    EXPECT_EQ(parsed.result.exitCode, missingPart ? kExitJobFailed : kExitLineError) << c.text;
  }
}

// A line that is one absolute path of an existing file, and no keyword,
// opens that file; keywords keep their meaning whatever exists.
TEST(ParseCommandLine, AbsolutePathOfAnExistingFileIsAFileToOpen) {
  ParseSeams seams;
  std::vector<std::string> asked;
  seams.existingFile = [&asked](const std::string& path) {
    asked.push_back(path);
    return path == "/home/pilot/flight.igc" || path == "/home/pilot/my flight.igc" ||
           path == "/EXIT" || path == "/LOGFILE=a.igc";
  };
  for (const std::string path : {"/home/pilot/flight.igc", "/home/pilot/my flight.igc"}) {
    const BatchJob job = Accept(path, seams);
    EXPECT_EQ(job.jobType, kJobOpenFile) << path;
    EXPECT_EQ(job.filePath, path);
    // Quoted as the arguments are joined when the path holds a blank.
    EXPECT_EQ(Accept("\"" + path + "\"", seams).filePath, path);
  }
  asked.clear();
  EXPECT_EQ(Parse("/EXIT", seams).texts(), std::vector<std::string>{"Bad command/value combination"});
  EXPECT_EQ(Accept("/LOGFILE=a.igc", seams).filePath, "a.igc");
  EXPECT_TRUE(asked.empty()) << "a keyword line is never taken for a file";
  EXPECT_EQ(Parse("/home/pilot/missing.igc", seams).texts(),
            std::vector<std::string>{"Unrecognized command"});
  EXPECT_EQ(Parse("/home/pilot/flight.igc /EXIT", seams).texts(),
            std::vector<std::string>{"Unrecognized command"});
}

TEST(ParseCommandLine, AsksForHiddenWindow) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/WIN=0 /KML_LOG=a.kml", true},   {"/KML_LOG=a.kml /win=0", true},
      {"/FOO /WIN=0", true},             {"/KML_LOG=a.kml x /WIN=0", true},
      {"/WIN=\"0\" /EXIT", true},         {"/WIN=0 /WIN=2", false},
      {"/WIN=1 /KML_LOG=a.kml", false},  {"/WIN=00", false},
      {"/WINDOW=0", false},              {"flight.igc /WIN=0", false},
      {"", false},
  };
  for (const auto& [text, hidden] : cases) EXPECT_EQ(AsksForHiddenWindow(text), hidden) << text;
}

TEST(ParseCommandLine, FirstFailureEndsTheParse) {
  // The bad GPS stops the parse before the unknown key is looked at.
  EXPECT_EQ(Parse("/GPS=X /FOO /KML_LOG=").texts(), std::vector<std::string>{"Bad GPS type"});
  EXPECT_EQ(Parse("/KML_LOG=a.kml /COM=0 x").texts(), std::vector<std::string>{"Bad COM port"});
}

TEST(ParseCommandLine, Options) {
  struct Case {
    std::string text;
    std::function<void(const BatchJob&)> check;
  };
  const std::vector<Case> cases = {
      {"/COM=1 /KML_LOG=a.kml",
       [](const BatchJob& j) {
         EXPECT_EQ(j.portNumber, 1);
         EXPECT_EQ(j.portName, "COM1");
       }},
      {"/COM=9 /KML_LOG=a.kml", [](const BatchJob& j) { EXPECT_EQ(j.portName, "COM9"); }},
      {"/COM=12 /KML_LOG=a.kml",
       [](const BatchJob& j) {
         EXPECT_EQ(j.portNumber, 12);
         EXPECT_EQ(j.portName, "\\\\.\\COM12");
       }},
      {"/COM=010 /KML_LOG=a.kml",
       [](const BatchJob& j) {
         EXPECT_EQ(j.portNumber, 10);
         EXPECT_EQ(j.portName, "\\\\.\\COM10");
       }},
      {"/USB /KML_LOG=a.kml", [](const BatchJob& j) { EXPECT_TRUE(j.usb); }},
      {"/PILOT=\"Hans Muster\" /KML_LOG=a.kml",
       [](const BatchJob& j) { EXPECT_EQ(j.pilotName, "Hans Muster"); }},
      {"/PILOT=Hans /PILOT= /KML_LOG=a.kml",
       [](const BatchJob& j) { EXPECT_EQ(j.pilotName, "Hans"); }},
      {"/PILOT=" + std::string(80, 'p') + " /KML_LOG=a.kml",
       [](const BatchJob& j) { EXPECT_EQ(j.pilotName, std::string(80, 'p')); }},
      {"/ID=" + std::string(20, 'g') + " /KML_LOG=a.kml",
       [](const BatchJob& j) { EXPECT_EQ(j.gliderId, std::string(20, 'g')); }},
      {"/ID=G1 /ID= /KML_LOG=a.kml", [](const BatchJob& j) { EXPECT_EQ(j.gliderId, "G1"); }},
      {"/EXIT /OVERWRITE /COMP_SPECIAL /NOSPLIT /NOCHECK /PWROFF /KML_LOG=a.kml",
       [](const BatchJob& j) {
         EXPECT_TRUE(j.exitWhenDone && j.overwrite && j.competitionSpecial && j.noSplit &&
                     j.noCheck && j.powerOff);
       }},
      {"/exit=no /usb=0 /KML_LOG=a.kml",  // a value given to a flag is ignored
       [](const BatchJob& j) { EXPECT_TRUE(j.exitWhenDone && j.usb); }},
      {"/WIN=0 /KML_LOG=a.kml", [](const BatchJob& j) { EXPECT_EQ(j.windowMode, 0); }},
      {"/WIN=1 /KML_LOG=a.kml", [](const BatchJob& j) { EXPECT_EQ(j.windowMode, 6); }},
      {"/WIN=2 /KML_LOG=a.kml", [](const BatchJob& j) { EXPECT_EQ(j.windowMode, 5); }},
      {"/COMP_DIR=\"comp logs\" /COMP_LOG=kml",
       [](const BatchJob& j) { EXPECT_EQ(j.competitionDirectory, "comp logs"); }},
      {"/COMPID=12 /CIVLID=\" 345 \" /COMP_LOG=KML",
       [](const BatchJob& j) {
         EXPECT_EQ(j.competitionPilotNumber, 12);
         EXPECT_EQ(j.civlPilotNumber, 345);
       }},
      {"/COMPID= /COMP_LOG=KML", [](const BatchJob& j) { EXPECT_EQ(j.competitionPilotNumber, 0); }},
      {"/FILTER=20090230120000 /COMP_LOG=KML",
       [](const BatchJob& j) { EXPECT_EQ(j.filterTime, UtcToGps(2009, 3, 2, 12, 0, 0)); }},
      {"/SESSION=4294967295 /KML_LOG=a.kml",
       [](const BatchJob& j) {
         EXPECT_TRUE(j.sessionGiven);
         EXPECT_EQ(j.sessionNumber, 4294967295u);
         EXPECT_EQ(j.notifyIdentifier(), 4294967295u);
       }},
      {"/SESSION=0 /KML_LOG=a.kml",
       [](const BatchJob& j) {
         EXPECT_TRUE(j.sessionGiven);
         EXPECT_EQ(j.sessionNumber, 0u);
       }},
      {"/POSX=-20 /POSY=\"+ 30\" /KML_LOG=a.kml",
       [](const BatchJob& j) {
         EXPECT_EQ(j.dialogX, -20);
         EXPECT_EQ(j.dialogY, 30);
         EXPECT_TRUE(j.placesDialogs());
       }},
      {"/POSX=5 /KML_LOG=a.kml", [](const BatchJob& j) { EXPECT_FALSE(j.placesDialogs()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(Accept(c.text));
  }
}

TEST(ParseCommandLine, GpsValuesAnyCase) {
  struct Case {
    std::string value;
    std::int32_t code;
  };
  const std::vector<Case> cases = {
      {"garmin", 0},    {"Mlr", 1},       {"TOPNAV", 2},     {"logit", 3},   {"IqCompeo", 4},
      {"graviter", 5},  {"MAGELLAN", 6},  {"xctrainer", 7},  {"xct_mxp", 8}, {"FlyMaster", 9},
      {"dsx", 10},      {"iqbasic", 12},  {"mtk", 13},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Accept("/GPS=" + c.value + " /KML_LOG=a.kml").gpsCode, c.code) << c.value;
  }
  EXPECT_EQ(Accept("/GPS=mlrc /RD_WPT=w.wpt").gpsCode, kGpsMlrc);
  EXPECT_EQ(Accept("/gps=garmin /kml_log=a.kml").gpsCode, kGpsGarmin);
}

TEST(ParseCommandLine, JobKeywords) {
  struct Case {
    std::string text;
    std::int32_t jobType;
    std::string filePath;
  };
  const std::vector<Case> cases = {
      {"/KML_LOG=A.Kml", 1, "A.Kml"},
      {"/OZI_LOG=t.plt", 2, "t.plt"},
      {"/RD_LOG=t.plt", 2, "t.plt"},
      {"/IGC_LOG=logs/", 3, "logs/"},
      {"/MPS_LOG=t.mps", 4, "t.mps"},
      {"/RD_WPT=w.wpt", 5, "w.wpt"},
      {"/WR_WPT=w.wpt", 6, "w.wpt"},
      {"/WR_WPT2=w.wpt", 7, "w.wpt"},
      {"/LOGFILE=\"my log.kml\"", 10, "my log.kml"},
      {"/GPS=IQCOMPEO /WR_CTR=a.txt", 13, "a.txt"},
      {"/RD_GEO_WPT=w.geo", 15, "w.geo"},
      {"/KML_LOG=a.kml /MPS_LOG=b.mps", 4, "b.mps"},  // the last job keyword wins
      {"/LOGFILE=" + std::string(300, 'l'), 10, std::string(300, 'l')},
      {"/IGC_LOG=" + std::string(263, 'd') + "/", 3, std::string(263, 'd') + "/"},
      {"/LOGFILE=" + std::string(kFilePathMax, 'l'), 10, std::string(kFilePathMax, 'l')},
  };
  for (const Case& c : cases) {
    const BatchJob job = Accept(c.text);
    EXPECT_EQ(job.jobType, c.jobType) << c.text;
    EXPECT_EQ(job.filePath, c.filePath) << c.text;
  }
  BatchJob job = Accept("/COMP_LOG=igc");
  EXPECT_EQ(job.jobType, kJobCompetition);
  EXPECT_EQ(job.competitionFormat, 1);
  job = Accept("/COMP_LOG=Kml");
  EXPECT_EQ(job.competitionFormat, 0);
  job = Accept("/GPS=FLYMASTER /COMPID=7 /USERNAME=\"Hans Muster\"");
  EXPECT_EQ(job.jobType, kJobUserName);
  EXPECT_EQ(job.pilotName, "Hans Muster");
  EXPECT_EQ(JobDescription(job), "USERNAME=Hans Muster");
  EXPECT_EQ(JobDescription(Accept("/RD_LOG=t.plt")), "OZI_LOG=t.plt");
  EXPECT_EQ(JobDescription(Accept("/COMP_LOG=igc")), "COMP_LOG=IGC");
}

TEST(ParseCommandLine, SendLogIsKeptOutsideTheJob) {
  Parsed parsed = Parse("/SENDLOG=10 /KML_LOG=a.kml");
  ASSERT_TRUE(parsed.result.sendLogInterval);
  EXPECT_EQ(*parsed.result.sendLogInterval, 10u);
  EXPECT_FALSE(Parse("/KML_LOG=a.kml").result.sendLogInterval);
  EXPECT_EQ(*Parse("/SENDLOG= /KML_LOG=a.kml").result.sendLogInterval, 0u);
}

// --- The job check ---

TEST(JobCheck, TableOfJobTypesAndGpsCodes) {
  struct Row {
    std::vector<std::int32_t> jobTypes;
    std::vector<std::int32_t> allowedCodes;
    bool usbChecked;
    std::string message;
  };
  const std::vector<std::int32_t> allButMlrc = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13};
  const std::vector<Row> rows = {
      {{1, 2, 4}, allButMlrc, true, "Unsupported GPS for track log download"},
      {{3}, {0, 1, 3, 4, 6, 7, 8, 9, 10, 12, 13}, true, "Unsupported GPS for IGC track log download"},
      {{5, 15}, {0, 1, 4, 11}, true, "Unsupported GPS for waypoint download"},
      {{6, 7}, {0, 1, 2, 4, 6, 7}, true, "Unsupported GPS for track log upload"},
      {{13}, {0, 4}, true, "Unsupported GPS for CTR upload"},
      {{11}, allButMlrc, true, "Unsupported GPS for track log download"},
      {{14}, {9}, false, "Unsupported GPS for username upload"},
  };
  for (const Row& row : rows) {
    for (std::int32_t type : row.jobTypes) {
      for (std::int32_t code = 0; code <= 13; ++code) {
        for (bool usb : {false, true}) {
          BatchJob job;
          job.jobType = type;
          job.gpsCode = code;
          job.usb = usb;
          const bool allowed = std::find(row.allowedCodes.begin(), row.allowedCodes.end(),
                                         code) != row.allowedCodes.end();
          std::string expected;
          if (row.usbChecked && usb && code != 0) {
            expected = "USB is not supported";
          } else if (!allowed) {
            expected = row.message;
          }
          const auto message = CheckJob(job);
          EXPECT_EQ(message ? std::string(*message) : std::string(), expected)
              << "job " << type << " gps " << code << " usb " << usb;
        }
      }
    }
  }
  for (std::int32_t type : {8, 9, 10}) {
    for (std::int32_t code = 0; code <= 13; ++code) {
      BatchJob job;
      job.jobType = type;
      job.gpsCode = code;
      job.usb = true;
      EXPECT_FALSE(CheckJob(job)) << "job " << type << " gps " << code;
    }
  }
  for (std::int32_t type : {0, 12, 16, -1, 99}) {
    BatchJob job;
    job.jobType = type;
    EXPECT_EQ(CheckJob(job).value_or(""), "Bad command/value combination") << type;
  }
}

TEST(JobCheck, EdgeLinesOfTheGrammar) {
  EXPECT_EQ(Accept("/GPS=MLRC /RD_WPT=w.wpt").jobType, kJobReadOziWaypoints);
  EXPECT_EQ(Accept("/USB /KML_LOG=a.kml").usb, true);
  EXPECT_EQ(Accept("/USB /GPS=FLYMASTER /USERNAME=Hans").jobType, kJobUserName);
  EXPECT_EQ(Accept("/USB /GPS=MTK /LOGFILE=a.igc").jobType, kJobOpenFile);
}

// --- The instrument table ---

TEST(GpsCodes, TrackLogProtocolAndBaudRate) {
  struct Case {
    std::int32_t code;
    bool usb;
    std::optional<core::ProtocolType> protocol;
    std::uint32_t baud;
  };
  using P = core::ProtocolType;
  const std::vector<Case> cases = {
      {0, false, P::GarminSerial, 0}, {0, true, P::GarminUsb, 0}, {1, false, P::Mlr, 0},
      {2, false, P::TopNavigator, 0}, {3, false, P::LogIt, 57600}, {4, false, P::FlytecIq, 0},
      {5, false, P::Graviter, 0},     {6, false, P::Magellan, 0},  {7, false, P::XcTrainer, 0},
      {8, false, P::XcTrainerMxp, 57600}, {9, false, P::Flymaster, 0}, {10, false, P::Dsx, 0},
      {11, false, std::nullopt, 0},   {12, false, P::IqBasic, 0},  {13, false, P::Mtk, 0},
  };
  for (const Case& c : cases) {
    BatchJob job;
    job.gpsCode = c.code;
    job.usb = c.usb;
    EXPECT_EQ(TrackLogProtocol(job), c.protocol) << c.code;
    ASSERT_NE(FindGpsCode(c.code), nullptr);
    EXPECT_EQ(FindGpsCode(c.code)->trackLogBaudRate, c.baud) << c.code;
  }
  EXPECT_EQ(FindGpsCode(14), nullptr);
}

// --- The seams ---

TEST(Seams, PilotListReaderAndCompetitionSwitch) {
  std::vector<std::string> readPaths;
  std::vector<bool> switches;
  ParseSeams seams;
  seams.readPilotList = [&](const std::string& path) {
    readPaths.push_back(path);
    return 0;
  };
  seams.switchOnCompetitionMode = [&](bool shortTitle) { switches.push_back(shortTitle); };

  BatchJob job = Accept("/COMP_FS=\"my pilots.fsdb\" /COMP_LOG=KML", seams);
  EXPECT_EQ(readPaths, std::vector<std::string>{"my pilots.fsdb"});
  EXPECT_EQ(switches, std::vector<bool>{false});

  Accept("/COMP_SPECIAL /COMP_FS=p.fsdb /COMP_LOG=IGC", seams);
  EXPECT_EQ(switches, (std::vector<bool>{false, true}));

  // No list read: competition mode stays off.
  Accept("/COMP_LOG=KML", seams);
  EXPECT_EQ(switches.size(), 2u);
  // A list but another job: nothing is switched.
  Accept("/COMP_FS=p.fsdb /KML_LOG=a.kml", seams);
  EXPECT_EQ(switches.size(), 2u);
  // A job check failure comes before the switch.
  EXPECT_EQ(Parse("/GPS=MLRC /COMP_FS=p.fsdb /COMP_LOG=KML", seams).texts(),
            std::vector<std::string>{"Unsupported GPS for track log download"});
  EXPECT_EQ(switches.size(), 2u);

  // The caller may say a list is there without COMP_FS.
  seams.pilotListPresent = [] { return true; };
  Accept("/COMP_LOG=KML", seams);
  EXPECT_EQ(switches.size(), 3u);
  seams.pilotListPresent = [] { return false; };
  Accept("/COMP_FS=p.fsdb /COMP_LOG=KML", seams);
  EXPECT_EQ(switches.size(), 3u);
}

TEST(Seams, PilotListFailureEndsTheParseWithoutAFurtherMessage) {
  std::ostringstream errors;
  ui::headless::HeadlessUi ui(errors);
  ParseSeams seams;
  seams.readPilotList = [&](const std::string&) {
    ui::ShowError(ui, "Database file is empty", "Read pilot list file");
    return -1;
  };
  ParseResult result = ParseCommandLine("/COMP_FS=empty.fsdb /COMP_LOG=KML", ui, seams);
  EXPECT_EQ(result.status, -1);
  EXPECT_FALSE(result.job);
  EXPECT_EQ(errors.str(), "Read pilot list file: Database file is empty\n");
}

TEST(Seams, ConversionsRunInTheParseAndEndTheProgram) {
  std::vector<std::string> igc;
  std::vector<std::string> dat;
  ParseSeams seams;
  seams.convertIgcToKml = [&](const BatchJob& job) {
    igc.push_back(job.filePath);
    return 0;
  };
  seams.convertDatToKml = [&](const BatchJob& job) {
    dat.push_back(job.filePath);
    return -1;  // a failed read: the reader spoke; the parse ends all the same
  };
  Parsed parsed = Parse("/IGC2KML=\"my flight.igc\"", seams);
  EXPECT_EQ(parsed.result.status, -1);
  EXPECT_FALSE(parsed.result.job);
  EXPECT_TRUE(parsed.messages.empty());
  parsed = Parse("/DAT2KML=track.dat /GPS=MLRC", seams);
  EXPECT_EQ(parsed.result.status, -1);
  EXPECT_TRUE(parsed.messages.empty());
  EXPECT_EQ(igc, std::vector<std::string>{"my flight.igc"});
  EXPECT_EQ(dat, std::vector<std::string>{"track.dat"});
}

TEST(Seams, NotifyResolvesProbesAndTakesTheTick) {
  std::vector<std::string> probed;
  ParseSeams seams;
  seams.resolveNotifyPath = [](const std::string& name) { return "/run/test/" + name; };
  seams.notifyListenerExists = [&](const std::string& path) {
    probed.push_back(path);
    return true;
  };
  using namespace std::chrono;
  const auto before = static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  BatchJob job = Accept("/NOTIFY=Caller /KML_LOG=a.kml", seams);
  const auto after = static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  EXPECT_EQ(job.notifyClass, "Caller");
  EXPECT_EQ(job.notifyPath, "/run/test/Caller");
  EXPECT_TRUE(job.notifyListener);
  EXPECT_EQ(probed, std::vector<std::string>{"/run/test/Caller"});
  EXPECT_GE(job.parseTick - before, 0u);
  EXPECT_LE(job.parseTick - before, after - before);
  EXPECT_EQ(job.notifyIdentifier(), job.parseTick);

  // The session number is the identifier when given.
  job = Accept("/NOTIFY=Caller /SESSION=77 /KML_LOG=a.kml", seams);
  EXPECT_EQ(job.notifyIdentifier(), 77u);

  // The class name takes 256 characters.
  job = Accept("/NOTIFY=" + std::string(256, 'n') + " /KML_LOG=a.kml", seams);
  EXPECT_EQ(job.notifyClass, std::string(256, 'n'));

  // Without seams: the name is the path, and nobody listens.
  job = Accept("/NOTIFY=Caller /KML_LOG=a.kml");
  EXPECT_EQ(job.notifyPath, "Caller");
  EXPECT_FALSE(job.notifyListener);
}

// --- Joining the arguments ---

TEST(JoinArguments, QuotesArgumentsWithBlanks) {
  struct Case {
    std::vector<std::string> arguments;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{"/KML_LOG=a.kml", "x"}, "/KML_LOG=a.kml x"},
      {{"/KML_LOG=my flight.kml", "/EXIT"}, "/KML_LOG=\"my flight.kml\" /EXIT"},
      {{"my flight.igc"}, "\"my flight.igc\""},
      {{"/PILOT=a=b c"}, "/PILOT=\"a=b c\""},  // after the first "="
      {{"/PILOT=Hans \"the\" pilot"}, "/PILOT=Hans \"the\" pilot"},  // holds a quote: as it is
      {{"/EXIT now"}, "\"/EXIT now\""},  // no "=": whole
      {{"", "/EXIT"}, " /EXIT"},
      {{"a\tb"}, "a\tb"},
      {{"/A= "}, "/A=\" \""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinArguments(c.arguments), c.text) << c.text;
  }
}

TEST(JoinArguments, JoinedTextParsesBackToTheValues) {
  const std::vector<std::string> arguments = {"/GPS=garmin", "/PILOT=Hans Muster",
                                              "/KML_LOG=my flights/day 1.kml", "/EXIT"};
  const BatchJob job = Accept(JoinArguments(arguments));
  EXPECT_EQ(job.pilotName, "Hans Muster");
  EXPECT_EQ(job.filePath, "my flights/day 1.kml");
  EXPECT_TRUE(job.exitWhenDone);
}

}  // namespace
