#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GpxTestSupport.h"
#include "formats/files/TrackChoiceForm.h"
#include "formats/gpx/GpxReader.h"
#include "formats/gpx/GpxWriter.h"
#include "tests/support/TestFolder.h"

namespace logvane::formats::gpx {
namespace {

using gpxtest::Degrees;
using gpxtest::Utc;

GpxWaypointRules PlainRules() {
  GpxWaypointRules rules;
  rules.cleanId = [](const std::string& name, std::string& id) {
    id = name.substr(0, 6);
    return 0;
  };
  rules.cleanComment = [](const std::string& text, std::string& comment) { comment = text.substr(0, 40); };
  return rules;
}

std::string TrackFile(const std::string& segments) {
  return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">\n<trk>\n" + segments + "</trk>\n</gpx>\n";
}

std::string Segment(const std::string& points) { return "<trkseg>\n" + points + "</trkseg>\n"; }

std::string Point(const std::string& attributes, const std::string& children) {
  return "<trkpt " + attributes + ">" + children + "</trkpt>\n";
}

TEST(GpxTrackWriter, WritesTheHeaderBoundsAndOneSegment) {
  std::vector<core::TrackPoint> points(2);
  points[0].time = Utc(2009, 7, 4, 10, 11, 12);
  points[0].latitude = Degrees(46.5);
  points[0].longitude = Degrees(179.5);
  points[0].gpsAltitude = 12345;
  points[1] = points[0];
  points[1].time += 1;
  points[1].latitude = Degrees(46.25);
  points[1].longitude = Degrees(172.5);
  points[1].flags = core::kSegmentStartFlag;
  gpxtest::Ui ui;
  std::string text;
  ASSERT_EQ(WriteGpxTrack(ui.headless, points, gpxtest::Calendar(Utc(2021, 1, 2, 3, 4, 5)), text), 0);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"\r\n"
                       "     creator=\"Logvane 4.43\"\r\n     version=\"1.1\"\r\n",
                       0),
            0u);
  EXPECT_NE(text.find("    <time>2021-01-02T03:04:05Z</time>\r\n"), std::string::npos);
  // Only decreasing latitudes, and longitudes by the antimeridian.
  EXPECT_NE(text.find("    <bounds minlat=\"46.250000\" minlon=\"172.500000\" maxlat=\"46.500000\" "
                      "maxlon=\"179.500000\"/>\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("  <trk>\r\n    <name>Track 001</name>\r\n    <trkseg>\r\n"
                      "      <trkpt lat=\"46.500000\" lon=\"179.500000\">\r\n        <ele>1234.5</ele>\r\n"
                      "        <time>2009-07-04T10:11:12Z</time>\r\n      </trkpt>\r\n"),
            std::string::npos);
  EXPECT_EQ(text.find("<trkseg>", text.find("<trkseg>") + 1), std::string::npos);
  EXPECT_TRUE(text.ends_with("    </trkseg>\r\n  </trk>\r\n</gpx>\r\n"));
}

TEST(GpxTrackWriter, ReadsBackWhatItWrote) {
  const std::vector<core::TrackPoint> points = gpxtest::Flight(300, Utc(2010, 5, 6, 7), -33.9, 18.4);
  gpxtest::Ui ui;
  std::string text;
  ASSERT_EQ(WriteGpxTrack(ui.headless, points, gpxtest::Calendar(Utc(2021, 1, 1)), text), 0);
  std::vector<core::TrackPoint> read;
  ASSERT_EQ(ReadGpxTrack(ui.headless, text, read), 300);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(read[i].time, points[i].time) << i;
    EXPECT_NEAR(read[i].latitude, points[i].latitude, 60) << i;  // 1e-6 degrees is 12 units
    EXPECT_NEAR(read[i].longitude, points[i].longitude, 60) << i;
    EXPECT_EQ(read[i].gpsAltitude, points[i].gpsAltitude) << i;
    EXPECT_EQ(read[i].pressureAltitude, 0) << i;
    EXPECT_EQ(read[i].flags, 0u) << i;
  }
}

TEST(GpxTrackReader, ReadsAltitudesAndRefusesBadPoints) {
  const std::string time = "<time>2009-07-04T10:00:00Z</time>";
  const struct {
    std::string text;
    std::int32_t count;
    std::string message;  // empty: read
    std::int32_t altitude;
  } cases[] = {
      {TrackFile(Segment(Point("lat=\"1\" lon=\"2\"", time))), 1, "", 0},
      {TrackFile(Segment(Point("lat=\"1\" lon=\"2\"", "<ele>123.45</ele>" + time))), 1, "", 1234},
      {TrackFile(Segment(Point("lat=\"1\" lon=\"2\"", "<ele>-12.36</ele>" + time))), 1, "", -123},
      {TrackFile(Segment(Point("lat=\"1\" lon=\"2\"", "<ele>1e3</ele>" + time))), 0,
       "Bad height data for position 1", 0},
      {TrackFile(Segment(Point("lat=\"1\" lon=\"2\"", "<ele>12</ele>"))), 0, "Missing tag(s) for position 1", 0},
      {TrackFile(Segment("<trkpt>" + time + "</trkpt>")), 0, "Missing tag(s) for position 1", 0},
      {TrackFile(Segment(Point("lat=\"1\" lon=\"2\"", "<time> </time>"))), 0, "Missing tag(s) for position 1", 0},
      {TrackFile(Segment(Point("", time))), 0, "Missing data for position 1", 0},
      {TrackFile(Segment(Point("lat=\"1\" lon=\"2\"", time) +
                         Point("lat=\"1\" lon=\"2\"", "<time>2009-07-04T10:00:00.5Z</time>"))),
       0, "Bad time data for position 2", 0},
      {TrackFile(Segment(Point("lat=\"x\" lon=\"2\"", time))), 0, "Missing/bad latitude data in position 1", 0},
      {TrackFile(Segment(Point("lat=\"91\" lon=\"2\"", time))), 0, "Missing/bad latitude data in position 1", 0},
      {TrackFile(Segment(Point("lat=\"1\"", time))), 0, "Missing/bad longitude data in position 1", 0},
      {TrackFile(""), 0, "No tracks found", 0},
      {TrackFile(Segment("")), 0, "No tracks found", 0},
      {"<gpx/>", 0, "Missing opening tag '<?xml>'", 0},
      {"<?xml version=\"1.0\"?><gpx><trk><trkseg>", 0, "Nesting level not zero at end-of-file", 0},
      {"<?xml version=\"1.0\"?><gpx><trk></gpx>", 0, "Tag <trk> is terminated by </gpx>", 0},
      {"<?xml version=\"1.0\"?><gpx><wpt lat=\"1\" lon=\"2\"><name>A</name></wpt></gpx>", 0, "No tracks found",
       0},
  };
  for (const auto& c : cases) {
    gpxtest::Ui ui;
    std::string text = c.text;
    std::vector<core::TrackPoint> points;
    EXPECT_EQ(ReadGpxTrack(ui.headless, text, points), c.count) << c.text;
    EXPECT_EQ(ui.lastMessage(), c.message) << c.text;
    if (!c.message.empty()) {
      EXPECT_EQ(ui.lastCaption(), kGpxTrackCaption);
      EXPECT_TRUE(points.empty());
    } else {
      ASSERT_EQ(points.size(), 1u);
      EXPECT_EQ(points[0].gpsAltitude, c.altitude) << c.text;
    }
  }
}

TEST(GpxTrackReader, AsksWhichOfSeveralSegmentsToRead) {
  const std::string text =
      TrackFile(Segment(Point("lat=\"1\" lon=\"2\"", "<time>2009-07-04T10:00:00Z</time>")) + Segment("") +
                Segment(Point("lat=\"3\" lon=\"4\"", "<time>2009-07-05T11:12:13Z</time>") +
                        Point("lat=\"3\" lon=\"4\"", "<time>2009-07-05T11:12:14Z</time>")));
  const struct {
    int row;  // -2: Cancel
    std::int32_t count;
    std::string message;
  } cases[] = {{0, 1, ""}, {1, 2, ""}, {-2, 0, ""}, {-1, 0, "Dialog box error"}};
  for (const auto& c : cases) {
    gpxtest::Ui ui;
    std::vector<std::string> rows;
    ui.headless.setFormResponder([&](ui::Form& form) -> std::optional<ui::DialogResult> {
      auto& choice = dynamic_cast<TrackChoiceForm&>(form);
      rows = choice.rows();
      if (c.row == -2) return ui::DialogResult::Cancel;
      choice.selectedRow = c.row;
      return ui::DialogResult::Ok;
    });
    std::string copy = text;
    std::vector<core::TrackPoint> points;
    EXPECT_EQ(ReadGpxTrack(ui.headless, copy, points), c.count);
    // The empty segment is not offered.
    EXPECT_EQ(rows, (std::vector<std::string>{"2009-07-04   10:00:00", "2009-07-05   11:12:13"}));
    EXPECT_EQ(ui.lastMessage(), c.message);
  }
}

TEST(GpxWaypoints, WriteEscapedUtf8AndReadBack) {
  std::vector<core::Waypoint> waypoints(2);
  waypoints[0].latitude = Degrees(45.1);
  waypoints[0].longitude = Degrees(-6.2);
  waypoints[0].altitude = 1203;
  waypoints[0].id = "A<&>\"";
  waypoints[0].comment = "Col du Pr\xE9 </cmt><x>";
  waypoints[0].time = Utc(2008, 3, 4, 5, 6, 7);
  waypoints[1].latitude = Degrees(-1);
  waypoints[1].longitude = Degrees(2);
  waypoints[1].id = "B'";
  waypoints[1].time = Utc(2008, 3, 4, 5, 6, 8);
  gpxtest::Ui ui;
  std::string text;
  ASSERT_EQ(WriteGpxWaypoints(ui.headless, waypoints, gpxtest::Calendar(Utc(2021, 1, 1)), text), 0);
  EXPECT_NE(text.find("  <wpt lat=\"45.100000\" lon=\"-6.200000\">\r\n    <ele>1203.0</ele>\r\n"
                      "    <time>2008-03-04T05:06:07</time>\r\n    <name>A&lt;&amp;&gt;&quot;</name>\r\n"
                      "    <cmt>Col du Pr\xC3\xA9 &lt;/cmt&gt;&lt;x&gt;</cmt>\r\n  </wpt>\r\n"),
            std::string::npos);
  std::vector<core::Waypoint> read;
  ASSERT_EQ(ReadGpxWaypoints(ui.headless, text, PlainRules(), 7, read), 2) << ui.lastMessage();
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read[i].id, waypoints[i].id);
    EXPECT_EQ(read[i].comment, waypoints[i].comment);
    // Written without a zone, read without one: the same time.
    EXPECT_EQ(read[i].time, waypoints[i].time);
    EXPECT_EQ(read[i].altitude, waypoints[i].altitude);
    EXPECT_NEAR(read[i].latitude, waypoints[i].latitude, 60);
    EXPECT_NEAR(read[i].longitude, waypoints[i].longitude, 60);
    EXPECT_EQ(read[i].symbol, 18u);
  }
}

TEST(GpxWaypoints, ReaderGivesEachMessage) {
  auto file = [](const std::string& wpt) { return "<?xml version=\"1.0\"?><gpx>" + wpt + "</gpx>"; };
  const struct {
    std::string text;
    std::int32_t count;
    std::string message;
  } cases[] = {
      {file("<wpt lat=\"1\" lon=\"2\"><name>A</name></wpt>"), 1, ""},
      {file("<wpt lat=\"1\" lon=\"2\"><ele>1.5</ele><name>A</name></wpt>"), 1, ""},
      {file("<wpt><name>A</name></wpt>"), -1, "Missing position data for waypoint 1"},
      {file("<wpt lat=\"1\" lon=\"2\"></wpt>"), -1, "Missing name data for waypoint 1"},
      {file("<wpt lat=\"1\" lon=\"2\"><name>A</name><time>x</time></wpt>"), -1, "Bad time data for waypoint 1"},
      {file("<wpt lat=\"1\" lon=\"2\"><name>A</name><ele>x</ele></wpt>"), -1, "Bad height data for waypoint 1"},
      {file("<wpt lon=\"2\"><name>A</name></wpt>"), -1, "Missing/bad latitude data in waypoint 1"},
      {file("<wpt lat=\"1\" lon=\"200\"><name>A</name></wpt>"), -1, "Missing/bad longitude data in waypoint 1"},
      {file(""), 0, ""},
  };
  for (const auto& c : cases) {
    gpxtest::Ui ui;
    std::string text = c.text;
    std::vector<core::Waypoint> waypoints;
    EXPECT_EQ(ReadGpxWaypoints(ui.headless, text, PlainRules(), 77, waypoints), c.count) << c.text;
    EXPECT_EQ(ui.lastMessage(), c.message) << c.text;
    if (c.count == 1) {
      EXPECT_EQ(waypoints[0].time, 77u);  // no time: the current one
      EXPECT_EQ(waypoints[0].altitude, c.text.find("1.5") != std::string::npos ? 2 : 0);
    }
  }
}

TEST(GpxWaypoints, IdRulesDecideBadSkippedAndCancelled) {
  const std::string text =
      "<?xml version=\"1.0\"?><gpx><wpt lat=\"1\" lon=\"2\"><name>bad</name></wpt>"
      "<wpt lat=\"1\" lon=\"2\"><name>OK</name></wpt></gpx>";
  for (const int answer : {-1, -2, 1}) {
    GpxWaypointRules rules = PlainRules();
    rules.cleanId = [answer](const std::string& name, std::string& id) {
      id = name;
      return name == "bad" ? answer : 0;
    };
    gpxtest::Ui ui;
    std::string copy = text;
    std::vector<core::Waypoint> waypoints;
    const std::int32_t count = ReadGpxWaypoints(ui.headless, copy, rules, 0, waypoints);
    if (answer == 1) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(waypoints.at(0).id, "OK");
    } else {
      EXPECT_EQ(count, -1);
      EXPECT_EQ(ui.lastMessage(), answer == -1 ? "Bad ID for waypoint 1" : "");
    }
  }
}

// Every GPX file of other programs in the shared data: read, or refused
// with its message.
TEST(GpxSharedFiles, AreReadOrRefusedWithTheirMessage) {
  const struct {
    const char* file;
    // Fractional seconds ("10:08:47.8Z") are not a time the readers take.
    // The Ashland file's <?xml-stylesheet?> is passed over; its track
    // points have no time, and its names stand in CDATA sections, which
    // give no text.
    std::int32_t trackPoints;  // 0: refused with trackMessage
    const char* trackMessage;
    std::int32_t waypoints;  // -1: refused with waypointMessage
    const char* waypointMessage;
  } cases[] = {
      {"gpx/basecamp.gpx", 0, "Missing tag(s) for position 1", 2, ""},
      {"gpx/basecamp~gpx.gpx", 0, "Missing tag(s) for position 1", 2, ""},
      {"gpx/gpxpy_track-with-empty-segment.gpx", 9, "", 0, ""},
      {"gpx/mapsoft2_gpx1.gpx", 2, "", 3, ""},
      {"gpx/gpx_garmin_extensions.gpx", 8, "", 1, ""},
      {"gpx/expertgps.gpx", 64, "", 86, ""},
      {"gpx/gogpx_ashland_iso-8859-1.gpx", 0, "Missing tag(s) for position 1", -1, "Missing name data for waypoint 1"},
      {"gpx/gpxpy_unicode_with_bom.gpx", 0, "No tracks found", -1, "Bad time data for waypoint 1"},
      {"ozi/ozitracks.gpx", 2, "", 0, ""},
      {"ozi/20070813_short~plt.gpx", 0, "Bad time data for position 1", 0, ""},
      {"kml/Placemark-Track-1~kml.gpx", 7, "", 0, ""},
      {"kml/opentracks~kml.gpx", 0, "Bad time data for position 1", 0, ""},
      {"mtk/mtk_logger.gpx", 0, "Bad time data for position 1", -1, "Bad time data for waypoint 1"},
      {"csv/grid-utm~csv.gpx", 0, "No tracks found", 39, ""},
      {"igc/igc1_baro.gpx", 637, "", 0, ""},
      {"igc/igc1.gpx", 2, "", 3, ""},
      {"magellan/nmeadate.gpx", 0, "Bad time data for position 1", 0, ""},
  };
  for (const auto& c : cases) {
    const std::string original = logvane::testing::ReadAll(std::string(LOGVANE_SHARED_DATA) + "/" + c.file);
    ASSERT_FALSE(original.empty()) << c.file;
    {
      gpxtest::Ui ui;
      std::string text = original;
      std::vector<core::TrackPoint> points;
      EXPECT_EQ(ReadGpxTrack(ui.headless, text, points), c.trackPoints) << c.file;
      EXPECT_EQ(ui.lastMessage(), c.trackMessage) << c.file;
    }
    {
      gpxtest::Ui ui;
      std::string text = original;
      std::vector<core::Waypoint> waypoints;
      EXPECT_EQ(ReadGpxWaypoints(ui.headless, text, PlainRules(), 0, waypoints), c.waypoints) << c.file;
      EXPECT_EQ(ui.lastMessage(), c.waypointMessage) << c.file;
    }
  }
}

}  // namespace
}  // namespace logvane::formats::gpx
