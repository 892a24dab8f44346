/*
 * Exercises KML track writing, reading and logbook appending on flights built in memory. Helpers
 * turn a synthetic flight into a record with its statistics, wrap the written track folder in the
 * file header and footer, and read the text back with the default signature key. Messages and
 * dialogs go through a headless user interface whose responders stand in for the pilot's answers.
 * Reader tests treat a point count of 0 as a refusal and log class 7 as a signature that checked
 * out. Further tests pass our output to gpsbabel and feed KML files of other programs to the
 * reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/FlightStatistics.h"
#include "core/Geodesy.h"
#include "formats/files/TrackChoiceForm.h"
#include "formats/kml/GoogleEarthFile.h"
#include "formats/kml/KmlLogbook.h"
#include "formats/kml/KmlTrackReader.h"
#include "formats/kml/KmlTrackWriter.h"
#include "tests/support/TestFolder.h"
#include "ui/headless/HeadlessUi.h"

namespace logvane::formats::kml {
namespace {

// Leaving out the time of day gives midnight. The result counts in seconds, so tests add plain
// second offsets to it.
core::GpsTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  core::CalendarTime c;
  c.year = static_cast<std::uint16_t>(y);
  c.month = static_cast<std::uint16_t>(mo);
  c.day = static_cast<std::uint16_t>(d);
  c.hour = static_cast<std::uint16_t>(h);
  c.minute = static_cast<std::uint16_t>(mi);
  c.second = static_cast<std::uint16_t>(s);
  return core::CalendarToGpsTime(c);
}

// Goes through radians because the geodesy helper converts from radians, not from degrees.
core::Semicircle Degrees(double d) { return core::RadiansToSemicircle(d * core::kDegreesToRadians); }

// Builds fixes 3 seconds apart on a track bent by a sine in latitude. GPS altitude is in tenths of
// a metre and rises by 41, so its last digit varies and the rounding to whole metres gets tested:
// 15041 becomes 1504, 15205 becomes 1521. Pressure altitude rises by 1 from 1480, which gives
// tests a known run of numbers to search for.
std::vector<core::TrackPoint> Flight(int count, core::GpsTime start = Utc(2009, 7, 4, 10, 11, 12)) {
  std::vector<core::TrackPoint> points;
  for (int i = 0; i < count; ++i) {
    core::TrackPoint p;
    p.time = start + static_cast<core::GpsTime>(3 * i);
    p.latitude = Degrees(46.3 + 0.0004 * i + 0.01 * std::sin(i * 0.07));
    p.longitude = Degrees(7.8 + 0.0003 * i);
    p.gpsAltitude = 15000 + 41 * i;
    p.pressureAltitude = 1480 + i;
    points.push_back(p);
  }
  return points;
}

// A user interface with no windows, which keeps the messages shown so that a test can compare
// them. The stream is declared before the interface because members are built in declaration order
// and the interface is given the stream when it is built.
struct Headless {
  std::ostringstream errors;
  ui::headless::HeadlessUi ui{errors};
  // Gives an empty string when no message was shown, so a test can compare with "" to expect
  // silence.
  std::string last() const {
    const auto shown = ui.messages();
    return shown.empty() ? std::string() : shown.back().text;
  }
};

// Fills in the points and flags first and computes the statistics last, since they are worked out
// from the record. The fromInstrument flag decides whether the written track gets a signature.
analysis::FlightStatistics Record(std::vector<core::TrackPoint> points, bool fromInstrument) {
  analysis::FlightStatistics record;
  record.points = std::move(points);
  record.fromInstrument = fromInstrument;
  record.timesAreUtc = true;
  record.hasPressureAltitude = true;
  analysis::ComputeFlightStatistics(record);
  return record;
}

// Puts one folder between the file header and footer, giving a complete KML file. The record comes
// by value, so a caller can go on using its own. The write is checked with EXPECT because ASSERT
// needs a function that returns void.
std::string FileOf(analysis::FlightStatistics record, std::string_view description = "",
                   std::string_view product = "Flytec 6030") {
  KmlFolderContext context;
  context.productText = product;
  KmlTextBuffer text;
  text.append(kKmlFileHeader);
  EXPECT_EQ(WriteKmlTrackFolder(text, record, description, context), 0);
  text.append(kKmlFileFooter);
  return text.take();
}

// The text comes by value, so the reader works on its own string and the caller's original can
// serve for several reads. The count is handed out only when asked for; it is the number of points
// read, or 0 after a refusal.
KmlTrackRead ReadBack(std::string text, Headless& h, std::int32_t* count = nullptr) {
  KmlTrackRead read;
  const std::int32_t n = ReadKmlTrackFile(h.ui, text, DefaultKmlSignatureKey(), read);
  if (count != nullptr) *count = n;
  return read;
}

// Returns what stands between the first match of one marker and the next match of the other. It is
// empty if the first marker is missing. If the second is missing, the length wraps to a huge
// number and substr stops at the end of the text.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t a = text.find(from);
  if (a == std::string::npos) return {};
  const std::size_t b = text.find(to, a + from.size());
  return text.substr(a + from.size(), b - a - from.size());
}

// Offsets stand 25 to a line and coordinates 5 to a line. The counts 25 and 26 sit on both sides
// of the break: a full last line must not be followed by an empty one, and one more point must
// open a new line.
TEST(KmlTrackWriter, BreaksOffsetsAndCoordinatesIntoLines) {
  for (const int count : {25, 26}) {
    const std::string file = FileOf(Record(Flight(count), true));
    // The line end after the opening tag belongs to the marker, so just the line ends of the data
    // itself are counted.
    const std::string offsets =
        Between(file, "<SecondsFromTimeOfFirstPoint>\r\n", "          </SecondsFromTimeOfFirstPoint>");
    EXPECT_EQ(std::count(offsets.begin(), offsets.end(), '\n'), count == 25 ? 1 : 2) << offsets;
    EXPECT_TRUE(offsets.starts_with("0 3 6 9 ")) << offsets;
    const std::string coordinates =
        Between(file, "</altitudeMode>\r\n        <coordinates>\r\n", "        </coordinates>");
    // Rounds up to whole lines: 25 points give 5, and 26 give 5 + 1 = 6.
    EXPECT_EQ(std::count(coordinates.begin(), coordinates.end(), '\n'), count / 5 + (count % 5 != 0));
    EXPECT_NE(file.find("<altitudeMode>absolute</altitudeMode>"), std::string::npos);
    EXPECT_NE(file.find(" time_of_first_point=\"2009-07-04T10:11:12Z\"\r\n"), std::string::npos);
  }
}

// Covers what the writer falls back on when data is lacking. Without usable times the track starts
// at the GPS epoch, printed with no Z, and has made-up offsets of 5 seconds. Without altitudes it
// is clamped to the ground. A record not taken from an instrument carries no hash attribute.
TEST(KmlTrackWriter, ZeroTimesAndAltitudesAndNoSignature) {
  std::vector<core::TrackPoint> points = Flight(12);
  // One zero among twelve times is enough to make the writer replace them all: the offsets
  // expected below run evenly from 0 to 55, where the real ones would go up in threes.
  points[4].time = 0;
  for (core::TrackPoint& p : points) p.gpsAltitude = 0;
  const std::string file = FileOf(Record(points, false));
  EXPECT_NE(file.find("<altitudeMode>clampedToGround</altitudeMode>"), std::string::npos);
  EXPECT_NE(file.find(" time_of_first_point=\"1989-12-31T00:00:00\"\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\n0 5 10 15 20 25 30 35 40 45 50 55\r\n"), std::string::npos);
  EXPECT_EQ(file.find("hash="), std::string::npos);
}

// The two places for text have different rules. In the CDATA description the angle brackets are
// escaped but the ampersand stays, and escaping the bracket in "]]>" keeps the section from ending
// early. In the instrument attribute the ampersand and both kinds of quotes are escaped as well.
// The single byte E9 must come out as the UTF-8 pair C3 A9.
TEST(KmlTrackWriter, EscapesEveryTextAndWritesUtf8) {
  const std::string file =
      FileOf(Record(Flight(10), true), "Col du Pr\xE9 <b> & ]]> end", "Fly\xE9\"tec <6030> & 'x'");
  EXPECT_NE(file.find("<description><![CDATA[Col du Pr\xC3\xA9 &lt;b&gt; & ]]&gt; end\r\n<pre>\r\n"),
            std::string::npos);
  EXPECT_NE(file.find("instrument=\"Fly\xC3\xA9&quot;tec &lt;6030&gt; &amp; &apos;x&apos;\""), std::string::npos);
  // The statistics lines and the distance placemarks in their order.
  std::size_t at = 0;
  for (const char* type : {"distance_5_point", "distance_4_point", "distance_3_point", "distance_open",
                           "distance_out_and_return", "distance_flat_triangle", "distance_fai_triangle", "track"}) {
    // Searching on from the previous match makes this a check of order: a type standing too early
    // is not found.
    const std::size_t next = file.find(std::string("type=\"") + type + "\"", at);
    ASSERT_NE(next, std::string::npos) << type;
    at = next;
  }
  EXPECT_NE(file.find("Flat triangle (max allowable gap 0)\r\n\r\n"), std::string::npos);
  // Every line ends in CR LF.
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '\n') {
      ASSERT_EQ(file[i - 1], '\r') << i;
    }
  }
}

// The full round trip: what the writer signs, the reader must accept as class 7 with the same
// times and pressure altitudes. GPS altitude and position lose a little on the way through text.
TEST(KmlTrackReader, SignedTracksReadBackWithClassSeven) {
  Headless h;
  const std::vector<core::TrackPoint> points = Flight(40);
  std::string text;
  ASSERT_EQ(WriteGoogleEarthFile(h.ui, {points, true, true, true}, {}, text), 0) << h.last();
  std::int32_t count = 0;
  const KmlTrackRead read = ReadBack(text, h, &count);
  ASSERT_EQ(count, 40) << h.last();
  EXPECT_EQ(read.logClass, 7);
  EXPECT_TRUE(read.timesAreUtc);
  EXPECT_TRUE(read.hasPressureAltitude);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(read.points[i].time, points[i].time);
    EXPECT_EQ(read.points[i].pressureAltitude, points[i].pressureAltitude);
    // The file holds whole metres, so the tenths are rounded away: 15041 is written as 1504 and
    // comes back as 15040.
    EXPECT_EQ(read.points[i].gpsAltitude, (points[i].gpsAltitude + 5) / 10 * 10);
    // Positions pass through decimal degrees in the file, so a few semicircles of rounding are
    // allowed.
    EXPECT_NEAR(read.points[i].latitude, points[i].latitude, 60);
    EXPECT_NEAR(read.points[i].longitude, points[i].longitude, 60);
    // The first point alone carries flag 1.
    EXPECT_EQ(read.points[i].flags, i == 0 ? 1u : 0u);
  }
}

// Pins down what the signature covers. Offsets, pressure altitudes, coordinates, instrument and
// start time are covered, so one changed character lowers the class to 0. The description, the
// pilot number and the names of placemarks may change and the class stays 7.
TEST(KmlTrackReader, AnyChangeToTheSignedDataDropsTheClass) {
  Headless h;
  analysis::FlightStatistics record = Record(Flight(30), true);
  record.competition = true;
  record.civlPilotId = 1234;
  record.compPilotId = 56;
  const std::string original = FileOf(record, "A description");
  ASSERT_EQ(ReadBack(original, h).logClass, 7) << h.last();
  const std::size_t track = original.find("type=\"track\"");
  // Looks for the text from the track's metadata onwards first, because the distance placemarks
  // ahead of it can hold similar data. Text found only before that point, such as the name of a
  // distance placemark, is reached by the second search. A text that is not found fails the test
  // and leaves the copy unchanged.
  auto replaced = [&original, track](const std::string& from, const std::string& to) {
    std::string text = original;
    std::size_t at = text.find(from, track);
    if (at == std::string::npos) at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // The first longitude of the track, as written, up to its comma. One case below swaps its last
  // digit for a 9, so the flight must start at a longitude whose last written digit is not 9
  // already, or nothing would change.
  const std::string firstCoordinate = Between(original, "absolute</altitudeMode>\r\n        <coordinates>\r\n", ",");
  const struct {
    std::string text;
    int logClass;
  } cases[] = {
      {replaced("\r\n0 3 6 9 ", "\r\n0 3 7 9 "), 0},  // one time offset
      {replaced("\r\n1480 1481 ", "\r\n1480 1482 "), 0},  // one pressure altitude
      {replaced(firstCoordinate + ",", firstCoordinate.substr(0, firstCoordinate.size() - 1) + "9,"), 0},
      {replaced("instrument=\"Flytec 6030\"", "instrument=\"Flytec 6031\""), 0},
      {replaced("time_of_first_point=\"2009-07-04T10:11:12Z\"", "time_of_first_point=\"2009-07-04T10:11:13Z\""), 0},
      {replaced("A description", "Another one"), 7},
      {replaced("civl_pilot_id=\"1234\"", "civl_pilot_id=\"999\""), 7},
      {replaced("Distance over 5 points</name>", "Distance over five points</name>"), 7},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(ReadBack(cases[i].text, h).logClass, cases[i].logClass) << i;
  // A lower-case signature does not count.
  std::string lower = original;
  // Steps over the six characters of the attribute name, equals sign and quote to reach the 40
  // characters of the signature.
  const std::size_t hash = lower.find("hash=\"") + 6;
  for (std::size_t i = hash; i < hash + 40; ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
  EXPECT_EQ(ReadBack(lower, h).logClass, 0);
  // Another key does not check out.
  KmlTrackRead read;
  std::string copy = original;
  // A signature that does not check out is no reason to refuse the file: the points are still
  // read. The class drops to 0, and the times no longer count as UTC although the start time ends
  // in Z.
  ASSERT_GT(ReadKmlTrackFile(h.ui, copy, KmlSignatureKey{"ABCDEFGHIJKLMNOPQ"}, read), 0);
  EXPECT_EQ(read.logClass, 0);
  EXPECT_FALSE(read.timesAreUtc);
}

// The smallest folder the reader takes as a track, with each part open to a test's own good or bad
// data. The extra text lands inside FsInfo after the offsets, where a pressure altitude element
// belongs.
std::string Folder(const std::string& fsInfo, const std::string& offsets, const std::string& coordinates,
                   const std::string& extra = "") {
  return "<Folder><Placemark><Metadata type=\"track\"><FsInfo " + fsInfo +
         "><SecondsFromTimeOfFirstPoint>" + offsets + "</SecondsFromTimeOfFirstPoint>" + extra +
         "</FsInfo></Metadata><LineString><coordinates>" + coordinates +
         "</coordinates></LineString></Placemark></Folder>";
}

// Each case breaks one thing and names the message it must give. An empty message marks the case
// that must be accepted, which shows that the helper's folder is good before the others spoil it.
// Longitude 180 and latitude 90 are refused, so the limits themselves lie outside the range, and a
// position without an altitude is refused too.
TEST(KmlTrackReader, RefusesBadFilesWithTheirMessage) {
  const std::string t = "time_of_first_point=\"2009-07-04T10:00:00Z\"";
  auto doc = [](const std::string& body) { return "<?xml version=\"1.0\"?><Document>" + body + "</Document>"; };
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "No tags found"},
      {"x<Document/>", "Unknown BOM before opening tag"},
      {doc(""), "No track log found"},
      {doc(Folder(t, "0 1", "1,2,3 1,2,3")), ""},
      {doc(Folder(t, "0 1", "1,2,3")), "Bad number of positions in <coordinates>"},
      {doc(Folder(t, "0 x", "1,2,3 1,2,3")), "Bad <SecondsFromTimeOfFirstPoint> data"},
      {doc(Folder(t, "", "1,2,3")), "No track log time offsets found"},
      {doc(Folder(t, "0", "")), "No track log positions found"},
      {doc(Folder(t, "0", "180,2,3")), "Bad <coordinates> data"},
      {doc(Folder(t, "0", "1,90,3")), "Bad <coordinates> data"},
      {doc(Folder(t, "0", "1,2")), "Bad <coordinates> data"},
      {doc(Folder("time_of_first_point=\"x\"", "0", "1,2,3")), "Bad time_of_first_point"},
      {doc(Folder(t, "0 1", "1,2,3 1,2,3", "<PressureAltitude>5</PressureAltitude>")),
       "Bad number of positions in <PressureAltitude>"},
      {doc(Folder(t, "0", "1,2,3", "<PressureAltitude>x</PressureAltitude>")), "Bad <PressureAltitude> data"},
      {doc("<Folder><Placemark><Metadata type=\"track\"></Metadata><Metadata type=\"track\"></Metadata>"
           "</Placemark></Folder>"),
       "Multiple tracks in one <Placemark> element"},
      {doc("<Folder><Placemark><Metadata type=\"track\"/></Placemark><Placemark><Metadata type=\"track\"/>"
           "</Placemark></Folder>"),
       "Multiple tracks in one <Folder> element"},
      {doc("<Folder><Placemark><Metadata type=\"track\"/></Placemark></Folder>"), "No track log information found"},
      {"<Document><Folder>", "Nesting level not zero at end-of-file"},
      {"<Document><Folder", "End-of-file encountered within a tag"},
      {"<Document></Document>x", "Data found after last tag"},
  };
  for (const auto& c : cases) {
    // A fresh interface for each case, or the last message of one case would still be there for
    // the next.
    Headless h;
    std::int32_t count = -1;
    const KmlTrackRead read = ReadBack(c.text, h, &count);
    EXPECT_EQ(h.last(), c.message) << c.text;
    // Ties the two results together: the count is 0 exactly when a message is expected. It starts
    // at -1, so a reader that never set it would not pass for a refusal.
    EXPECT_EQ(count == 0, !c.message.empty()) << c.text;
    if (!c.message.empty()) {
      EXPECT_EQ(h.ui.messages().back().caption, kKmlTrackCaption);
      EXPECT_TRUE(read.points.empty());
    }
  }
}

// With 51 tracks in the file the choice form lists 50 and one message tells of the limit. Tracks
// with a missing or bad start time still get a row, with a text in place of the date, and cause no
// message of their own.
TEST(KmlTrackReader, OffersAtMostFiftyTracks) {
  std::string body;
  for (int i = 0; i < 51; ++i) {
    // Track 1 has no start time and track 2 a bad one. The remainder by 28 keeps the day within
    // the month: track 28 is back at day 1. The second offset is the track's index plus 1, so the
    // gap between the two points tells which track was read.
    body += Folder(i == 1 ? "" : i == 2 ? "time_of_first_point=\"bad\"" :
                   "time_of_first_point=\"2009-07-" + std::to_string(1 + i % 28) + "T10:00:00Z\"",
                   "0 " + std::to_string(i + 1), "1,2,3 1,2,3");
  }
  Headless h;
  std::vector<std::string> rows;
  h.ui.setFormResponder([&](ui::Form& form) -> std::optional<ui::DialogResult> {
    // The cast to a reference throws if a different form is shown, so the test also proves which
    // form the reader opens.
    auto& choice = dynamic_cast<TrackChoiceForm&>(form);
    rows = choice.rows();
    choice.selectedRow = 3;
    return ui::DialogResult::Ok;
  });
  std::int32_t count = 0;
  const KmlTrackRead read = ReadBack("<Document>" + body + "</Document>", h, &count);
  EXPECT_EQ(count, 2);
  // Row 3 was chosen, and track 3 has the offsets 0 and 4.
  EXPECT_EQ(read.points.at(1).time - read.points.at(0).time, 4u);
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows[0], "2009-07-01   10:00:00");
  EXPECT_EQ(rows[1], "Missing track time");
  EXPECT_EQ(rows[2], "Bad track time");
  ASSERT_EQ(h.ui.messages().size(), 1u);
  EXPECT_EQ(h.last(), "Number of tracks limited to 50");
}

// Saves three flights to one path. The first save creates the logbook and the next two append to
// it. The result must equal one header, the three folders as the writer gives them alone, and one
// footer, so an append must not reformat or sign again what is already there.
TEST(KmlLogbook, AppendingKeepsEveryEarlierFolderByteForByte) {
  logvane::testing::TestFolder dir;
  const std::string path = dir.file("book.kml");
  std::string directory;
  std::vector<std::string> folders;
  for (int flight = 0; flight < 3; ++flight) {
    Headless h;
    h.ui.setFileResponder([&path](const ui::FileDialogRequest&) {
      return std::optional<ui::FileDialogResult>(ui::FileDialogResult{ui::FileDialogStatus::Chosen, path, 0});
    });
    // Append to what is there.
    h.ui.setResponder([](const ui::Message& m) -> std::optional<ui::Answer> {
      if (m.caption == "File already exists") return ui::Answer::Yes;
      return std::nullopt;
    });
    // Each flight has its own length and date, so no two folders are alike. The middle one does
    // not come from an instrument, which puts an unsigned folder between two signed ones.
    analysis::FlightStatistics record = Record(Flight(20 + flight, Utc(2010, 1, 1 + flight, 9)), flight != 1);
    KmlTextBuffer folder;
    // The folder writer gets a copy, so the save below starts from the record as computed. Both
    // are given the same description and an empty context, or the bytes could not match.
    analysis::FlightStatistics copy = record;
    ASSERT_EQ(WriteKmlTrackFolder(folder, copy, "Flight " + std::to_string(flight), {}), 0);
    folders.push_back(folder.take());
    ASSERT_EQ(SaveWingbookTrackFile(h.ui, directory, record, "Flight " + std::to_string(flight), {}), 0)
        << h.last();
    EXPECT_EQ(h.last(), flight != 1 ? "Track saved (Signature OK)" : "Track saved (NO signature)");
  }
  // The save stores the chosen folder in this string, with a slash at the end, and later saves are
  // handed it again.
  EXPECT_EQ(directory, dir.path().string() + "/");
  std::string expected(kKmlFileHeader);
  // Each folder starts with its two blanks and ends with its line end.
  for (const std::string& folder : folders) expected += folder;
  expected += kKmlFileFooter;
  EXPECT_TRUE(logvane::testing::ReadAll(path) == expected);

  // Three tracks to choose from; the first reads back signed.
  Headless h;
  h.ui.setFormResponder([](ui::Form& form) -> std::optional<ui::DialogResult> {
    EXPECT_EQ(dynamic_cast<TrackChoiceForm&>(form).rows().size(), 3u);
    return ui::DialogResult::Ok;
  });
  EXPECT_EQ(ReadBack(logvane::testing::ReadAll(path), h).logClass, 7);
}

// The kept range runs from the first Folder tag to the end of the last one at that level. A nested
// folder does not end it early, and a placemark between two folders stays, while the document's
// name before them is lost when the text is put together again.
TEST(KmlLogbook, FindsTheFoldersAndDropsWhatStandsOutside) {
  const std::string text =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<kml><Document><name>x</name>\r\n  <Folder><Folder/></Folder>"
      "<Placemark/>\r\n  <Folder></Folder></Document></kml>\r\n";
  LogbookFolders folders;
  ASSERT_EQ(FindLogbookFolders(text, folders), 0);
  EXPECT_EQ(text.substr(folders.begin, folders.end - folders.begin),
            "<Folder><Folder/></Folder><Placemark/>\r\n  <Folder></Folder>");
  // The new text gets our own header and footer. The two blanks before the first folder and the
  // line end after the last are put back, as the range holds neither.
  EXPECT_EQ(AppendedLogbookText(text, folders, "NEW"),
            std::string(kKmlFileHeader) + "  <Folder><Folder/></Folder><Placemark/>\r\n  <Folder></Folder>\r\nNEW" +
                std::string(kKmlFileFooter));
  // Refused are an empty text, a document with no folder, a folder left open, and stray text
  // before or after the folders.
  for (const std::string bad : {"", "<Document/>", "<Document><Folder></Document>", "x<Folder></Folder>",
                                "<Folder></Folder>x"}) {
    EXPECT_EQ(FindLogbookFolders(bad, folders), -1) << bad;
  }
}

// Whether the old file cannot be parsed, is empty, or the pilot cancels, the save returns -1 and
// the old contents stay as they were.
TEST(KmlLogbook, RefusalsLeaveTheOldFile) {
  logvane::testing::TestFolder dir;
  const std::string path = dir.file("book.kml");
  const struct {
    std::string old;
    ui::Answer answer;
    std::string message;
  } cases[] = {
      {"not a logbook", ui::Answer::Yes, "Error(s) parsing existing file"},
      {"", ui::Answer::Yes, "Existing file is empty"},
      {"<Document><Folder/></Document>", ui::Answer::Cancel, ""},
  };
  for (const auto& c : cases) {
    logvane::testing::WriteAll(path, c.old);
    Headless h;
    h.ui.setFileResponder([&path](const ui::FileDialogRequest&) {
      return std::optional<ui::FileDialogResult>(ui::FileDialogResult{ui::FileDialogStatus::Chosen, path, 0});
    });
    h.ui.setResponder([&c](const ui::Message& m) -> std::optional<ui::Answer> {
      if (m.caption == "File already exists") return c.answer;
      return std::nullopt;
    });
    analysis::FlightStatistics record = Record(Flight(12), true);
    std::string directory;
    EXPECT_EQ(SaveWingbookTrackFile(h.ui, directory, record, "", {}), -1);
    // The message is compared for the cases answered with Yes; the cancelled one is judged by its
    // return value and the untouched file.
    EXPECT_EQ(c.answer == ui::Answer::Cancel ? std::string() : h.last(), c.message);
    EXPECT_EQ(logvane::testing::ReadAll(path), c.old);
  }
}

// Lets an independent program read our file, so that a mistake shared by our writer and reader
// would still show. The test fails, and is not skipped, where gpsbabel is not installed.
TEST(KmlGpsbabel, ReadsOurTrackWithTheSamePositionsAndAltitudes) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/gpsbabel")) << "gpsbabel is not installed; scripts/setup-deps.sh installs it";
  logvane::testing::TestFolder dir;
  Headless h;
  const std::vector<core::TrackPoint> points = Flight(60);
  std::string text;
  ASSERT_EQ(WriteGoogleEarthFile(h.ui, {points, true, true, true}, {}, text), 0);
  logvane::testing::WriteAll(dir.file("ours.kml"), text);
  // The paths stand in single quotes for the shell, so a blank in the folder name does no harm but
  // a single quote would. The error output is kept to explain a failed run.
  const std::string command = "/usr/bin/gpsbabel -i kml -f '" + dir.file("ours.kml") + "' -o gpx -F '" +
                              dir.file("out.gpx") + "' 2>'" + dir.file("err.txt") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << logvane::testing::ReadAll(dir.file("err.txt"));
  const std::string gpx = logvane::testing::ReadAll(dir.file("out.gpx"));
  const std::size_t track = gpx.find("<name>Tracklog</name>");
  ASSERT_NE(track, std::string::npos) << gpx;
  // Starts at the named track, so points listed before it are not taken for fixes.
  std::size_t at = track;
  for (std::size_t i = 0; i < points.size(); ++i) {
    at = gpx.find("<trkpt lat=\"", at);
    ASSERT_NE(at, std::string::npos) << i;
    // The 12 is the length of the text searched for, and the 5s below are the lengths of theirs.
    // The conversion stops at the closing quote or tag by itself.
    const double lat = std::stod(gpx.substr(at + 12));
    const double lon = std::stod(gpx.substr(gpx.find("lon=\"", at) + 5));
    const double ele = std::stod(gpx.substr(gpx.find("<ele>", at) + 5));
    // The factor turns radians into degrees; the tolerance is a millionth of a degree.
    EXPECT_NEAR(lat, core::SemicircleToRadians(points[i].latitude) * 57.29577951308, 1e-6) << i;
    EXPECT_NEAR(lon, core::SemicircleToRadians(points[i].longitude) * 57.29577951308, 1e-6) << i;
    EXPECT_EQ(ele, (points[i].gpsAltitude + 5) / 10) << i;
    // Moves past the start of this match, or the next search would find the same point again.
    ++at;
  }
}

}  // namespace
}  // namespace logvane::formats::kml

namespace logvane::formats::kml {
namespace {

// The KML files of other programs hold no signed track of ours: each is
// refused with its message.
TEST(KmlSharedFiles, AreRefusedWithTheirMessage) {
  // Paths are relative to the shared test data folder. These files fail because they lack a
  // placemark marked as our track, not because they are malformed, so the same message is expected
  // for each.
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"kml/opentracks.kml", "No track log found"},
      {"kml/flaretiming_forbes-preworlds-day8_task.kml", "No track log found"},
      {"kml/flyxc_garmin-inreach-feed.kml", "No track log found"},
      {"kml/mapsoft2_kml1_multigeometry.kml", "No track log found"},
      {"kml/Placemark-Track-1.kml", "No track log found"},
      {"kml/igc2kmz-js_flight_doc.kml", "No track log found"},
      {"kml/skydrop.kml", "No track log found"},
  };
  for (const auto& c : cases) {
    Headless h;
    // Starts at a value the test does not accept, so the 0 has to come from the reader.
    std::int32_t count = -1;
    ReadBack(logvane::testing::ReadAll(std::string(LOGVANE_SHARED_DATA) + "/" + c.file), h, &count);
    EXPECT_EQ(count, 0) << c.file;
    EXPECT_EQ(h.last(), c.message) << c.file;
  }
}

}  // namespace
}  // namespace logvane::formats::kml
