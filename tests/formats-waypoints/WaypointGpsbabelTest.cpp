// GPSBabel, an independent reader and writer of the formats, holds our
// waypoint files to theirs: it reads the Ozi, CUP, GPX and KML files we
// write with the same names and positions, and we read what it writes from
// the same waypoints. Without gpsbabel the tests fail.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "WaypointTestSupport.h"
#include "formats/gpx/GpxWriter.h"

using namespace logvane;
using namespace logvane::formats::waypoints;
using logvane::testing::ReadAll;
using logvane::testing::TestFolder;
using logvane::testing::WriteAll;

namespace {

// A full path, so the shell doesn't search for another program of that name.
const char* kGpsbabel = "/usr/bin/gpsbabel";

struct Position {
  double latitude = 0;
  double longitude = 0;
};

// The blank before the name keeps it from matching the end of a longer one. The 3 skips that
// blank, the equals sign and the quote. A missing attribute gives an empty string, on which the
// std::stod in GpxWaypoints throws.
std::string Attribute(const std::string& tag, const std::string& name) {
  const std::size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return {};
  const std::size_t begin = at + name.size() + 3;
  return tag.substr(begin, tag.find('"', begin) - begin);
}

// The waypoints of a GPX text GPSBabel wrote, by name.
std::map<std::string, Position> GpxWaypoints(const std::string& gpx) {
  // Waypoints of the same name overwrite each other, so the size check in the test also notices
  // duplicates.
  std::map<std::string, Position> waypoints;
  std::size_t pos = 0;
  while ((pos = gpx.find("<wpt ", pos)) != std::string::npos) {
    const std::size_t end = gpx.find("</wpt>", pos);
    const std::string tag = gpx.substr(pos, gpx.find('>', pos) - pos);
    const std::size_t name = gpx.find("<name>", pos);
    // The name has to lie before the end of this waypoint; otherwise one without a name would take
    // that of the next.
    if (name != std::string::npos && name < end) {
      const std::size_t begin = name + 6;
      waypoints[gpx.substr(begin, gpx.find("</name>", begin) - begin)] = {std::stod(Attribute(tag, "lat")),
                                                                          std::stod(Attribute(tag, "lon"))};
    }
    // Without a closing tag this is npos, the next search finds nothing and the loop ends.
    pos = end;
  }
  return waypoints;
}

// std::system returns a wait status, not the exit code. A command that didn't exit normally gives
// -1, so it can't pass for success.
int RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using Writer = int (*)(std::span<const core::Waypoint>, std::string&);

// Brings the GPX writer, which also needs a message receiver and a time, to the signature of the
// other writers so that it fits in the table.
int WriteGpx(std::span<const core::Waypoint> waypoints, std::string& text) {
  logvane::testing::RecordedMessages ui;
  return formats::gpx::WriteGpxWaypoints(ui, waypoints, core::CurrentUtcCalendar(), text);
}

struct Format {
  const char* gpsbabelName;
  const char* extension;
  Writer write;
  // Used in both directions, so it also has to cover what GPSBabel rounds when it writes the
  // format.
  double degrees;  // the precision of a written position
};

const Format kFormats[] = {
    {"ozi", ".wpt", WriteOziWaypoints, 1e-6},
    {"cup", ".cup", WriteCupWaypoints, 0.001 / 60},
    {"gpx", ".gpx", WriteGpx, 1e-6},
    {"kml", ".kml", WriteKmlWaypoints, 1e-6},
};

}  // namespace

TEST(WaypointGpsbabel, ReadsTheFilesWeWrite) {
  ASSERT_EQ(RunCommand(std::string(kGpsbabel) + " -V >/dev/null 2>&1"), 0) << "gpsbabel is missing";
  TestFolder folder;
  const std::vector<core::Waypoint> waypoints = logvane::testing::SampleWaypoints();
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.gpsbabelName);
    std::string text;
    ASSERT_EQ(format.write(waypoints, text), 0);
    const std::string ours = folder.file(std::string("ours") + format.extension);
    // Named after the format, so a result of an earlier round can't be read by mistake.
    const std::string converted = folder.file(std::string("converted-") + format.gpsbabelName + ".gpx");
    WriteAll(ours, text);
    // The paths go to the shell without quotes, so the test folder must not contain blanks.
    ASSERT_EQ(RunCommand(std::string(kGpsbabel) + " -i " + format.gpsbabelName + " -f " + ours + " -o gpx -F " + converted), 0);
    const std::map<std::string, Position> read = GpxWaypoints(ReadAll(converted));
    // Checked before the names, since a lookup by name alone wouldn't notice extra waypoints.
    ASSERT_EQ(read.size(), waypoints.size());
    for (const core::Waypoint& waypoint : waypoints) {
      const std::string& name = waypoint.id;
      ASSERT_EQ(read.count(name), 1u) << name;
      EXPECT_NEAR(read.at(name).latitude, SemicircleToDegrees(waypoint.latitude), format.degrees) << name;
      EXPECT_NEAR(read.at(name).longitude, SemicircleToDegrees(waypoint.longitude), format.degrees) << name;
    }
  }
}

TEST(WaypointGpsbabel, WeReadTheFilesItWrites) {
  ASSERT_EQ(RunCommand(std::string(kGpsbabel) + " -V >/dev/null 2>&1"), 0) << "gpsbabel is missing";
  TestFolder folder;
  const std::vector<core::Waypoint> waypoints = logvane::testing::SampleWaypoints();
  // One GPX text is the source for each format, so an error in our GPX writer would show up in all
  // the rounds.
  std::string source;
  ASSERT_EQ(WriteGpx(waypoints, source), 0);
  const std::string sourcePath = folder.file("source.gpx");
  WriteAll(sourcePath, source);
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.gpsbabelName);
    const std::string theirs = folder.file(std::string("theirs") + format.extension);
    ASSERT_EQ(RunCommand(std::string(kGpsbabel) + " -i gpx -f " + sourcePath + " -o " + format.gpsbabelName + " -F " + theirs), 0);
    logvane::testing::RecordedMessages ui;
    std::vector<core::Waypoint> read;
    // The empty question means that the IDs GPSBabel writes must pass the rule unchanged.
    ASSERT_EQ(ReadWaypointFile(ui, ReadAll(theirs), {}, read), static_cast<std::int32_t>(waypoints.size()))
        << ui.last();
    // Compared by index, so GPSBabel and our reader both have to keep the order of the source.
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
      EXPECT_EQ(read[i].id, waypoints[i].id);
      EXPECT_NEAR(SemicircleToDegrees(read[i].latitude), SemicircleToDegrees(waypoints[i].latitude), format.degrees);
      EXPECT_NEAR(SemicircleToDegrees(read[i].longitude), SemicircleToDegrees(waypoints[i].longitude), format.degrees);
    }
  }
}
