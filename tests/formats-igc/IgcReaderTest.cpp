#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "IgcTestSupport.h"
#include "formats/igc/IgcReader.h"
#include "formats/igc/IgcWriter.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using namespace logvane::formats::igc;
using igctest::Utc;

namespace {

const std::filesystem::path kIgcData = std::filesystem::path(LOGVANE_SHARED_DATA) / "igc";

// The files of the shared folder that break the reader's rules, and the
// message each gets. Every other file there must be read.
const std::map<std::string, std::string> kRefused = {
    {"goigc_flarm_PING_15-flights-concatenated.IGC", "Multiple A-records"},
    {"igclib_flight_with_middle_landing_no-A-record.igc", "No A-record found"},
    {"vali3_g-variometer_xkr_bad-HFDTE.igc", "Date error 1 on line 2"},  // HFDTE:20131110
    {"vali3_gaggle_xga_overlapping-I.igc", "Multiple date lines"},  // HFDTE and HFDTEDATE
    {"vali3_garmin-etrex-vista_trackview_xtv_HPDTE.igc", "Missing date line"},
    {"vali3_garmin-gps12_gpsvar_xgv_HPDTE.igc", "Missing date line"},
    {"vali3_garmin-gpsmap60csx_g7towin_xgw.igc", "Bad serial number found in the A-record"},
    {"vali3_logstream_lgs.igc", "Date error 1 on line 2"},  // HFDTE190316,03
    {"vali3_syride-sys-evolution_xse.igc", "Date error 1 on line 2"},  // HFDTEDATE: 201117,2
    {"xcsoar_grecord64a.igc", "No positions found"},
    // GPX files beside the IGC files: no IGC records at all.
    {"igc1.gpx", "No A-record found"},
    {"igc1_baro.gpx", "No A-record found"},
    {"igc2_gpx.out", "No A-record found"},
};

struct Expected {
  std::size_t fixes = 0;
  core::GpsTime first = 0;
  core::GpsTime last = 0;
  std::string firstFix;
  std::string lastFix;
};

// A small independent count of a file's B records with the times they
// stand for: the date of the date record, a day more whenever a fix is an
// hour or more earlier than the one before.
Expected CountFixes(const std::string& text) {
  Expected e;
  core::GpsTime date = 0;
  int previous = -1;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("HFDTE", 0) == 0) {
      const std::size_t digits = line.find_first_of("0123456789");
      date = Utc(2000 + std::stoi(line.substr(digits + 4, 2)), std::stoi(line.substr(digits + 2, 2)),
                 std::stoi(line.substr(digits, 2)));
    }
    if (line.empty() || line[0] != 'B') continue;
    const int tod = std::stoi(line.substr(1, 2)) * 3600 + std::stoi(line.substr(3, 2)) * 60 +
                    std::stoi(line.substr(5, 2));
    if (previous >= 0 && previous - tod >= 3600) date += 86400;
    previous = tod;
    const core::GpsTime time = date + static_cast<core::GpsTime>(tod);
    if (e.fixes == 0) {
      e.first = time;
      e.firstFix = line;
    }
    e.last = time;
    e.lastFix = line;
    ++e.fixes;
  }
  return e;
}

// Thousandths of a minute of a B record's latitude and longitude.
std::pair<std::int32_t, std::int32_t> FixMilliMinutes(const std::string& fix) {
  std::int32_t lat = std::stoi(fix.substr(7, 2)) * 60000 + std::stoi(fix.substr(9, 5));
  std::int32_t lon = std::stoi(fix.substr(15, 3)) * 60000 + std::stoi(fix.substr(18, 5));
  if (fix[14] == 'S') lat = -lat;
  if (fix[23] == 'W') lon = -lon;
  return {lat, lon};
}

// B record counts of the files a scoring program keeps for its tests: the
// rows "| name.igc | path | commit | blob | count |" of the provenance notes.
std::map<std::string, std::size_t> ProvenanceCounts() {
  std::map<std::string, std::size_t> counts;
  std::istringstream in(igctest::ReadFile(kIgcData / "PROVENANCE.md"));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    std::string cell;
    while (std::getline(row, cell, '|')) {
      const std::size_t b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
      cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
    }
    if (cells.size() != 6 || !cells[0].empty() || !cells[1].ends_with(".igc")) continue;
    if (cells[5].empty() || cells[5].find_first_not_of("0123456789") != std::string::npos) continue;
    counts[cells[1]] = std::stoul(cells[5]);
  }
  return counts;
}

std::string Text(const std::vector<std::string>& lines, const char* eol = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

std::string WithHeader(const std::vector<std::string>& body) {
  std::vector<std::string> lines = {"AXFLY0S0U", "HFDTE040709"};
  lines.insert(lines.end(), body.begin(), body.end());
  return Text(lines);
}

const char* kFix = "B1011124554321N00612345EA0149801523";

}  // namespace

TEST(IgcReader, EverySharedFileIsReadOrRefusedByTheRules) {
  const std::map<std::string, std::size_t> provenance = ProvenanceCounts();
  ASSERT_EQ(provenance.size(), 19u);
  std::size_t read = 0, refused = 0, crossChecked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kIgcData)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".md") continue;
    SCOPED_TRACE(name);
    const std::string text = igctest::ReadFile(entry.path());
    ASSERT_FALSE(text.empty());
    IgcParseResult parsed;
    const std::int32_t count = ParseIgcText(text, parsed);
    if (const auto it = kRefused.find(name); it != kRefused.end()) {
      EXPECT_EQ(count, 0);
      EXPECT_EQ(parsed.errorText, it->second);
      EXPECT_TRUE(parsed.points.empty());
      ++refused;
      continue;
    }
    const Expected e = CountFixes(text);
    ASSERT_EQ(count, static_cast<std::int32_t>(e.fixes)) << parsed.errorText;
    ASSERT_EQ(parsed.points.size(), e.fixes);
    EXPECT_EQ(parsed.points.front().time, e.first);
    EXPECT_EQ(parsed.points.back().time, e.last);
    EXPECT_TRUE(parsed.points.front().startsSegment());
    EXPECT_EQ(parsed.points.back().startsSegment(), e.fixes == 1);
    EXPECT_EQ(parsed.points.front().hasValidFix(), e.firstFix[24] != 'V');
    EXPECT_EQ(parsed.points.back().hasValidFix(), e.lastFix[24] != 'V');
    for (const auto& [point, fix] : {std::pair{parsed.points.front(), e.firstFix},
                                     std::pair{parsed.points.back(), e.lastFix}}) {
      const core::IntegerPosition mm = core::SemicirclesToMilliMinutes({point.latitude, point.longitude});
      EXPECT_EQ(std::pair(mm.latitude, mm.longitude), FixMilliMinutes(fix));
      EXPECT_EQ(point.pressureAltitude, std::stoi(fix.substr(25, 5)));
      EXPECT_EQ(point.gpsAltitude, std::stoi(fix.substr(30, 5)) * 10);
    }
    EXPECT_EQ(parsed.manufacturer.size(), 3u);
    EXPECT_EQ(parsed.frSerial.size(), 3u);
    if (const auto it = provenance.find(name); it != provenance.end()) {
      EXPECT_EQ(e.fixes, it->second);
      ++crossChecked;
    }
    ++read;
  }
  EXPECT_EQ(refused, kRefused.size());
  EXPECT_GE(read, 55u);
  EXPECT_EQ(crossChecked, provenance.size());
}

TEST(IgcReader, KnownFilesInDetail) {
  struct Case {
    const char* file;
    const char* manufacturer;
    const char* serial;
    core::GpsTime first;
    core::GpsTime last;
  };
  const Case cases[] = {
      // Crosses midnight: 22:43 to 04:43 UTC.
      {"igcparser_xcsoar_crosses-midnight.igc", "XCS", "AAA", Utc(2016, 11, 8, 22, 43, 17),
       Utc(2016, 11, 9, 4, 43, 1)},
      // The current date record form with a flight number.
      {"aerofiles_xctrack-2020.igc", "XCT", nullptr, Utc(2020, 9, 4, 16, 27, 53), Utc(2020, 9, 4, 16, 37, 35)},
      // A blank after the manufacturer: serial "000".
      {"vali3_aircotec_tncomplete_xtc.igc", "XTC", "000", Utc(2010, 4, 5, 13, 43, 10),
       Utc(2010, 4, 5, 14, 42, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    IgcParseResult parsed;
    ASSERT_GT(ParseIgcText(igctest::ReadFile(kIgcData / c.file), parsed), 0) << parsed.errorText;
    EXPECT_EQ(parsed.manufacturer, c.manufacturer);
    if (c.serial) {
      EXPECT_EQ(parsed.frSerial, c.serial);
    }
    EXPECT_EQ(parsed.points.front().time, c.first);
    EXPECT_EQ(parsed.points.back().time, c.last);
  }
}

TEST(IgcReader, RecordRules) {
  struct Case {
    const char* what;
    std::string text;
    std::int32_t count;
    const char* error;
  };
  const Case cases[] = {
      {"plain file", WithHeader({kFix}), 1, ""},
      {"LF only", Text({"AXFL", "HFDTE040709", kFix}, "\n"), 1, ""},
      {"no final line end", "AXFL\r\nHFDTE040709\r\n" + std::string(kFix), 1, ""},
      {"text after a CR is dropped", "AXFL\r\nHFDTE040709\rjunk\r\n" + std::string(kFix), 1, ""},
      {"only 80 characters count", WithHeader({std::string(kFix) + std::string(60, '9') + "ZZ"}), 1, ""},
      {"date record cut after 80 characters", Text({"AXFL", "HFDTE040709" + std::string(80, ' '), kFix}), 0,
       "Date error 1 on line 2"},
      {"current date form", Text({"AXFL", "HFDTEDATE:040709,01", kFix}), 1, ""},
      {"current date form without flight", Text({"AXFL", "HFDTEDATE:040709", kFix}), 1, ""},
      {"flight number of one digit", Text({"AXFL", "HFDTEDATE:040709,1", kFix}), 0, "Date error 1 on line 2"},
      {"flight number without DATE:", Text({"AXFL", "HFDTE040709,01", kFix}), 0, "Date error 1 on line 2"},
      {"date with a colon", Text({"AXFL", "HFDTE:040709", kFix}), 0, "Date error 1 on line 2"},
      {"day 32", Text({"AXFL", "HFDTE320709", kFix}), 0, "Date error 1 on line 2"},
      {"31 February", Text({"AXFL", "HFDTE310208", kFix}), 0, "Date error 1 on line 2"},
      {"29 February of a common year", Text({"AXFL", "HFDTE290209", kFix}), 0, "Date error 1 on line 2"},
      {"29 February of a leap year", Text({"AXFL", "HFDTE290208", kFix}), 1, ""},
      {"31 April", Text({"AXFL", "HFDTEDATE:310409,01", kFix}), 0, "Date error 1 on line 2"},
      {"31 December", Text({"AXFL", "HFDTE311209", kFix}), 1, ""},
      {"day 0", Text({"AXFL", "HFDTEDATE:000709", kFix}), 0, "Date error 1 on line 2"},
      {"month 13", Text({"AXFL", "HFDTE041309", kFix}), 0, "Date error 1 on line 2"},
      {"five digits", Text({"AXFL", "HFDTE04070", kFix}), 0, "Date error 1 on line 2"},
      {"two dates", Text({"AXFL", "HFDTE040709", "HFDTEDATE:040709,01", kFix}), 0, "Multiple date lines"},
      {"two A records", Text({"AXFL", "HFDTE040709", "AXCT", kFix}), 0, "Multiple A-records"},
      {"short A record", Text({"AXF", "HFDTE040709", kFix}), 0, "Too short A-record"},
      {"bad manufacturer", Text({"AX-L", "HFDTE040709", kFix}), 0, "Bad IGC manufacturer found in the A-record"},
      {"Latin-1 manufacturer", Text({"AX\xfcL", "HFDTE040709", kFix}), 0,
       "Bad IGC manufacturer found in the A-record"},
      {"two serial characters", Text({"AXFL12", "HFDTE040709", kFix}), 0, "Bad serial number found in the A-record"},
      {"bad serial", Text({"AXFL1_3", "HFDTE040709", kFix}), 0, "Bad serial number found in the A-record"},
      {"fix before the date", Text({"AXFL", kFix, "HFDTE040709"}), 0, "Missing date line"},
      {"no A record", Text({"HFDTE040709", kFix}), 0, "No A-record found"},
      {"no fixes", Text({"AXFL", "HFDTE040709", "LXXX nothing"}), 0, "No positions found"},
      {"empty text", "", 0, "No A-record found"},
      {"other records are ignored", WithHeader({"I013638ENL", "C0000", kFix, "E101112PEV", "F101112", "G1234",
                                                "Kxx", "", "lower case", "LXLV x"}),
       1, ""},
  };
  for (const Case& c : cases) {
    IgcParseResult parsed;
    EXPECT_EQ(ParseIgcText(c.text, parsed), c.count) << c.what;
    EXPECT_EQ(parsed.errorText, c.error) << c.what;
    EXPECT_EQ(parsed.points.size(), static_cast<std::size_t>(c.count)) << c.what;
  }
}

TEST(IgcReader, FixErrors) {
  struct Case {
    const char* fix;
    int error;  // 0: read
  };
  const Case cases[] = {
      {"B1011124554321N00612345EA0149801523", 0},
      {"B1011124554321N00612345EV0149801523", 0},  // validity V is read too
      {"Bx011124554321N00612345EA0149801523", 1},
      {"B2411124554321N00612345EA0149801523", 2},
      {"B10x1124554321N00612345EA0149801523", 3},
      {"B1060124554321N00612345EA0149801523", 4},
      {"B10111x4554321N00612345EA0149801523", 5},
      {"B1011604554321N00612345EA0149801523", 6},
      {"B101112x554321N00612345EA0149801523", 7},
      {"B1011129054321N00612345EA0149801523", 8},
      {"B101112455432xN00612345EA0149801523", 9},
      {"B1011124559999N00612345EA0149801523", 0},
      {"B1011124560000N00612345EA0149801523", 10},  // 60.000 minutes is the next degree
      {"B1011124560001N00612345EA0149801523", 10},
      {"B1011124554321X00612345EA0149801523", 11},
      {"B1011124554321N0x612345EA0149801523", 12},
      {"B1011124554321N18012345EA0149801523", 13},
      {"B1011124554321N006123x5EA0149801523", 14},
      {"B1011124554321N00659999EA0149801523", 0},
      {"B1011124554321N00660000EA0149801523", 15},
      {"B1011124554321N00660001EA0149801523", 15},
      {"B1011124554321N00612345XA0149801523", 16},
      {"B1011124554321N00612345E", 17},
      {"B1011124554321N00612345EA01x9801523", 18},
      {"B1011124554321N00612345EA01498015x3", 18},
      {"B1011124554321N00612345EA-01201523", 18},
      {"B1011124554321N00612345EA014980152", 18},  // the line ends inside the altitude
      {"B10", 3},
      {"B", 1},
  };
  for (const Case& c : cases) {
    IgcParseResult parsed;
    const std::int32_t count = ParseIgcText(WithHeader({c.fix}), parsed);
    if (c.error == 0) {
      EXPECT_EQ(count, 1) << c.fix << ": " << parsed.errorText;
    } else {
      EXPECT_EQ(count, 0) << c.fix;
      EXPECT_EQ(parsed.errorText, "Pos. error " + std::to_string(c.error) + " on line 3") << c.fix;
    }
  }
}

TEST(IgcReader, FixValues) {
  IgcParseResult parsed;
  ASSERT_EQ(ParseIgcText(WithHeader({"B1011124554321S00612345WA-001200123ENLXX",
                                     "B1011134500000N17959999EV0000001000",
                                     "B1011144500000N17959999WA00000-0005"}),
                         parsed),
            3);
  const core::TrackPoint& a = parsed.points[0];
  EXPECT_EQ(a.time, Utc(2009, 7, 4, 10, 11, 12));
  EXPECT_EQ(a.flags, 1u);
  EXPECT_EQ(a.pressureAltitude, -12);
  EXPECT_EQ(a.gpsAltitude, 1230);
  EXPECT_EQ(a.depth, 0.0f);
  const core::IntegerPosition mm = core::SemicirclesToMilliMinutes({a.latitude, a.longitude});
  EXPECT_EQ(mm.latitude, -2754321);
  EXPECT_EQ(mm.longitude, -372345);
  EXPECT_EQ(core::SemicirclesToMilliMinutes({parsed.points[1].latitude, parsed.points[1].longitude}).longitude,
            10799999);
  EXPECT_EQ(parsed.points[1].latitude, 1 << 29);  // 45 degrees
  EXPECT_EQ(parsed.points[1].flags, core::kNoValidFixFlag);  // validity V
  EXPECT_EQ(core::SemicirclesToMilliMinutes({parsed.points[2].latitude, parsed.points[2].longitude}).longitude,
            -10799999);
  EXPECT_EQ(parsed.points[2].flags, 0u);
  EXPECT_EQ(parsed.points[2].gpsAltitude, -50);
}

TEST(IgcReader, DayChanges) {
  IgcParseResult parsed;
  ASSERT_EQ(ParseIgcText(WithHeader({"B2359504554321N00612345EA0149801523",
                                     "B0000104554321N00612345EA0149801523",
                                     "B2330004554321N00612345EA0149801523",
                                     "B2300014554321N00612345EA0149801523",
                                     "B2200014554321N00612345EA0149801523"}),
                         parsed),
            5);
  EXPECT_EQ(parsed.points[0].time, Utc(2009, 7, 4, 23, 59, 50));
  EXPECT_EQ(parsed.points[1].time, Utc(2009, 7, 5, 0, 0, 10));  // the next day
  EXPECT_EQ(parsed.points[2].time, Utc(2009, 7, 5, 23, 30, 0));  // later: same day
  EXPECT_EQ(parsed.points[3].time, Utc(2009, 7, 5, 23, 0, 1));  // 30 min earlier: same day
  EXPECT_EQ(parsed.points[4].time, Utc(2009, 7, 6, 22, 0, 1));  // an hour earlier: next day
}

TEST(IgcReader, ReadsOnlyTheGivenBytes) {
  // The text handed over is a part of a larger buffer: the reader must not
  // look behind its end (the sanitizer build checks the other side).
  const std::string whole = WithHeader({kFix}) + "B1011134554321N00612345EA0149801523\r\n";
  const std::string first = WithHeader({kFix});
  IgcParseResult parsed;
  EXPECT_EQ(ParseIgcText(std::string_view(whole).substr(0, first.size()), parsed), 1);
  const std::string cut = first.substr(0, first.size() - 4);  // ends inside the GNSS altitude
  const std::vector<char> exact(cut.begin(), cut.end());
  EXPECT_EQ(ParseIgcText(std::string_view(exact.data(), exact.size()), parsed), 0);
  EXPECT_EQ(parsed.errorText, "Pos. error 18 on line 3");
}

TEST(IgcReader, ReadIgcFileKeepsTheRawText) {
  std::ostringstream err;
  ui::headless::HeadlessUi ui(err);
  const std::string text = Text({"AXCTabc extra", "HFDTE040709", kFix, "B1011134554321N00612345EA0149801523"});
  IgcTrackRead read;
  EXPECT_EQ(ReadIgcFile(ui, text, read), 2);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(read.logClass, 0);
  EXPECT_FALSE(read.timesAreUtc);
  EXPECT_EQ(read.rawIgc.text, text);
  EXPECT_EQ(read.rawIgc.startTime, Utc(2009, 7, 4, 10, 11, 12));
  EXPECT_EQ(read.frSerial, "abc");
  EXPECT_EQ(read.igcManufacturer, "XCT");

  core::TrackLog log;
  log.rawIgc.text = "old";
  InstallIgcSource(read, log);
  EXPECT_EQ(log.rawIgc.text, text);
  EXPECT_EQ(log.source.frSerial, "abc");
  EXPECT_EQ(log.source.igcManufacturer, "XCT");

  IgcTrackRead bad;
  EXPECT_EQ(ReadIgcFile(ui, Text({"AXCT", kFix}), bad), 0);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "Missing date line");
  EXPECT_EQ(ui.messages()[0].caption, "Reading IGC log file");
  EXPECT_EQ(ui.messages()[0].icon, ui::Icon::Stop);
  EXPECT_TRUE(bad.points.empty());
  EXPECT_TRUE(bad.rawIgc.empty());
}

TEST(IgcReader, ReadIgcFileByName) {
  igctest::TempDir dir;
  std::ostringstream err;
  ui::headless::HeadlessUi ui(err);
  igctest::WriteFile(dir.path() / "flight.igc", WithHeader({kFix}));
  igctest::WriteFile(dir.path() / "empty.igc", "");
  igctest::WriteFile(dir.path() / "bad.igc", Text({"AXCT", kFix}));
  std::filesystem::create_directory(dir.path() / "folder.igc");

  std::vector<core::TrackPoint> points;
  EXPECT_EQ(ReadIgcFileByName(ui, dir.file("flight"), points), 1);
  EXPECT_EQ(points.size(), 1u);
  EXPECT_TRUE(ui.messages().empty());

  struct Case {
    std::string base;
    const char* text;  // nullptr: the system's text
    const char* caption;
  };
  const Case cases[] = {
      {std::string(257, 'x'), "File name too long", "Reading IGC log file"},
      {dir.file("missing"), nullptr, "Error opening file"},
      {dir.file("empty"), "File is empty", "Reading IGC log file"},
      {dir.file("bad"), "Missing date line", "Reading IGC log file"},
      {dir.file("folder"), nullptr, "Error opening file"},
  };
  for (const Case& c : cases) {
    const std::size_t before = ui.messages().size();
    EXPECT_EQ(ReadIgcFileByName(ui, c.base, points), 0) << c.caption;
    EXPECT_TRUE(points.empty());
    ASSERT_EQ(ui.messages().size(), before + 1) << c.caption;
    const ui::Message m = ui.messages().back();
    EXPECT_EQ(m.caption, c.caption);
    if (c.text) {
      EXPECT_EQ(m.text, c.text);
    } else {
      EXPECT_FALSE(m.text.empty());
      EXPECT_EQ(m.icon, ui::Icon::Information);
    }
  }
}
