// The GPX airspace file held against independent programs: xmllint
// validates it against the GPX 1.1 schema, GPSBabel reads one track per
// airspace with the outline's points. Both fail when the program is
// missing.

#include "airspace/GpxAirspaceFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "airspace/CtrOutline.h"
#include "airspace/OpenAirReader.h"
#include "tests/support/TestFolder.h"

namespace logvane::airspace {
namespace {

constexpr const char* kXmllint = "/usr/bin/xmllint";
constexpr const char* kGpsbabel = "/usr/bin/gpsbabel";
const std::string kShared = std::string(LOGVANE_SHARED_DATA);

// Single quotes keep blanks and shell signs in a path from splitting or changing the command line.
// The path itself must hold no single quote, since that would end the quoting early.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A refused file is reported with the reader's own message, but the function still returns its
// list. EXPECT is used because the ASSERT macros can't leave a function that returns a value. The
// null callback means that DY notices are not collected here.
CtrList ReadShared(const std::string& name) {
  CtrList list;
  const OpenAirParse parse = ParseOpenAirText(logvane::testing::ReadAll(kShared + "/openair/" + name), nullptr, list);
  EXPECT_GT(parse.count, 0) << name << ": " << parse.error;
  return list;
}

// Airspaces that give no track are passed over, so the result can be shorter than the list. The
// GPSBabel test compares both sizes to notice that.
std::vector<formats::gpx::GpxTrack> Tracks(const CtrList& list) {
  std::vector<formats::gpx::GpxTrack> tracks;
  for (const Ctr& ctr : list) {
    if (auto track = AirspaceGpxTrack(ctr)) tracks.push_back(std::move(*track));
  }
  return tracks;
}

// A fixed time makes the built text the same on each run.
core::CalendarTime Now() {
  core::CalendarTime now;
  now.year = 2024;
  now.month = 5;
  now.day = 6;
  now.hour = 7;
  return now;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const char* const kFiles[] = {"airscore_hg-worlds-2019_openair.txt", "aerofiles_slovenia_si_asp_230525.openair",
                              "xcsoar_openair.txt", "openaip_arc-cw-ccw.txt"};

TEST(GpxAirspaceFileTest, TheSharedAirspacesAsGpxValidateAgainstTheGpx11Schema) {
  ASSERT_TRUE(std::filesystem::exists(kXmllint)) << "xmllint is not installed; scripts/setup-deps.sh installs it";
  logvane::testing::TestFolder folder;
  for (const char* name : kFiles) {
    const std::vector<formats::gpx::GpxTrack> tracks = Tracks(ReadShared(name));
    std::string text;
    ASSERT_TRUE(formats::gpx::BuildGpxTrackText(tracks, Now(), text));
    const std::string path = folder.file("airspace.gpx");
    logvane::testing::WriteAll(path, text);
    const std::string log = folder.file("xmllint.log");
    // The command's exit status decides: 0 means that the file is valid. --nonet keeps xmllint
    // from loading anything over the network, and its messages go to the log, which is shown when
    // the check fails.
    EXPECT_EQ(std::system((std::string(kXmllint) + " --noout --nonet --schema " + Quoted(kShared + "/xsd/gpx.xsd") +
                           " " + Quoted(path) + " 2>" + Quoted(log))
                              .c_str()),
              0)
        << name << ": " << logvane::testing::ReadAll(log);
  }
}

TEST(GpxAirspaceFileTest, GpsbabelReadsOneTrackPerAirspaceWithItsOutlinePoints) {
  ASSERT_TRUE(std::filesystem::exists(kGpsbabel)) << "gpsbabel is not installed; scripts/setup-deps.sh installs it";
  logvane::testing::TestFolder folder;
  for (const char* name : kFiles) {
    const CtrList list = ReadShared(name);
    const std::vector<formats::gpx::GpxTrack> tracks = Tracks(list);
    EXPECT_EQ(tracks.size(), list.size()) << name << ": every airspace has an outline";
    std::string text;
    ASSERT_TRUE(formats::gpx::BuildGpxTrackText(tracks, Now(), text));
    const std::string in = folder.file("in.gpx");
    const std::string out = folder.file("out.gpx");
    logvane::testing::WriteAll(in, text);
    // This must stop the test on failure. Both paths are reused for each input, so going on would
    // count the tracks in an output left by the file before.
    ASSERT_EQ(std::system((std::string(kGpsbabel) + " -t -i gpx -f " + Quoted(in) + " -o gpx -F " + Quoted(out) +
                           " 2>/dev/null")
                              .c_str()),
              0)
        << name;
    const std::string back = logvane::testing::ReadAll(out);
    // The closing bracket in the search text keeps <trkseg> and <trkpt out of the track count; the
    // blank after <trkpt below matches opening tags with attributes.
    EXPECT_EQ(Count(back, "<trk>"), static_cast<int>(tracks.size())) << name;
    std::size_t points = 0;
    for (const auto& track : tracks) points += track.points.size();
    EXPECT_EQ(Count(back, "<trkpt "), static_cast<int>(points)) << name;
  }
}

TEST(GpxAirspaceFileTest, CeilingAndFloorBecomeElevationAndDepth) {
  CtrList list;
  // The name comes in as a Latin-1 byte, E8, and must leave as the UTF-8 pair C3 A8. The ceiling
  // of 2000m becomes the elevation as it is. The floor of 1500 ft becomes the depth, 1500 * 0.3048
  // = 457.2 m: the floor's own height, not the thickness of the airspace.
  ASSERT_EQ(ParseOpenAirText("AN Gen\xE8ve <CTR> & co\nAL 1500 ft\nAH 2000m\nV X=46N 6E\nDC 2\n", nullptr, list).count, 1);
  const auto track = AirspaceGpxTrack(list[0]);
  ASSERT_TRUE(track);
  ASSERT_EQ(track->points.size(), 37u);
  EXPECT_DOUBLE_EQ(track->points[0].elevation, 2000.0);
  EXPECT_DOUBLE_EQ(*track->points[0].depth, 457.2);
  EXPECT_FALSE(track->points[0].time);
  std::string text;
  ASSERT_TRUE(formats::gpx::BuildGpxTrackText(std::span(&*track, 1), Now(), text));
  // The name is checked in two pieces, which leaves open whether the > between them is escaped.
  EXPECT_NE(text.find("    <name>Gen\xC3\xA8ve &lt;CTR"), std::string::npos) << text;
  EXPECT_NE(text.find(" &amp; co</name>\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("        <ele>2000.000000</ele>\r\n"), std::string::npos);
  EXPECT_NE(text.find("            <gpxx:Depth>457.200000</gpxx:Depth>\r\n"), std::string::npos);
  EXPECT_NE(text.find("<gpxx:DisplayColor>Transparent</gpxx:DisplayColor>"), std::string::npos);
  CtrList point;
  ASSERT_EQ(ParseOpenAirText("AN P\nDP 1N 1E\n", nullptr, point).count, 1);
  // A lone point encloses nothing, so there is no track. This is the case that Tracks passes over.
  EXPECT_FALSE(AirspaceGpxTrack(point[0]));
}

}  // namespace
}  // namespace logvane::airspace
