#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "IgcTestSupport.h"
#include "formats/igc/IgcReader.h"
#include "formats/igc/IgcWriter.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using namespace logvane::formats::igc;
using igctest::Calendar;
using igctest::Lines;
using igctest::Utc;

namespace {

// The stored angle of a value in thousandths of a minute (exact for the
// B record: the writer rounds back to the same integer).
core::Semicircle FromMilliMinutes(double milliMinutes) {
  return core::RadiansToSemicircle(milliMinutes / 60000.0 * 3.14159265358979323846 / 180.0);
}

core::TrackPoint Point(core::GpsTime time, core::Semicircle lat, core::Semicircle lon,
                       std::int32_t gpsDm = 0, std::int32_t pressure = 0, float depth = 0.0f) {
  core::TrackPoint p;
  p.time = time;
  p.latitude = lat;
  p.longitude = lon;
  p.gpsAltitude = gpsDm;
  p.pressureAltitude = pressure;
  p.depth = depth;
  return p;
}

IgcFileInputs Inputs(const std::vector<core::TrackPoint>& points, std::int32_t logClass = 1) {
  IgcFileInputs in;
  in.points = points;
  in.logClass = logClass;
  in.frSerial = "A1B";
  in.instrument = "Flytec 6030 V3.30 SN 12345";
  in.downloadTime = Calendar(2009, 7, 5, 8, 9, 10);
  in.wantG = true;
  return in;
}

}  // namespace

TEST(IgcWriter, WritesTheRecordsInOrder) {
  const std::vector<core::TrackPoint> points = {
      Point(Utc(2009, 7, 4, 10, 11, 12), FromMilliMinutes(2754321), FromMilliMinutes(372345), 15234,
            1498, 10.0f),
      Point(Utc(2009, 7, 4, 10, 11, 13), FromMilliMinutes(-2754321), FromMilliMinutes(-372345),
            -3, -12, -1.0f),
  };
  IgcFileInputs in = Inputs(points);
  in.pilot = "Jane Doe";
  in.competitionId = "42";
  in.gliderType = "Gin Boomerang";
  in.gliderId = "D-1234";
  in.competitionClass = "Open";
  in.site = "Annecy";
  in.wantEnl = true;
  IgcFileText out;
  const std::int32_t length = EncodeIgcFile(in, DefaultIgcKeyMaterial(), out);
  ASSERT_GT(length, 0);
  EXPECT_EQ(static_cast<std::size_t>(length), out.text.size());
  EXPECT_TRUE(out.sourceValidForG);
  const std::vector<std::string> lines = Lines(out.text);
  ASSERT_EQ(lines.size(), 15u);
  const std::vector<std::string> expected = {
      "AXLVA1B Flytec 6030 V3.30 SN 12345",
      "HFDTE040709",
      "HOPLTPILOT: Jane Doe",
      "HOGTYGLIDERTYPE: Gin Boomerang",
      "HOGIDGLIDERID: D-1234",
      "HOCIDCOMPETITIONID: 42",
      "HODTM100GPSDATUM: WGS-84",
      "HOCCLCOMPETITION CLASS: Open",
      "HOSITSite: Annecy",
      "I013638ENL",
      "B1011124554321N00612345EA0149801523033",
      "B1011134554321S00612345WA-001200000000",
      "LXLV Logvane version 4.43",
      "LXLV Downloaded 2009-07-05  08:09:10",
  };
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
  ASSERT_EQ(lines[14].size(), 17u);
  EXPECT_EQ(lines[14][0], 'G');
  EXPECT_EQ(lines[14].find_first_not_of("0123456789ABCDEF", 1), std::string::npos);
  // Every record ends with CR LF, the text with no terminating zero.
  EXPECT_EQ(out.text.substr(out.text.size() - 2), "\r\n");
  std::size_t lfs = 0, crlfs = 0;
  for (std::size_t i = 0; i < out.text.size(); ++i) {
    if (out.text[i] == '\n') {
      ++lfs;
      if (i > 0 && out.text[i - 1] == '\r') ++crlfs;
    }
  }
  EXPECT_EQ(lfs, 15u);
  EXPECT_EQ(crlfs, 15u);
}

TEST(IgcWriter, FixFieldEdgeCases) {
  struct Case {
    const char* what;
    core::TrackPoint point;
    bool enl;
    const char* fix;
  };
  const core::GpsTime t = Utc(2020, 1, 2, 23, 59, 58);
  const Case cases[] = {
      {"zero position is N and E", Point(t, 0, 0), false, "B2359580000000N00000000EA0000000000"},
      {"rounds up to whole degrees", Point(t, FromMilliMinutes(2759999.7), FromMilliMinutes(-359999.6)),
       false, "B2359584600000N00600000WA0000000000"},
      {"gps -3 dm rounds to 0", Point(t, 0, 0, -3), false, "B2359580000000N00000000EA0000000000"},
      {"gps -15 dm prints -0002", Point(t, 0, 0, -15), false, "B2359580000000N00000000EA00000-0002"},
      {"gps -4230 dm prints -0423", Point(t, 0, 0, -4230), false, "B2359580000000N00000000EA00000-0423"},
      {"gps 1234 dm prints 123", Point(t, 0, 0, 1234), false, "B2359580000000N00000000EA0000000123"},
      {"gps 1235 dm prints 124", Point(t, 0, 0, 1235), false, "B2359580000000N00000000EA0000000124"},
      {"pressure -12 m", Point(t, 0, 0, 0, -12), false, "B2359580000000N00000000EA-001200000"},
      {"enl of depth -1", Point(t, 0, 0, 0, 0, -1.0f), true, "B2359580000000N00000000EA0000000000000"},
      {"enl of depth 10", Point(t, 0, 0, 0, 0, 10.0f), true, "B2359580000000N00000000EA0000000000033"},
      {"enl of depth 1000", Point(t, 0, 0, 0, 0, 1000.0f), true, "B2359580000000N00000000EA0000000000999"},
      {"enl of a depth that is not a number", Point(t, 0, 0, 0, 0, std::nanf("")), true,
       "B2359580000000N00000000EA0000000000000"},
      {"180 degrees west", Point(t, 0, INT32_MIN), false, "B2359580000000N18000000WA0000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatIgcFix(c.point, c.enl), c.fix) << c.what;
    EXPECT_EQ(FormatIgcFix(c.point, c.enl).size(), c.enl ? 38u : 35u) << c.what;
  }
}

TEST(IgcWriter, SecurityRecordOnlyForTrustedLogClasses) {
  const std::vector<core::TrackPoint> points = igctest::InstrumentLikeLog(5, Utc(2009, 7, 4, 10), 45.8, 6.2);
  for (std::int32_t logClass = -1; logClass <= 13; ++logClass) {
    const bool allowed = (logClass >= 1 && logClass <= 8) || logClass == 10 || logClass == 11;
    for (bool wantG : {false, true}) {
      IgcFileInputs in = Inputs(points, logClass);
      in.wantG = wantG;
      IgcFileText out;
      ASSERT_GT(EncodeIgcFile(in, DefaultIgcKeyMaterial(), out), 0);
      EXPECT_EQ(out.sourceValidForG, allowed) << logClass;
      EXPECT_EQ(Lines(out.text).back()[0] == 'G', allowed && wantG) << logClass;
    }
  }
}

TEST(IgcWriter, EmptyAndAbsentHeaderTexts) {
  const std::vector<core::TrackPoint> points = igctest::InstrumentLikeLog(2, Utc(2009, 7, 4, 10), 45.8, 6.2);
  IgcFileInputs in;
  in.points = points;
  in.frSerial = "000";
  IgcFileText out;
  ASSERT_GT(EncodeIgcFile(in, DefaultIgcKeyMaterial(), out), 0);
  const std::vector<std::string> lines = Lines(out.text);
  EXPECT_EQ(lines[0], "AXLV000 ");
  EXPECT_EQ(out.text.find("HOPLTPILOT: \r\n"), out.text.find("HOPLTPILOT:"));
  EXPECT_EQ(lines[2], "HOPLTPILOT: ");
  EXPECT_EQ(lines[3], "HOGTYGLIDERTYPE: ");
  EXPECT_EQ(lines[4], "HOGIDGLIDERID: ");
  EXPECT_EQ(lines[5], "HOCIDCOMPETITIONID: ");
  EXPECT_EQ(lines[7], "HOCCLCOMPETITION CLASS: ");
  EXPECT_EQ(lines[8], "HOSITSite: ");
  EXPECT_EQ(lines[9][0], 'B');  // no I record without ENL

  in.frSerial = "";
  ASSERT_GT(EncodeIgcFile(in, DefaultIgcKeyMaterial(), out), 0);
  EXPECT_EQ(Lines(out.text)[0], "AXLV ");
}

TEST(IgcWriter, LineBreaksInHeaderTextsStayInTheirRecord) {
  const std::vector<core::TrackPoint> points = igctest::InstrumentLikeLog(2, Utc(2009, 7, 4, 10), 45.8, 6.2);
  IgcFileInputs in = Inputs(points);
  in.pilot = "Jane\r\nB0000000000000N00000000EA0000000000";
  in.instrument = "GPS\nLXLV forged";
  IgcFileText out;
  ASSERT_GT(EncodeIgcFile(in, DefaultIgcKeyMaterial(), out), 0);
  EXPECT_EQ(Lines(out.text).size(), 14u);  // 12 records and two fixes
  IgcParseResult parsed;
  EXPECT_EQ(ParseIgcText(out.text, parsed), 2);
}

TEST(IgcWriter, LargeLogGrowsTheBufferAndStaysWhole) {
  // 30 h of fixes at one a second: far beyond the first 10000 bytes, and
  // across a midnight where the date is not repeated.
  const std::vector<core::TrackPoint> points =
      igctest::InstrumentLikeLog(30 * 3600 / 10, Utc(2011, 12, 31, 20), -22.9, -43.2);
  std::vector<core::TrackPoint> spaced = points;
  for (std::size_t i = 0; i < spaced.size(); ++i) spaced[i].time = points[0].time + static_cast<core::GpsTime>(10 * i);
  IgcFileText out;
  const std::int32_t length = EncodeIgcFile(Inputs(spaced), DefaultIgcKeyMaterial(), out);
  ASSERT_GT(length, 10000 * 8);
  EXPECT_EQ(Lines(out.text)[1], "HFDTE311211");
  IgcParseResult parsed;
  ASSERT_EQ(ParseIgcText(out.text, parsed), static_cast<std::int32_t>(spaced.size()));
  for (std::size_t i = 0; i < spaced.size(); ++i) {
    ASSERT_EQ(parsed.points[i].time, spaced[i].time) << i;
    // The B record keeps thousandths of a minute: within 0.5 of them.
    ASSERT_NEAR(parsed.points[i].latitude, spaced[i].latitude, 100) << i;
    ASSERT_NEAR(parsed.points[i].longitude, spaced[i].longitude, 100) << i;
    ASSERT_EQ(parsed.points[i].pressureAltitude, spaced[i].pressureAltitude) << i;
    ASSERT_EQ(parsed.points[i].gpsAltitude, core::GpsAltitudeMetres(spaced[i].gpsAltitude) * 10) << i;
  }
}

TEST(IgcWriter, WithoutPointsTheDateIsTheDownloadDate) {
  IgcFileInputs in;
  in.downloadTime = Calendar(2021, 3, 9, 1, 2, 3);
  IgcFileText out;
  ASSERT_GT(EncodeIgcFile(in, DefaultIgcKeyMaterial(), out), 0);
  EXPECT_EQ(Lines(out.text)[1], "HFDTE090321");
}

TEST(IgcWriter, FileNames) {
  const core::CalendarTime date = Calendar(2009, 7, 4);
  EXPECT_EQ(LongIgcFileName(date, "XLV", "A1B", 2), "2009-07-04-XLV-A1B-02.igc");
  EXPECT_EQ(ShortIgcFileName(date, "A1B", 12), "974XA1BC.igc");
  EXPECT_EQ(ShortIgcFileName(date, "A1B", 35), "974XA1BZ.igc");
  EXPECT_EQ(ShortIgcFileName(Calendar(2010, 12, 31), "000", 9), "0CVX0009.igc");
  EXPECT_EQ(ShortIgcFileName(Calendar(2011, 10, 10), "abc", 10), "1AAXabcA.igc");
  EXPECT_EQ(ProposedIgcFileName(kIgcMaskLongName | 1, date, "XLV", "A1B", 2), "2009-07-04-XLV-A1B-02.igc");
  EXPECT_EQ(ProposedIgcFileName(kIgcMaskShortName | 1, date, "XLV", "A1B", 12), "974XA1BC.igc");
  EXPECT_EQ(ProposedIgcFileName(kIgcMaskSecurityRecord, date, "XLV", "A1B", 12), "");
}

TEST(IgcWriter, SaveWritesTheFileAndTellsWhenTheGRecordIsLeftOut) {
  igctest::TempDir dir;
  const std::string path = dir.file("flight.igc");
  const std::vector<core::TrackPoint> points = igctest::InstrumentLikeLog(50, Utc(2009, 7, 4, 10), 45.8, 6.2);
  std::ostringstream err;
  ui::headless::HeadlessUi ui(err);

  IgcFileInputs in = Inputs(points, 8);
  EXPECT_EQ(SaveIgcTrackLog(ui, path, in, DefaultIgcKeyMaterial()), 50);
  EXPECT_TRUE(ui.messages().empty());
  const std::string first = igctest::ReadFile(path);
  IgcFileText expected;
  ASSERT_GT(EncodeIgcFile(in, DefaultIgcKeyMaterial(), expected), 0);
  EXPECT_EQ(first, expected.text);

  // A log read from a file (class 0): written without G, and said so.
  in.logClass = 0;
  EXPECT_EQ(SaveIgcTrackLog(ui, path, in, DefaultIgcKeyMaterial()), 50);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "Track log source is not valid for G-record");
  EXPECT_EQ(ui.messages()[0].caption, "Security record NOT included");
  EXPECT_EQ(ui.messages()[0].icon, ui::Icon::Information);
  const std::string second = igctest::ReadFile(path);
  EXPECT_EQ(second.find("\nG"), std::string::npos);
  EXPECT_EQ(second.size() + 19, first.size());
  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(IgcWriter, FailedWritesLeaveTheOldFile) {
  igctest::TempDir dir;
  std::ostringstream err;
  ui::headless::HeadlessUi ui(err);
  const std::vector<core::TrackPoint> points = igctest::InstrumentLikeLog(5, Utc(2009, 7, 4, 10), 45.8, 6.2);

  // A folder that does not exist: the file cannot be created.
  EXPECT_EQ(SaveIgcTrackLog(ui, dir.file("missing/flight.igc"), Inputs(points), DefaultIgcKeyMaterial()), -1);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].caption, "Error opening file");
  EXPECT_EQ(ui.messages()[0].icon, ui::Icon::Information);

  // The target is a folder holding a file: the new text cannot replace it.
  const std::filesystem::path target = dir.path() / "flight.igc";
  std::filesystem::create_directory(target);
  igctest::WriteFile(target / "old.txt", "old");
  EXPECT_EQ(SaveIgcTrackLog(ui, target.string(), Inputs(points), DefaultIgcKeyMaterial()), -1);
  ASSERT_EQ(ui.messages().size(), 2u);
  EXPECT_EQ(ui.messages()[1].caption, "Error opening file");
  EXPECT_EQ(igctest::ReadFile(target / "old.txt"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // The raw text of an instrument is written unchanged.
  core::RawIgcBuffer raw;
  raw.text = std::string("AXFL\r\nodd\0bytes\r\n", 17);
  EXPECT_EQ(SaveRawIgcText(ui, dir.file("raw.igc"), raw), 0);
  EXPECT_EQ(igctest::ReadFile(dir.path() / "raw.igc"), raw.text);
}

// The records of a written file, field by field, as the IGC format wants
// them: the fix validity kept, a negative GNSS altitude with its sign,
// altitudes beyond their five characters clamped and counted, header
// values in printable ASCII and every record within 76 characters (cut
// before the security record is computed, which still verifies).
TEST(IgcWriter, RecordsAsTheIgcFormatRequiresThem) {
  const core::GpsTime t = Utc(2009, 7, 4, 10, 11, 12);
  std::vector<core::TrackPoint> points = {
      Point(t, FromMilliMinutes(2754321), FromMilliMinutes(372345), 15234, 1498),
      Point(t + 1, FromMilliMinutes(2754321), FromMilliMinutes(372345), -15, -3),
      Point(t + 2, FromMilliMinutes(2754321), FromMilliMinutes(372345), 15234, 123456),
      Point(t + 3, FromMilliMinutes(2754321), FromMilliMinutes(372345), 10000000, 10),
      Point(t + 4, FromMilliMinutes(2754321), FromMilliMinutes(372345), -4230, -20000),
  };
  points[0].flags = core::kSegmentStartFlag;
  points[1].flags = core::kNoValidFixFlag;
  points[4].flags = core::kNoValidFixFlag;
  struct Fields {
    const char* validity;
    const char* pressure;
    const char* gnss;
  };
  const Fields fields[] = {
      {"A", "01498", "01523"}, {"V", "-0003", "-0002"}, {"A", "99999", "01523"},
      {"A", "00010", "99999"}, {"V", "-9999", "-0423"},
  };
  // Latin-1, UTF-8, a tab, control characters, a sign without a plain form.
  const std::string pilot = "J\xfcrgen M\xc3\xbcller\t\xdf \xe2\x82\xac" + std::string(100, 'x');
  const std::string site(80, 's');
  const std::string instrument(80, 'i');
  IgcFileInputs in = Inputs(points);
  in.pilot = pilot;
  in.gliderType = "Ozone \x01Zeno\x7f";
  in.gliderId = "Vejchodsk\xc3\xbd";
  in.site = site;
  in.instrument = instrument;
  IgcFileText out;
  ASSERT_GT(EncodeIgcFile(in, DefaultIgcKeyMaterial(), out), 0);
  EXPECT_EQ(out.clampedAltitudes, 3);
  const std::vector<std::string> lines = Lines(out.text);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 76u) << line;
    for (const char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << line;
  }
  EXPECT_EQ(lines[0], "AXLVA1B " + std::string(68, 'i'));
  EXPECT_EQ(lines[2], "HOPLTPILOT: Jurgen Muller ss " + std::string(76 - 29, 'x'));
  EXPECT_EQ(lines[3], "HOGTYGLIDERTYPE: Ozone Zeno");
  EXPECT_EQ(lines[4], "HOGIDGLIDERID: Vejchodsky");
  EXPECT_EQ(lines[8], "HOSITSite: " + std::string(65, 's'));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::string& b = lines[9 + i];
    ASSERT_EQ(b.size(), 35u) << b;
    EXPECT_EQ(b.substr(7, 8), "4554321N") << b;
    EXPECT_EQ(b.substr(15, 9), "00612345E") << b;
    EXPECT_EQ(b.substr(24, 1), fields[i].validity) << b;
    EXPECT_EQ(b.substr(25, 5), fields[i].pressure) << b;
    EXPECT_EQ(b.substr(30, 5), fields[i].gnss) << b;
  }
  EXPECT_EQ(CheckIgcSecurity(out.text, DefaultIgcKeyMaterial()), IgcSecurityCheck::Passed);

  // Read back: the validity and the signed altitudes come back.
  IgcParseResult parsed;
  ASSERT_EQ(ParseIgcText(out.text, parsed), 5);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(parsed.points[i].hasValidFix(), points[i].hasValidFix()) << i;
    EXPECT_EQ(parsed.points[i].startsSegment(), i == 0) << i;
  }
  EXPECT_EQ(parsed.points[1].gpsAltitude, -20);
  EXPECT_EQ(parsed.points[1].pressureAltitude, -3);
  EXPECT_EQ(parsed.points[2].pressureAltitude, 99999);
  EXPECT_EQ(parsed.points[4].pressureAltitude, -9999);
  EXPECT_EQ(parsed.points[4].gpsAltitude, -4230);

  // The file writer tells of the clamped altitudes.
  igctest::TempDir dir;
  std::ostringstream err;
  ui::headless::HeadlessUi ui(err);
  EXPECT_EQ(SaveIgcTrackLog(ui, dir.file("f.igc"), in, DefaultIgcKeyMaterial()), 5);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].caption, "Encoding .igc file");
  EXPECT_EQ(ui.messages()[0].text, ClampedAltitudesNote(3));
  EXPECT_EQ(ui.messages()[0].icon, ui::Icon::Information);
}
