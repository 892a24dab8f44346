/*
 * Checks that ReadWaypointFile recognises a waypoint text by its first lines or tags, turns it
 * into waypoints or refuses it with an exact message, and that the writers produce text this
 * reader takes back. Most tests go through ReadText, which runs one read and gathers the count,
 * the waypoints, the last message and the IDs asked about in a Read. A count of -1 is a refusal,
 * while 0 means a recognised format that held nothing, and both can carry a message. Line numbers
 * in the expected messages count from the first header line, so they change with the header of the
 * format.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "WaypointTestSupport.h"
#include "core/Geodesy.h"

using namespace logvane;
using namespace logvane::formats::waypoints;
using logvane::testing::AnsweringQuestion;
using logvane::testing::RecordedMessages;
using logvane::testing::SharedFile;

namespace {

// The outcome of one read. An empty message means that nothing was reported, which the tests
// compare as strictly as a message.
struct Read {
  std::int32_t count = 0;
  std::vector<core::Waypoint> waypoints;
  std::string message;  // "caption: text" of the last message
  std::vector<std::string> asked;
};

// Each call starts with a new message recorder and an empty waypoint list, so reads can't affect
// each other. Without an answer the question stays empty, and an ID that breaks the rule then
// refuses the file instead of being asked about.
Read ReadText(const std::string& text, std::optional<IdAnswer> answer = std::nullopt) {
  Read read;
  RecordedMessages ui;
  IdQuestion question;
  // The question is handed the address of read.asked, so read has to be declared before it and
  // stay in place until ReadWaypointFile returns.
  if (answer) question = AnsweringQuestion{*answer, &read.asked};
  read.count = ReadWaypointFile(ui, text, question, read.waypoints);
  read.message = ui.last();
  return read;
}

double Degrees(core::Semicircle value) { return SemicircleToDegrees(value); }

// The real files of other programs: what each gives with and without the
// ID question (answered "Yes to All"), and its first waypoint.
struct SharedCase {
  const char* file;
  std::int32_t countWithoutQuestion;  // -1: refused with the message
  const char* refusal;
  // Also -1 when the answer can't help, as with an unknown format.
  std::int32_t countWithQuestion;
  // Null when nothing can be read even with the question; the waypoint checks are then skipped.
  const char* firstId;
  const char* firstComment;
  double latitude;
  double longitude;
  std::int32_t altitude;
  std::uint32_t symbol;
};

const SharedCase kSharedFiles[] = {
    {"ozi/ozi.wpt", 9, "", 9, "GCEBB", "MOUNTAIN BIKE HEAVEN BY SUSY1313", 35.972033, -87.134700, 0, 0},
    // OBHOD-Y on line 9 is seven characters long.
    {"ozi/mapsoft2_ozi1.wpt", -1, "Decoding waypoint file: Bad line 9", 11, "AVTOST", "23-FEB-10 16-15-59", 59.084180,
     42.281750, 136, 66},
    {"ozi/xcsoar_euregio9_ozi.wpt", 99, "", 99, "AACHEN", "PUMPSTATION GAFOR-34", 50.814167, 6.191389, 189, 7},
    // Names as IDs: "Aconcagua" is too long and in lower case.
    {"ozi/xcsoar_waypoints_ozi.wpt", -1, "Decoding waypoint file: Bad line 5", 5, "ACONCA", "ACONCAGUA", -32.653333,
     -70.011667, 6962, 0},
    // Comment lines after the header and a task section at the end.
    {"cup/aerofiles_simple.cup", 8, "", 8, "MEIER", "Meiersberg", 51.299717, 6.956383, 164, 18},
    {"cup/xcsoar_euregio9.cup", 99, "", 99, "01AACH", "01Aachen (Pumpstation)", 50.814167, 6.191383, 189, 18},
    {"cup/xcsoar_waypoints.cup", -1, "Decoding waypoint file: Bad line 2", 5, "ACONCA", "Aconcagua", -32.653333,
     -70.011667, 6962, 18},
    {"cup/xcsoar_waypoints3_14-columns.cup", -1, "Decoding waypoint file: Bad line 2", 5, "ACONCA", "Aconcagua",
     -32.653333, -70.011667, 6962, 18},
    // A CompeGPS file is none of the formats.
    {"other/gowaypoint_Vercofly2020_COMP_compegps.wpt", -1, "Decoding waypoint file: Unknown waypoint file format",
     -1, nullptr, nullptr, 0, 0, 0, 0},
};

}  // namespace

// GPX files are handed to the GPX waypoint reader, with the ID rule and
// question of the waypoint files.
TEST(ReadWaypointFile, SharedGpxFilesGoToTheGpxReader) {
  // The caption tells how far a read came: "Parsing" reports a fault in one waypoint, "Decoding"
  // that none was found. In the row with the byte order mark the forced ID gets the read past its
  // first complaint, and the time of the same waypoint then stops it, so IDs are checked before
  // times.
  const struct {
    const char* file;
    const char* plain;  // the message without the question ("" when read)
    std::int32_t count;  // with "Yes to All"
    const char* asked;  // the message with it
    // Null where no waypoint is expected, so that front() is never called on an empty list.
    const char* firstId;
  } cases[] = {
      {"gpx/basecamp.gpx", "Parsing waypoint file: Bad ID for waypoint 1", 2, "", "HWY"},
      {"gpx/expertgps.gpx", "Parsing waypoint file: Bad ID for waypoint 18", 86, "", "5066"},
      {"gpx/gpx_garmin_extensions.gpx", "", 1, "", "LAP001"},
      {"gpx/mapsoft2_gpx1.gpx", "", 3, "", "177"},
      {"gpx/gpxpy_unicode_with_bom.gpx", "Parsing waypoint file: Bad ID for waypoint 1", -1,
       "Parsing waypoint file: Bad time data for waypoint 1", nullptr},
      {"gpx/gogpx_ashland_iso-8859-1.gpx", "Decoding waypoint file: No waypoints found", 0,
       "Decoding waypoint file: No waypoints found", nullptr},
      {"gpx/gpxpy_track-with-empty-segment.gpx", "Decoding waypoint file: No waypoints found", 0,
       "Decoding waypoint file: No waypoints found", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ReadText(SharedFile(c.file)).message, c.plain);
    const Read asked = ReadText(SharedFile(c.file), IdAnswer::YesToAll);
    EXPECT_EQ(asked.count, c.count);
    EXPECT_EQ(asked.message, c.asked);
    if (c.firstId != nullptr) {
      // ASSERT leaves the whole test at once, which keeps front() off an empty list but also
      // leaves the later files untried.
      ASSERT_FALSE(asked.waypoints.empty());
      EXPECT_EQ(asked.waypoints.front().id, c.firstId);
    }
  }
}

TEST(ReadWaypointFile, SharedFilesGiveTheirWaypointsOrTheMessage) {
  for (const SharedCase& c : kSharedFiles) {
    SCOPED_TRACE(c.file);
    const std::string text = SharedFile(c.file);
    // An empty text gives the same refusal as an unknown format, so without this check the last
    // row of the table would pass with no file content at all.
    ASSERT_FALSE(text.empty());
    const Read plain = ReadText(text);
    EXPECT_EQ(plain.count, c.countWithoutQuestion);
    EXPECT_EQ(plain.message, c.refusal);
    if (plain.count < 0) {
      EXPECT_TRUE(plain.waypoints.empty());
    }

    const Read asked = ReadText(text, IdAnswer::YesToAll);
    EXPECT_EQ(asked.count, c.countWithQuestion);
    EXPECT_LE(asked.asked.size(), 1u);  // "Yes to All" asks once per file
    // Leaves before the count of -1 is cast to an unsigned size and before null pointers are
    // compared as text.
    if (c.firstId == nullptr) continue;
    ASSERT_EQ(asked.waypoints.size(), static_cast<std::size_t>(c.countWithQuestion));
    const core::Waypoint& first = asked.waypoints.front();
    EXPECT_EQ(first.id, c.firstId);
    EXPECT_EQ(first.comment, c.firstComment);
    EXPECT_NEAR(Degrees(first.latitude), c.latitude, 1e-6);
    EXPECT_NEAR(Degrees(first.longitude), c.longitude, 1e-6);
    EXPECT_EQ(first.altitude, c.altitude);
    EXPECT_EQ(first.symbol, c.symbol);
  }
}

// KML files of other programs hold no folder named "Waypoints"; those
// without an XML declaration are not recognised at all.
TEST(ReadWaypointFile, SharedKmlFilesHoldNoWaypointsFolder) {
  // These are recognised as KML, so the count is 0 and not -1, though the user still gets a
  // message.
  for (const char* file : {"kml/Placemark-Track-1.kml", "kml/flaretiming_forbes-preworlds-day8_task.kml",
                           "kml/flyxc_garmin-inreach-feed.kml", "kml/mapsoft2_kml1_multigeometry.kml",
                           "kml/opentracks.kml"}) {
    const Read read = ReadText(SharedFile(file));
    EXPECT_EQ(read.count, 0) << file;
    EXPECT_EQ(read.message, "Decoding waypoint file: No waypoints found") << file;
  }
  // Here the format check itself fails, which gives -1 and another message than an absent folder.
  for (const char* file : {"kml/skydrop.kml", "kml/igc2kmz-js_flight_doc.kml"}) {
    const Read read = ReadText(SharedFile(file));
    EXPECT_EQ(read.count, -1) << file;
    EXPECT_EQ(read.message, "Decoding waypoint file: Unknown waypoint file format") << file;
  }
}

TEST(ReadWaypointFile, CupValuesOfTheTrickyLines) {
  const Read read = ReadText(SharedFile("cup/xcsoar_waypoints3_14-columns.cup"), IdAnswer::YesToAll);
  // Stops here on a wrong count, because the lines below index the list directly.
  ASSERT_EQ(read.count, 5);
  // An empty code takes the title; blanks around the values; feet give 0.
  EXPECT_EQ(read.waypoints[1].id, "BERGNE");
  EXPECT_EQ(read.waypoints[1].comment, "Bergneustadt");
  EXPECT_EQ(read.waypoints[1].altitude, 488);
  // A CUP latitude joins degrees and minutes: 51 degrees and 3.117 minutes are 51.05195 degrees.
  EXPECT_NEAR(Degrees(read.waypoints[1].latitude), 51 + 3.117 / 60, 1e-6);
  // West is negative, and the sign covers the minutes too: -(122 + 0.478333), not -122 + 0.478333.
  EXPECT_NEAR(Degrees(read.waypoints[2].longitude), -(122 + 28.7 / 60), 1e-6);
  EXPECT_EQ(read.waypoints[4].altitude, 0);  // 15ft
  EXPECT_EQ(read.waypoints[3].id, "REDSQR");
}

// The result is 0 for a usable ID, -1 when nothing is left after trimming, and -2 when the text
// would have to be changed but force is off. Force can't rescue an empty ID, so blanks alone give
// -1 either way.
TEST(CleanWaypointId, Cases) {
  struct Case {
    const char* text;
    bool force;
    int result;
    const char* id;
  };
  // Blanks at the ends are dropped before the length is judged: "ABCDEF  " has eight characters
  // and passes without force. With force, letters become capitals, the text is cut after six
  // characters or at an inner blank ("AB CD" gives "AB"), and other characters turn into hyphens
  // ("A_B.c" gives "A-B-C").
  const Case cases[] = {
      {"ABC", false, 0, "ABC"},       {"  AB-1  ", false, 0, "AB-1"},     {"", false, -1, ""},
      {"   ", true, -1, ""},          {"abc", false, -2, ""},             {"abc", true, 0, "ABC"},
      {"ABCDEFG", false, -2, ""},     {"ABCDEFG", true, 0, "ABCDEF"},     {"AB CD", false, -2, ""},
      {"AB CD", true, 0, "AB"},       {"A_B.c", true, 0, "A-B-C"},        {"ABCDEF  ", false, 0, "ABCDEF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from a filled string shows that a failed call clears the ID instead of leaving the
    // previous one.
    std::string id = "old";
    EXPECT_EQ(CleanWaypointId(c.text, id, c.force), c.result);
    EXPECT_EQ(id, c.id);
  }
}

// Comments have no failure result: whatever comes in is trimmed, capitalised, cut to 40 characters
// and has its special characters replaced. Unlike in an ID, inner blanks stay. The third case has
// 43 characters and loses its "XYZ".
TEST(CleanWaypointComment, Cases) {
  const std::pair<const char*, const char*> cases[] = {
      {"Take-off, north side", "TAKE-OFF- NORTH SIDE"},
      {"   padded   ", "PADDED"},
      {"0123456789012345678901234567890123456789XYZ", "0123456789012345678901234567890123456789"},
      {"a&b<c>\"", "A-B-C--"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    // The last case is empty and must overwrite this value, so an empty input can't leave an old
    // comment behind.
    std::string comment = "old";
    CleanWaypointComment(text, comment);
    EXPECT_EQ(comment, expected) << text;
  }
}

namespace {

const std::string kOziHeader = "OziExplorer Waypoint File Version 1.0\r\nWGS 84\r\nReserved 2\r\nReserved 3\r\n";

// Builds a line of 15 fields with the altitude in feet last. The values are passed as text so that
// a test can put in numbers out of range or no numbers at all. Longitude 10.5, symbol 3 and the
// comment are the same in each line.
std::string OziLine(const std::string& id, const std::string& latitude, const std::string& date,
                    const std::string& feet) {
  return "1," + id + "," + latitude + ",10.5," + date + ",3, 1, 3, 0, 65535,Comment, 0, 0, 0, " + feet + "\r\n";
}

}  // namespace

TEST(OziWaypoints, TheIdQuestionAndItsAnswers) {
  const std::string text = kOziHeader + OziLine("abc", "45", "32873.5", "0") + OziLine("DEF", "46", "32873.5", "0") +
                           OziLine("ghi", "47", "32873.5", "0");
  EXPECT_EQ(ReadText(text).message, "Decoding waypoint file: Bad line 5");

  // "Yes" holds for one ID, so both bad ones are asked about, while "Yes to All" below settles the
  // second without asking.
  const Read yes = ReadText(text, IdAnswer::Yes);
  ASSERT_EQ(yes.count, 3);
  EXPECT_EQ(yes.asked, (std::vector<std::string>{"abc", "ghi"}));
  EXPECT_EQ(yes.waypoints[0].id, "ABC");

  const Read all = ReadText(text, IdAnswer::YesToAll);
  EXPECT_EQ(all.count, 3);
  EXPECT_EQ(all.asked.size(), 1u);

  // "No" drops only the waypoint in question and goes on, so the count is 1 and not -1.
  const Read skip = ReadText(text, IdAnswer::No);
  ASSERT_EQ(skip.count, 1);
  EXPECT_EQ(skip.waypoints[0].id, "DEF");

  const Read cancel = ReadText(text, IdAnswer::Cancel);
  EXPECT_EQ(cancel.count, -1);
  EXPECT_EQ(cancel.message, "Decoding waypoint file: Bad line 5");
  EXPECT_TRUE(cancel.waypoints.empty());
}

TEST(OziWaypoints, DatesAltitudesAndLatitudeLimits) {
  // The date is a day number with the time as its fraction: half a day is 43200 seconds, and day
  // 32873 is where the time count starts. The altitude is converted and rounded, as 1000 feet are
  // 304.8 m.
  const Read noon = ReadText(kOziHeader + OziLine("A", "45", "32873.5", "1000"));
  ASSERT_EQ(noon.count, 1);
  EXPECT_EQ(noon.waypoints[0].time, 43200u);  // 1989-12-31 12:00:00
  EXPECT_EQ(noon.waypoints[0].altitude, 305);
  EXPECT_EQ(noon.waypoints[0].symbol, 3u);
  EXPECT_EQ(noon.waypoints[0].comment, "COMMENT");

  // Taken before the read, so it is a lower bound for a date of 0, which the reader replaces by
  // the current time. The upper bound leaves five seconds for the read itself.
  const core::GpsTime before = core::CalendarToGpsTime(core::CurrentUtcCalendar());
  const Read now = ReadText(kOziHeader + OziLine("A", "45", "0", "-777"));
  ASSERT_EQ(now.count, 1);
  EXPECT_GE(now.waypoints[0].time, before);
  EXPECT_LE(now.waypoints[0].time, before + 5);
  EXPECT_EQ(now.waypoints[0].altitude, 0);

  // Negative altitudes become 0 and don't refuse the line, unlike the text "high" below.
  EXPECT_EQ(ReadText(kOziHeader + OziLine("A", "45", "0", "-100")).waypoints[0].altitude, 0);
  // Both poles are outside the accepted range: exactly 90 degrees is refused, north or south.
  EXPECT_EQ(ReadText(kOziHeader + OziLine("A", "-90", "0", "0")).message, "Decoding waypoint file: Bad line 5");
  EXPECT_EQ(ReadText(kOziHeader + OziLine("A", "90", "0", "0")).message, "Decoding waypoint file: Bad line 5");
  EXPECT_EQ(ReadText(kOziHeader + OziLine("A", "45", "0", "high")).message, "Decoding waypoint file: Bad line 5");
  // The line may end after field 10.
  const Read shortLine = ReadText(kOziHeader + "1,SHORT,45,10,0,1,1,3,0,65535\r\n");
  ASSERT_EQ(shortLine.count, 1);
  EXPECT_EQ(shortLine.waypoints[0].comment, "");
  // Field 10 is the last required one. With nine fields the line is refused; with ten it is read
  // and the comment is left empty.
  EXPECT_EQ(ReadText(kOziHeader + "1,SHORT,45,10,0,1,1,3,0\r\n").message, "Decoding waypoint file: Bad line 5");
}

TEST(CupWaypoints, SkippedLinesFeetAndMetres) {
  const std::string header = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n";
  // The line with the asterisk yields no waypoint and no refusal, so two waypoints come from three
  // lines.
  const Read read = ReadText(header + "* a comment\r\n" + "\"Take, off\",TO,,4530.000N,00610.500E,350.0m,1,,,,\r\n" +
                             "\"Feet\",FT,,4530.000S,00610.500W,1200ft,1,,,,\r\n");
  ASSERT_EQ(read.count, 2) << read.message;
  EXPECT_EQ(read.waypoints[0].comment, "Take, off");  // a quoted field holds its comma
  EXPECT_EQ(read.waypoints[0].altitude, 350);
  // 4530.000N is 45 degrees and 30.000 minutes, hence 45.5 and not 45.3.
  EXPECT_NEAR(Degrees(read.waypoints[0].latitude), 45.5, 1e-6);
  // An altitude in feet isn't converted: 1200ft gives 0, not 366, and the line is still accepted.
  EXPECT_EQ(read.waypoints[1].altitude, 0);
  EXPECT_NEAR(Degrees(read.waypoints[1].longitude), -(6 + 10.5 / 60), 1e-6);

  // A quote that isn't closed refuses the line.
  EXPECT_EQ(ReadText(header + "\"Open,X,,4530.000N,00610.500E,350.0m,1,,,,\r\n").message,
            "Decoding waypoint file: Bad line 2");
  // This line has nine fields where the accepted ones above have eleven.
  EXPECT_EQ(ReadText(header + "\"Few\",F,,4530.000N,00610.500E,350.0m,1,,\r\n").message,
            "Decoding waypoint file: Bad line 2");
  // Anything after the unit makes the altitude invalid, even though "350m" stands at its start.
  EXPECT_EQ(ReadText(header + "\"M\",M,,4530.000N,00610.500E,350m0,1,,,,\r\n").message,
            "Decoding waypoint file: Bad line 2");
}

TEST(GeoUtmWaypoints, ReadTheirLines) {
  // The position is in degrees, minutes and seconds, split by blanks: 46 + 30/60 + 15.5/3600 is
  // 46.504306. The altitude is already in metres and stays as written.
  const Read geo = ReadText("$FormatGEO\r\nTOP       N 46 30 15.50    E 007 45 00.00  2970  Summit cross\r\n");
  ASSERT_EQ(geo.count, 1) << geo.message;
  EXPECT_EQ(geo.waypoints[0].id, "TOP");
  EXPECT_NEAR(Degrees(geo.waypoints[0].latitude), 46 + 30 / 60.0 + 15.5 / 3600, 1e-7);
  EXPECT_NEAR(Degrees(geo.waypoints[0].longitude), 7.75, 1e-7);
  EXPECT_EQ(geo.waypoints[0].altitude, 2970);
  EXPECT_EQ(geo.waypoints[0].comment, "SUMMIT CROSS");
  // The line names no symbol, so this value comes from the reader.
  EXPECT_EQ(geo.waypoints[0].symbol, 18u);
  // The altitude is required; only the comment after it may be absent, as in the UTM line below.
  EXPECT_EQ(ReadText("$FormatGEO\r\nTOP N 46 30 15.50 E 007 45 00.00\r\n").message, "Decoding waypoint file: Bad line 2");

  const Read utm = ReadText("$FormatUTM\r\nTOP      32T   0398000   5150000   -20  \r\n");
  ASSERT_EQ(utm.count, 1) << utm.message;
  EXPECT_EQ(utm.waypoints[0].altitude, 0);
  EXPECT_EQ(utm.waypoints[0].comment, "");
  // The wide tolerance, about a kilometre, only checks zone and hemisphere; the round trip test
  // covers the exact conversion.
  EXPECT_NEAR(Degrees(utm.waypoints[0].latitude), 46.49, 0.01);
  // One wrong value per line: the zone letter I, which UTM leaves out, an easting of 1000001, a
  // northing of 20000001 and an altitude that isn't a number.
  for (const char* bad : {"TOP 32I 398000 5150000 0", "TOP 32T 1000001 5150000 0", "TOP 32T 398000 20000001 0",
                          "TOP 32T 398000 5150000 x"}) {
    EXPECT_EQ(ReadText(std::string("$FormatUTM\r\n") + bad + "\r\n").message, "Decoding waypoint file: Bad line 2")
        << bad;
  }
}

TEST(WaypointWriters, RoundTripWithinEachFormatsPrecision) {
  using Writer = int (*)(std::span<const core::Waypoint>, std::string&);
  const struct {
    const char* name;
    Writer write;
    // Follows from the last digit a format writes: a hundredth of a second is 0.01/3600 or 2.8e-6
    // degrees for GEO, a thousandth of a minute is 0.001/60 or 1.7e-5 for CUP. For UTM, 2e-5
    // degrees are about 2 m of latitude. A smaller value would fail on rounding alone.
    double degrees;  // the precision of a position
    bool keepsComment;  // CUP keeps the title, the ID when the comment is empty
    bool keepsTime;
  } formats[] = {
      {"ozi", WriteOziWaypoints, 1e-6, true, true},
      {"geo", WriteGeoWaypoints, 0.01 / 3600, true, false},
      {"utm", WriteUtmWaypoints, 2e-5, true, false},
      {"cup", WriteCupWaypoints, 0.001 / 60, false, false},
      {"kml", WriteKmlWaypoints, 1e-6, true, false},
  };
  const std::vector<core::Waypoint> waypoints = logvane::testing::SampleWaypoints();
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    std::string text;
    ASSERT_EQ(format.write(waypoints, text), 0);
    // No question is given, so the writers have to put out IDs that the reader accepts as they
    // are.
    const Read read = ReadText(text);
    ASSERT_EQ(read.count, static_cast<std::int32_t>(waypoints.size())) << read.message;
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
      const core::Waypoint& in = waypoints[i];
      const core::Waypoint& out = read.waypoints[i];
      EXPECT_EQ(out.id, in.id);
      EXPECT_EQ(out.comment, format.keepsComment || !in.comment.empty() ? in.comment : in.id);
      EXPECT_NEAR(Degrees(out.latitude), Degrees(in.latitude), format.degrees);
      EXPECT_NEAR(Degrees(out.longitude), Degrees(in.longitude), format.degrees);
      // Compared exactly, also for Ozi, which stores feet: a whole foot is at most 0.15 m off, so
      // rounding gives the same metre back.
      EXPECT_EQ(out.altitude, in.altitude);
      // The other formats don't bring the time back, so comparing it there would fail.
      if (format.keepsTime) {
        EXPECT_EQ(out.time, in.time);
      }
    }
  }
}

TEST(WaypointWriters, WriteTheirLines) {
  const std::vector<core::Waypoint> waypoints = logvane::testing::SampleWaypoints();
  // Shared by the four writers below, so each has to replace the text; one that appended would
  // fail the comparison.
  std::string text;
  WriteOziWaypoints(std::span(waypoints).first(1), text);
  // The fields are padded to fixed columns and the text is compared byte by byte, blanks included.
  // The fraction .4444444 of a day is 38399.996 seconds, so a reader must round to get the full
  // second 38400 (10:40:00).
  EXPECT_EQ(text, kOziHeader +
                      "   1,TAKEOF        ,  46.512345,   7.654321,39817.4444444,18, 1, 3, 0, 65535,TAKE-OFF NORTH     "
                      "                     , 0, 0, 0, 6890\r\n");
  // South and west are written as letters with positive numbers, so a minus sign must not appear
  // here.
  WriteGeoWaypoints(std::span(waypoints).subspan(2, 1), text);
  EXPECT_EQ(text, "$FormatGEO\r\nW-1       S 12 30 00.00    W 077 15 00.00     0  WEST AND SOUTH\r\n");
  WriteCupWaypoints(std::span(waypoints).subspan(1, 1), text);
  EXPECT_EQ(text,
            "Title,Code,Country,Latitude,Longitude,Elevation,Style,Direction,Length,Frequency,Description\r\n"
            "\"LAND\",LAND,,3351.417S,15112.916E,5.0m,1,,,,\r\n");
  WriteUtmWaypoints(std::span(waypoints).first(1), text);
  // Only the start of the line is compared; its position is checked by the round trip.
  EXPECT_TRUE(text.starts_with("$FormatUTM\r\nTAKEOF   32T   0"));
}

// A comment with a comma (a SeeYou title) stays one field in an Ozi file.
TEST(WaypointWriters, OziCommentsKeepTheirFields) {
  core::Waypoint waypoint;
  waypoint.id = "TO";
  waypoint.comment = "Take, off";
  waypoint.altitude = 350;
  std::string text;
  WriteOziWaypoints(std::span(&waypoint, 1), text);
  const Read read = ReadText(text);
  ASSERT_EQ(read.count, 1) << read.message;
  EXPECT_EQ(read.waypoints[0].comment, "TAKE- OFF");
  // The altitude comes after the comment in the line. A comma left in the comment would shift the
  // fields and put another value here.
  EXPECT_EQ(read.waypoints[0].altitude, 350);
}

TEST(WaypointWriters, KmlEscapesXmlSpecialCharacters) {
  core::Waypoint waypoint;
  waypoint.id = "A&B";
  waypoint.comment = "<Tom's \"hill\">";
  waypoint.latitude = DegreesToSemicircle(46.5);
  waypoint.longitude = DegreesToSemicircle(-7.25);
  waypoint.altitude = 350;
  std::string text;
  WriteKmlWaypoints(std::span(&waypoint, 1), text);
  // The text is searched instead of being read back, because a read would also decode the escapes
  // and hide how they were written.
  EXPECT_NE(text.find("<name>A&amp;B</name>"), std::string::npos);
  EXPECT_NE(text.find("<description>&lt;Tom&apos;s &quot;hill&quot;&gt;</description>"), std::string::npos);
  // KML puts the longitude first. Swapped values would still look like a valid position.
  EXPECT_NE(text.find("<coordinates>-7.250000,46.500000,350.000000</coordinates>"), std::string::npos);
  // The reader refuses a KML text without the XML declaration, so our own files depend on this
  // line.
  EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"http://earth.google.com/kml/2.1\">"));
}

TEST(ReadWaypointFile, BadInputGivesTheMessageNeverACrash) {
  // A 100 MB line of digits in the latitude field.
  std::string huge = kOziHeader + "1,BIG,";
  // 104857600 digits in one field: the reader must get through them and refuse the number without
  // overflowing.
  huge.append(100u << 20, '9');
  huge += ",10,0,1,1,3,0,65535,C,0,0,0,0\r\n";
  EXPECT_EQ(ReadText(huge).message, "Decoding waypoint file: Bad line 5");

  std::string binary = kOziHeader;
  // The values run from 1 to 255 and skip 0, since a zero byte would end the text early and give
  // "No waypoints found" instead of a bad line.
  for (int i = 0; i < 512; ++i) binary.push_back(static_cast<char>(1 + (i * 37) % 255));
  const Read read = ReadText(binary);
  EXPECT_LT(read.count, 0);
  EXPECT_EQ(read.message, "Decoding waypoint file: Bad line 5");
  // A zero byte ends the text.
  EXPECT_EQ(ReadText(kOziHeader + std::string(1, '\0') + OziLine("A", "45", "0", "0")).message,
            "Decoding waypoint file: No waypoints found");

  // Fields whose numbers overflow their fields.
  for (const std::string& line : {OziLine("A", "45", "99999999999999999999", "0"),
                                  OziLine("A", "45", "0", "99999999999999999999"),
                                  OziLine("A", "45", "0", "-99999999999999999999"),
                                  std::string("1,A,45,10,0,99999999999,1,3,0,65535\r\n")}) {
    EXPECT_EQ(ReadText(kOziHeader + line).message, "Decoding waypoint file: Bad line 5") << line;
  }
  EXPECT_EQ(ReadText("$FormatGEO\r\nA N 45 E 007 99999999999999999999 x\r\n").message,
            "Decoding waypoint file: Bad line 2");
  EXPECT_EQ(ReadText("name,code,country,lat,lon,elev,style,\r\n\"A\",A,,4530.000N,00610.500E,1e99999999999m,1,,,,\r\n")
                .message,
            "Decoding waypoint file: Bad line 2");

  // A file that names another format than it holds.
  EXPECT_EQ(ReadText("$FormatUTM\r\n" + SharedFile("ozi/ozi.wpt")).message, "Decoding waypoint file: Bad line 2");
  EXPECT_EQ(ReadText("OziExplorer Waypoint File Version 1.1\r\n" + SharedFile("cup/xcsoar_euregio9.cup")).message,
            "Decoding waypoint file: Bad line 5");
  // Without a header there is no format to name; with one and nothing after it, the format is
  // known but empty.
  EXPECT_EQ(ReadText("").message, "Decoding waypoint file: Unknown waypoint file format");
  EXPECT_EQ(ReadText(kOziHeader).message, "Decoding waypoint file: No waypoints found");
}

namespace {

// Both arguments go in unescaped, so callers have to pass valid XML or break it on purpose.
std::string KmlFile(const std::string& folderName, const std::string& placemarks) {
  return "<?xml version=\"1.0\"?>\n<kml><Document><Folder><name>" + folderName + "</name>" + placemarks +
         "</Folder></Document></kml>\n";
}

}  // namespace

TEST(KmlWaypoints, PlacemarksOfTheWaypointsFolder) {
  // The folder name is trimmed before it is compared. The entity is decoded and the two UTF-8
  // bytes C3 A9 become the single byte E9, while the comment keeps its lower case, unlike in an
  // Ozi file.
  const Read read = ReadText(KmlFile(" Waypoints ",
                                     "<Placemark><name>TOP</name><description>Summit &amp; cross "
                                     "\xC3\xA9</description><Point><coordinates> 7.5,46.25,2970.4 "
                                     "</coordinates></Point></Placemark>"
                                     "<Placemark><name>LOW</name><Point><coordinates>-7.5,-46.25,-3</coordinates>"
                                     "</Point></Placemark>"));
  ASSERT_EQ(read.count, 2) << read.message;
  EXPECT_EQ(read.waypoints[0].id, "TOP");
  EXPECT_EQ(read.waypoints[0].comment, "Summit & cross \xE9");
  EXPECT_NEAR(Degrees(read.waypoints[0].latitude), 46.25, 1e-7);
  EXPECT_EQ(read.waypoints[0].altitude, 2970);
  EXPECT_EQ(read.waypoints[1].comment, "");
  EXPECT_NEAR(Degrees(read.waypoints[1].longitude), -7.5, 1e-7);

  // Other programs may leave the altitude out.
  const Read flat = ReadText(KmlFile("Waypoints", "<Placemark><name>TOP</name><Point><coordinates>7.5,46.25"
                                                  "</coordinates></Point></Placemark>"));
  ASSERT_EQ(flat.count, 1) << flat.message;
  EXPECT_EQ(flat.waypoints[0].altitude, 0);
  EXPECT_NEAR(Degrees(flat.waypoints[0].latitude), 46.25, 1e-7);

  // A valid placemark in a folder of another name is passed over without a complaint about it.
  EXPECT_EQ(ReadText(KmlFile("Turnpoints", "<Placemark><name>TOP</name><Point><coordinates>7,46,0</coordinates>"
                                           "</Point></Placemark>"))
                .message,
            "Decoding waypoint file: No waypoints found");
  // The messages give the number of a waypoint until its ID is accepted and the ID after that.
  // "7,46," is refused although "7,46" is read above: the altitude may be left out, but not be
  // empty after its comma.
  const struct {
    const char* placemark;
    const char* message;
  } refusals[] = {
      {"<Placemark><name>TOP</name></Placemark>", "Parsing waypoint file: Missing tag(s) for waypoint 1"},
      {"<Placemark><name> </name><Point><coordinates>7,46,0</coordinates></Point></Placemark>",
       "Parsing waypoint file: Missing data for waypoint 1"},
      {"<Placemark><name>top</name><Point><coordinates>7,46,0</coordinates></Point></Placemark>",
       "Parsing waypoint file: Bad ID for waypoint 1"},
      {"<Placemark><name>TOP</name><Point><coordinates>180,46,0</coordinates></Point></Placemark>",
       "Parsing waypoint file: Bad <coordinates> in waypoint TOP"},
      {"<Placemark><name>TOP</name><Point><coordinates>7</coordinates></Point></Placemark>",
       "Parsing waypoint file: Bad <coordinates> in waypoint TOP"},
      {"<Placemark><name>TOP</name><Point><coordinates>7,46,</coordinates></Point></Placemark>",
       "Parsing waypoint file: Bad <coordinates> in waypoint TOP"},
      {"<Placemark><name>TOP</name><Point><coordinates>7,46,1e999999</coordinates></Point></Placemark>",
       "Parsing waypoint file: Bad <coordinates> in waypoint TOP"},
      {"<Placemark><name>TOP</name></Point></Placemark>",
       "Parsing waypoint file: Tag <Placemark> is terminated by </Point>"},
  };
  for (const auto& refusal : refusals) {
    EXPECT_EQ(ReadText(KmlFile("Waypoints", refusal.placemark)).message, refusal.message) << refusal.placemark;
  }
  // Cancel at the ID question stops the read without a message.
  const Read cancelled = ReadText(
      KmlFile("Waypoints", "<Placemark><name>top</name><Point><coordinates>7,46,0</coordinates></Point></Placemark>"),
      IdAnswer::Cancel);
  // In an Ozi file the same answer reports the bad line.
  EXPECT_EQ(cancelled.count, -1);
  EXPECT_EQ(cancelled.message, "");
}

TEST(ReadWaypointFile, TheFirstTwoTagsNameTheXmlFormat) {
  // The byte order mark in front must not keep the declaration from being the first tag.
  const Read gpx = ReadText(
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><wpt lat=\"46.5\" lon=\"7.25\"><ele>1200</ele>"
      "<name>TOP</name><cmt>Summit</cmt></wpt></gpx>");
  ASSERT_EQ(gpx.count, 1) << gpx.message;
  EXPECT_EQ(gpx.waypoints[0].id, "TOP");
  EXPECT_EQ(gpx.waypoints[0].comment, "SUMMIT");
  EXPECT_NEAR(Degrees(gpx.waypoints[0].latitude), 46.5, 1e-7);
  EXPECT_EQ(gpx.waypoints[0].altitude, 1200);
  // A declaration followed by a foreign tag counts as XML without waypoints, not as an unknown
  // format.
  EXPECT_EQ(ReadText("<?xml version=\"1.0\"?><other/>").message, "Decoding waypoint file: No waypoints found");
  // In turn: no tag, text before the declaration, no declaration, no second tag, a byte order mark
  // alone and a tag that isn't closed.
  for (const char* unknown : {"no tags at all", "junk <?xml?><kml/>", "<kml></kml>", "<?xml version=\"1.0\"?>",
                              "\xEF\xBB\xBF", "<?xml"}) {
    EXPECT_EQ(ReadText(unknown).message, "Decoding waypoint file: Unknown waypoint file format") << unknown;
  }
  // Two tags are enough to be recognised as KML, so the open tags are reported by the parser and
  // not by the format check.
  EXPECT_EQ(ReadText("<?xml version=\"1.0\"?>\n<kml><Document>").message,
            "Parsing waypoint file: Nesting level not zero at end-of-file");
}
