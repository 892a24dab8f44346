// The OpenAir reader: the real files of other programs, the record forms
// and their limits, the states and the mends for today's files.

#include "airspace/OpenAirReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "airspace/OpenAirWriter.h"

namespace logvane::airspace {
namespace {

// Binary mode keeps the line ends as they are in the file, so the line numbers in the messages
// rest on the real bytes. A file that can't be opened gives an empty text.
std::string ReadShared(const std::string& name) {
  std::ifstream in(std::string(LOGVANE_SHARED_DATA) + "/openair/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The AN records of a text, counted as the reader sees record names.
int CountAnRecords(const std::string& text) {
  int count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Leading blanks are allowed before a record name, but the name must be followed by a blank. A
    // bare "AN" is therefore not counted.
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && line.compare(first, 3, "AN ") == 0) ++count;
  }
  return count;
}

struct Parsed {
  OpenAirParse result;
  CtrList list;
  std::vector<std::string> notices;
};

// Runs the reader with a callback that keeps each notice and answers with skipBox, as a user would
// who did or didn't check the box. The list is filled in place through the reference.
Parsed Parse(const std::string& text, bool skipBox = false) {
  Parsed parsed;
  parsed.result = ParseOpenAirText(
      text,
      [&](const std::string& notice) {
        parsed.notices.push_back(notice);
        return skipBox;
      },
      parsed.list);
  return parsed;
}

// --- The real files ---

struct SharedFile {
  const char* name;
  const char* error;  // empty: read with one airspace per AN record
};

// The table and the folder must match both ways: a file without an entry fails by name, and an
// entry whose file is gone fails in the count at the end of the test.
const SharedFile kSharedFiles[] = {
    {"aerofiles_slovenia_si_asp_230525.openair", ""},
    {"airscore_hg-worlds-2019_openair.txt", ""},
    {"openaip_arc-angle-single-vx.txt", ""},
    {"openaip_arc-cw-ccw.txt", ""},
    {"openaip_version-2-commands.txt", ""},
    {"xcsoar_openair.txt", ""},
    // The first copy of its circle lacks its V X= centre.
    {"aerofiles_broken.txt", "Missing centre for DC record (line 5)"},
    // Its sample's BEALE AFB gives DA arcs without a V X= centre.
    {"aerofiles_sample_openair-spec-minden.txt", "Missing centre for DB record (line 111)"},
    // A position with 60 seconds.
    {"xcsoar_openair_2.txt", "Bad position format on line 13"},
};

TEST(OpenAirReaderTest, EveryOpenAirFileOfTheSharedDataIsReadOrRefusedWithItsLine) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(LOGVANE_SHARED_DATA) + "/openair")) {
    if (entry.path().filename().string().starts_with("PROVENANCE")) continue;
    ++files;
    const std::string name = entry.path().filename().string();
    const SharedFile* expected = nullptr;
    for (const SharedFile& file : kSharedFiles) {
      if (name == file.name) expected = &file;
    }
    // This has to stop the test, because the pointer is dereferenced below.
    ASSERT_NE(expected, nullptr) << name << " has no expectation";
    const std::string text = ReadShared(name);
    const Parsed parsed = Parse(text);
    if (*expected->error == '\0') {
      EXPECT_EQ(parsed.result.error, "") << name;
      EXPECT_EQ(parsed.result.count, CountAnRecords(text)) << name;
      EXPECT_EQ(parsed.list.size(), static_cast<std::size_t>(CountAnRecords(text))) << name;
      for (const Ctr& ctr : parsed.list) EXPECT_FALSE(ctr.segments.empty()) << name << " " << ctr.name;
    } else {
      // A refusal gives the count -1 and an empty list, so a caller doesn't get the part that was
      // read before the bad line.
      EXPECT_EQ(parsed.result.count, -1) << name;
      EXPECT_EQ(parsed.result.error, expected->error) << name;
      EXPECT_TRUE(parsed.list.empty()) << name;
    }
  }
  EXPECT_EQ(files, std::size(kSharedFiles));
}

// Compares what must survive writing and reading again. Texts, kinds, directions and radii must be
// equal, while positions and angles may differ by the rounding of their written form.
void ExpectSameAirspaces(const CtrList& a, const CtrList& b, const std::string& name) {
  ASSERT_EQ(a.size(), b.size()) << name;
  // Rounding to a tenth of a second moves a coordinate by at most 0.05 seconds. The 0.06 leaves a
  // little room for floating point error.
  constexpr double kWrittenPrecision = 0.06 / 3600.0;  // a tenth of an arc second, rounded
  const auto near = [&](const Degrees& x, const Degrees& y) {
    return std::fabs(x.latitude - y.latitude) <= kWrittenPrecision &&
           std::fabs(x.longitude - y.longitude) <= kWrittenPrecision;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, b[i].name) << name;
    EXPECT_EQ(a[i].floor, b[i].floor) << name;
    EXPECT_EQ(a[i].ceiling, b[i].ceiling) << name;
    ASSERT_EQ(a[i].segments.size(), b[i].segments.size()) << name << " " << a[i].name;
    for (std::size_t k = 0; k < a[i].segments.size(); ++k) {
      const CtrSegment& x = a[i].segments[k];
      const CtrSegment& y = b[i].segments[k];
      EXPECT_EQ(x.kind, y.kind) << name << " " << a[i].name << " " << k;
      EXPECT_EQ(x.direction, y.direction) << name << " " << a[i].name << " " << k;
      // Radii are whole metres and are written in miles with four decimals. The last decimal is
      // worth about 0.19 m, so the rounding error stays below 0.1 m and reading rounds back to the
      // same metre.
      EXPECT_EQ(x.radius, y.radius) << name << " " << a[i].name << " " << k;
      EXPECT_TRUE(near(x.centre, y.centre) && near(x.position, y.position) && near(x.end, y.end))
          << name << " " << a[i].name << " " << k;
      // Angles are written with two decimals, so each may move by up to half of the last one.
      EXPECT_NEAR(x.startAngle, y.startAngle, 0.005) << name;
      EXPECT_NEAR(x.endAngle, y.endAngle, 0.005) << name;
    }
  }
}

TEST(OpenAirReaderTest, EveryReadableSharedFileWrittenBackReadsAsTheSameAirspaces) {
  for (const SharedFile& file : kSharedFiles) {
    if (*file.error != '\0') continue;
    Parsed first = Parse(ReadShared(file.name));
    // The writer's SelectedCtrs mode leaves out airspaces that aren't selected; without this the
    // text would lack them.
    for (Ctr& ctr : first.list) ctr.selected = true;
    std::string text;
    AppendOpenAirText(first.list, 0, OpenAirMode::SelectedCtrs, text);
    const Parsed again = Parse(text);
    EXPECT_EQ(again.result.error, "") << file.name;
    ExpectSameAirspaces(first.list, again.list, file.name);
  }
}

// --- Records, forms and limits ---

std::string Airspace(const std::string& records) { return "AN Test\r\n" + records; }

struct PositionCase {
  const char* line;
  double latitude;  // NaN: refused with "Bad position format on line 2"
  double longitude;
};

// Minutes and seconds are optional, the last part may have a fraction, and a comma serves as a
// decimal point. 47:30.5 N is 47 + 30.5/60 = 47.508333, and 47:30:00,5 S is -(47 + 30/60 +
// 0.5/3600) = -47.500138889. Minutes and seconds stay below 60, latitude degrees below 90 and
// longitude degrees below 180, so the limits themselves are refused. The hemisphere letters are
// required, with latitude first.
const PositionCase kPositions[] = {
    {"DP 47:30:00 N 008:15:30 E", 47.5, 8.258333333},
    {"DP 47.5N 8.258333E", 47.5, 8.258333},
    {"DP 47:30.5 N 8:15,5 E", 47.508333333, 8.258333333},
    {"DP 47:30:00,5 S 008:15:30.5 W", -47.500138889, -8.258472222},
    {"DP 47,5 n 8 e", 47.5, 8.0},
    {"DP 89:59:59 N 179:59:59 E", 89.999722222, 179.999722222},
    {"DP 47:30:00 N 008:15:30 E * comment", 47.5, 8.258333333},
    {"DP 47:30:00 N 008:15:30 E*", 47.5, 8.258333333},
    {"DP 90:00:00 N 008:00:00 E", NAN, 0},  // latitude degrees stay below 90
    {"DP 45:00:00 N 180:00:00 E", NAN, 0},
    {"DP 45:60:00 N 008:00:00 E", NAN, 0},
    {"DP 45:00:60 N 008:00:00 E", NAN, 0},
    {"DP 45:00:00 008:00:00 E", NAN, 0},  // no hemisphere
    {"DP 45:00:00 N,008:00:00 E", NAN, 0},  // no blank after the latitude
    {"DP 45:00:00 E 008:00:00 N", NAN, 0},
    {"DP 45:00:00 N 008:00:00 Ex", NAN, 0},
    {"DP N 008:00:00 E", NAN, 0},
    {"DP", NAN, 0},
};

TEST(OpenAirReaderTest, PositionFormsAndLimits) {
  for (const PositionCase& c : kPositions) {
    const Parsed parsed = Parse(Airspace(std::string(c.line) + "\r\n"));
    // NaN must be tested with isnan, since it is unequal even to itself.
    if (std::isnan(c.latitude)) {
      EXPECT_EQ(parsed.result.error, "Bad position format on line 2") << c.line;
      continue;
    }
    ASSERT_EQ(parsed.result.count, 1) << c.line << ": " << parsed.result.error;
    const CtrSegment& point = parsed.list[0].segments.at(0);
    EXPECT_EQ(point.kind, CtrSegmentKind::Point);
    // 1e-8 degrees is about a millimetre on the ground, just wide enough for the nine decimals in
    // the table.
    EXPECT_NEAR(point.position.latitude, c.latitude, 1e-8) << c.line;
    EXPECT_NEAR(point.position.longitude, c.longitude, 1e-8) << c.line;
  }
}

struct RadiusCase {
  const char* line;
  std::int32_t metres;  // -1: refused with error
  const char* error;
};

// A radius without a unit counts as nautical miles of 1852.185 m, rounded to whole metres: 5 gives
// 9260.925, stored as 9261. "km" is taken in either case, "NM" is refused. In a DA record the
// comma separates fields, so "2,5,0,90" has one too many; in a DC record it is a decimal comma,
// and "2,5" equals 2.5 and gives 4630. Zero is refused, 10000 is the largest number taken, and
// angles go up to 360 inclusive.
const RadiusCase kRadii[] = {
    {"DA 5,0,90", 9261, ""},
    {"DA 5 km,0,90", 5000, ""},
    {"DA 5KM , 0 , 90", 5000, ""},
    {"DA 2.5, 10.25, 350.75 * written by us", 4630, ""},
    {"DA 10000,0,360", 18521850, ""},
    {"DA 5 NM,0,90", -1, "Bad arc position format on line 3"},
    {"DA 0,0,90", -1, "Bad arc position format on line 3"},
    {"DA 10001,0,90", -1, "Bad arc position format on line 3"},
    {"DA 5,0,361", -1, "Bad arc position format on line 3"},
    {"DA 5,0", -1, "Bad arc position format on line 3"},
    {"DA 2,5,0,90", -1, "Bad arc position format on line 3"},
    {"DC 2,5", 4630, ""},
    {"DC 2.5", 4630, ""},
    {"DC 3 km", 3000, ""},
    {"DC 0", -1, "Bad radius format on line 3"},
    {"DC 10001", -1, "Bad radius format on line 3"},
    {"DC 5 NM", -1, "Bad radius format on line 3"},
};

TEST(OpenAirReaderTest, ArcAndCircleRadiiTheirUnitsAndLimits) {
  for (const RadiusCase& c : kRadii) {
    const Parsed parsed = Parse(Airspace("V X=47:00:00 N 008:00:00 E\r\n" + std::string(c.line) + "\r\n"));
    if (c.metres < 0) {
      EXPECT_EQ(parsed.result.error, c.error) << c.line;
      continue;
    }
    ASSERT_EQ(parsed.result.count, 1) << c.line << ": " << parsed.result.error;
    EXPECT_EQ(parsed.list[0].segments.at(0).radius, c.metres) << c.line;
  }
}

struct SequenceCase {
  const char* what;
  const char* text;
  std::int32_t count;  // -1: refused
  const char* error;
  std::vector<CtrSegmentKind> kinds;  // of the first airspace
};

using K = CtrSegmentKind;

// A V X= leaves a centre pending, and until an arc or circle uses it a point or a second V X= is
// refused. After an arc the same centre serves further arcs, even with a point between them, but
// not a circle: that needs a new V X=. The messages say "DB record" for DA as well. An airspace
// must have a segment by the time the next AN, a TC or the end of the text closes it.
const SequenceCase kSequences[] = {
    {"V X= twice", "AN A\nV X=47N 8E\nV X=47N 8E\n", -1, "Multiple V record types", {}},
    {"V X= then DP", "AN A\nV X=47N 8E\nDP 47N 8E\n", -1, "Expected a DB or DC record (line 3)", {}},
    {"DA without centre", "AN A\nDA 1,0,90\n", -1, "Missing centre for DB record (line 2)", {}},
    {"DB without centre", "AN A\nDB 47N 8E,47N 9E\n", -1, "Missing centre for DB record (line 2)", {}},
    {"DC without centre", "AN A\nDC 1\n", -1, "Missing centre for DC record (line 2)", {}},
    {"arcs in state 3: a second arc, a point, another arc",
     "AN A\nV X=47N 8E\nDA 1,0,90\nDA 1,180,270\nDP 47.1N 8E\nDB 47.01N 8E, 47N 8.01E\nDP 47N 8.1E\n",
     1, "", {K::ArcByAngles, K::ArcByAngles, K::Point, K::ArcThroughPoints, K::Point}},
    {"DC after an arc", "AN A\nV X=47N 8E\nDA 1,0,90\nDC 1\n", -1, "Missing centre for DC record (line 4)", {}},
    {"V X= after an arc", "AN A\nV X=47N 8E\nDA 1,0,90\nV X=46N 8E\nDC 1\n", 1, "",
     {K::ArcByAngles, K::Circle}},
    {"after TO every record up to AN is passed over", "AN A\nDP 47N 8E\nTO\nXX junk\nDP nonsense\nAN B\nDP 46N 8E\n",
     2, "", {K::Point}},
    {"TC without a segment", "AN A\nTC\n", -1, "No segments in airspace (line 2)", {}},
    {"first of two without a segment", "AN A\n* comment\nAN B\nDP 47N 8E\n", -1,
     "No segments in airspace (line 3)", {}},
    {"missing name", "AN   \nDP 47N 8E\n", -1, "Missing airspace name", {}},
    {"unknown record", "AN A\nDP 47N 8E\nXX SFC\n", -1, "Unknown record type on line 3", {}},
    {"unknown record outside", "XX SFC\nAN A\nDP 47N 8E\n", 1, "", {K::Point}},
    {"bad V", "AN A\nV Q=1\n", -1, "Bad variable assignment format on line 2", {}},
    {"V without value", "AN A\nV X=  \n", -1, "Bad variable assignment format on line 2", {}},
    {"bad direction", "AN A\nV D=+x\n", -1, "Bad direction format on line 2", {}},
    {"W, Z and T", "AN A\nV W=3\nV Z=100\nV T=1\nDP 47N 8E\n", 1, "", {K::Point}},
    {"bad arc points", "AN A\nV X=47N 8E\nDB 47N 8E;47N 9E\n", -1, "Bad arc position format on line 3", {}},
    {"empty text", "", 0, "", {}},
    {"blank lines and comments only", "\n  \r\n* c\r\n   * d\n", 0, "", {}},
    {"ends inside an airspace with segments", "AN A\nDP 47N 8E", 1, "", {K::Point}},
    {"ends inside an airspace without segments", "AN A\nAH FL 95\n", -1, "No segments in airspace (line 3)", {}},
    {"ends with a centre pending", "AN A\nDP 47N 8E\nV X=47N 8E", -1, "Missing DB or DC segment (line 3)", {}},
    {"CR alone does not count a line", "AN A\rDP 47N 8E\rXX\n", -1, "Unknown record type on line 1", {}},
    // Today's files: the records of the extended format are passed over.
    {"extended records", "AN A\nAY CTR\nAF 123.455\nAG Zurich\nAI 1234\nAX 7000\nAR x\nAA NONE\nDP 47N 8E\n", 1,
     "", {K::Point}},
    // A block without AN begins at its AC: its records are not the airspace
    // before it's.
    {"AC closes the airspace after its first segment", "AC D\nAN A\nDP 47N 8E\nAC C\nAH FL 95\nDP 1N 1E\nDP junk\n", 1,
     "", {K::Point}},
    {"AC after AN, before the first segment", "AN A\nAC D\nAH FL 95\nDP 47N 8E\n", 1, "", {K::Point}},
};

TEST(OpenAirReaderTest, RecordSequencesAndTheirMessages) {
  for (const SequenceCase& c : kSequences) {
    const Parsed parsed = Parse(c.text);
    EXPECT_EQ(parsed.result.count, c.count) << c.what;
    EXPECT_EQ(parsed.result.error, c.error) << c.what;
    // Both a refusal, -1, and a text without airspaces, 0, must leave the list empty.
    if (c.count <= 0) {
      EXPECT_TRUE(parsed.list.empty()) << c.what;
      continue;
    }
    ASSERT_FALSE(parsed.list.empty()) << c.what;
    std::vector<CtrSegmentKind> kinds;
    for (const CtrSegment& segment : parsed.list[0].segments) kinds.push_back(segment.kind);
    EXPECT_EQ(kinds, c.kinds) << c.what;
  }
}

// Follows one airspace through each kind of field. The arc takes the direction and centre set
// before it, and the second AN closes the first airspace and starts the next.
TEST(OpenAirReaderTest, RecordsFillTheAirspace) {
  const Parsed parsed = Parse(
      "  AN   Zone   Nord  \r\nAL 1500 ft  MSL\r\nAH FL 95\r\nV D=-\r\nV X=47:00:00 N 008:00:00 E\r\n"
      "DB 47:01:00 N 008:00:00 E , 47:00:00 N 008:01:00 E\r\nDP 47:00:00 N 008:01:00 E\r\n"
      "V X=47:00:00 N 008:00:00 E\r\nDA 1,90,0\r\nAN " +
      std::string(60, 'x') + "\r\nDP 1N 1E\r\n");
  ASSERT_EQ(parsed.result.count, 2) << parsed.result.error;
  const Ctr& ctr = parsed.list[0];
  // Runs of blanks inside a text shrink to one, and those at its ends are dropped.
  EXPECT_EQ(ctr.name, "Zone Nord");
  EXPECT_EQ(ctr.floor, "1500 ft MSL");
  EXPECT_EQ(ctr.ceiling, "FL 95");
  EXPECT_EQ(ctr.sourceLine, 1);
  // No record in the text sets this, so 200 is what a newly read airspace starts with.
  EXPECT_EQ(ctr.warningDistance, 200);
  ASSERT_EQ(ctr.segments.size(), 3u);
  EXPECT_EQ(ctr.segments[0].direction, '-');
  EXPECT_EQ(ctr.segments[0].centre, (Degrees{47.0, 8.0}));
  EXPECT_NEAR(ctr.segments[0].position.latitude, 47.0 + 1.0 / 60, 1e-12);
  EXPECT_NEAR(ctr.segments[0].end.longitude, 8.0 + 1.0 / 60, 1e-12);
  // A point sets the direction back to clockwise.
  EXPECT_EQ(ctr.segments[2].direction, '+');
  EXPECT_EQ(ctr.segments[2].startAngle, 90.0);
  // Names are cut to 50 characters instead of being refused.
  EXPECT_EQ(parsed.list[1].name, std::string(50, 'x'));
  EXPECT_EQ(parsed.list[1].sourceLine, 10);
}

// A DY removes the airspace it stands in, along with the points read before it, while its
// neighbours stay.
TEST(OpenAirReaderTest, DyDropsItsAirspaceAfterANoticeUnlessTheSkipBoxWasChecked) {
  const std::string text =
      "AN One\nDP 1N 1E\nAN Two\nDP 2N 2E\nDY\nAN Three\nDP 3N 3E\nAN Four\nDP 4N 4E\nDY x\n";
  const Parsed shown = Parse(text);
  // The count includes the two dropped airspaces, so it can be greater than the size of the list.
  EXPECT_EQ(shown.result.count, 4);
  ASSERT_EQ(shown.list.size(), 2u);
  EXPECT_EQ(shown.list[0].name, "One");
  EXPECT_EQ(shown.list[1].name, "Three");
  // The notices name the AN lines, 3 and 8, and not the DY lines, 5 and 10.
  EXPECT_EQ(shown.notices, (std::vector<std::string>{"CTR at line 3:  DY record (not implemented)",
                                                     "CTR at line 8:  DY record (not implemented)"}));
  const Parsed skipped = Parse(text, true);
  // The box is checked on the first notice, so that one is still shown. The second DY drops its
  // airspace silently.
  EXPECT_EQ(skipped.notices.size(), 1u);
  EXPECT_EQ(skipped.list.size(), 2u);
}

// --- Hostile texts: refused or read, never a crash or a hang ---

TEST(OpenAirReaderTest, HostileTextsAreRefusedOrReadInOnePass) {
  std::string longLine = "AN A\nDP 1N 1E\nAL ";
  // 100 MiB in one line: the text must be read through, but only its first 50 characters are kept.
  longLine.append(100u << 20, 'x');
  Parsed parsed = Parse(longLine);
  ASSERT_EQ(parsed.result.count, 1);
  EXPECT_EQ(parsed.list[0].floor, std::string(50, 'x'));

  std::string digits = "AN A\nDP 1";
  // A number this long must end in the ordinary refusal and not in an overflow.
  digits.append(100u << 20, '1');
  EXPECT_EQ(Parse(digits).result.error, "Bad position format on line 2");

  std::string fraction = "AN A\nDP 1.";
  // Ten MiB of decimals are still a valid latitude of about 1.11, so length alone is no reason to
  // refuse.
  fraction.append(10u << 20, '1');
  fraction += "N 1E\n";
  EXPECT_EQ(Parse(fraction).result.count, 1);

  std::string binary;
  // The bytes come from a formula, so a failure can be repeated. The unsigned product may wrap,
  // which is well defined.
  for (std::uint32_t i = 0; i < (1u << 20); ++i) binary.push_back(static_cast<char>((i * 7919u + i / 13u) & 0xFFu));
  const Parsed junk = Parse("AN A\nDP 1N 1E\n" + binary);
  // Either verdict is fine for such bytes; what counts is that the reader returns with one of
  // them.
  EXPECT_TRUE(junk.result.count == 1 || junk.result.count == -1);
  // The text ends at a zero byte.
  EXPECT_EQ(Parse(std::string("AN A\nDP 1N 1E\n\0XX\n", 18)).result.count, 1);
}

TEST(OpenAirReaderTest, MillionsOfPointsAreRead) {
  std::string text = "AN Many\n";
  constexpr int kPoints = 2'000'000;
  // Each DP line is 26 characters long, and the 16 spare ones hold the AN line.
  text.reserve(kPoints * 26 + 16);
  for (int i = 0; i < kPoints; ++i) text += i % 2 == 0 ? "DP 45:00:00 N 006:00:00 E\n" : "DP 45:00:01 N 006:00:01 E\n";
  const Parsed parsed = Parse(text);
  ASSERT_EQ(parsed.result.count, 1);
  // Only two positions alternate, yet each record must stay a segment of its own: repeated points
  // are not merged.
  EXPECT_EQ(parsed.list[0].segments.size(), static_cast<std::size_t>(kPoints));
}

}  // namespace
}  // namespace logvane::airspace
