// logvane-cli convert, verify and info over IGC, KML and GPX files, called
// in-process.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/ConvertFormats.h"
#include "tests/support/TestFolder.h"

namespace cli = logvane::cli;
using logvane::testing::ReadAll;
using logvane::testing::TestFolder;
using logvane::testing::WriteAll;

namespace {

struct Result {
  int code = 0;
  std::string out;
  std::string err;
};

Result RunCliIn(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = cli::RunCli(args, out, err);
  return {code, out.str(), err.str()};
}

const std::string kIgc = std::string(LOGVANE_SHARED_DATA) + "/igc/goigc_brauniger-compeo+_2008-09-05.igc";

TEST(ConvertCli, ChoosesFormatsByExtensionOrByFormat) {
  EXPECT_EQ(cli::ConvertFormatOfPath("a/b.KML")->name, "kml");
  EXPECT_EQ(cli::ConvertFormatOfPath("b.gpx")->name, "gpx");
  EXPECT_EQ(cli::ConvertFormatOfPath("b.igc")->name, "igc");
  EXPECT_EQ(cli::ConvertFormatOfPath("a.d/b"), nullptr);
  EXPECT_EQ(cli::ConvertFormatNamed("GPX")->name, "gpx");
  EXPECT_EQ(cli::ConvertFormatNames(), "igc kml gpx ozi geo utm cup openair");
  EXPECT_EQ(cli::ConvertFormatOfPath("b.WPT")->name, "ozi");
}

// IGC to GPX to KML and back: every fix arrives with its time; a KML file
// made from a file (not an instrument) is not signed, and info reads each.
TEST(ConvertCli, ConvertsBetweenEveryTrackFormat) {
  TestFolder dir;
  const std::string gpx = dir.file("flight.gpx");
  const std::string kml = dir.file("flight.kml");
  const std::string forced = dir.file("forced.out");
  const std::string igc = dir.file("back.igc");
  EXPECT_EQ(RunCliIn({"convert", kIgc, gpx}).out, gpx + ": 3914 fixes\n");
  EXPECT_EQ(RunCliIn({"convert", gpx, kml}).out, kml + ": 3914 fixes\n");
  EXPECT_EQ(RunCliIn({"convert", kml, forced, "--format", "gpx"}).code, 0);
  EXPECT_NE(ReadAll(forced).find("<trkpt"), std::string::npos);
  const Result back = RunCliIn({"--json", "convert", kml, igc});
  EXPECT_EQ(back.out, "{\"file\":\"" + igc + "\",\"format\":\"igc\",\"fixes\":3914}\n");
  for (const std::string& file : {gpx, kml, igc}) {
    const Result info = RunCliIn({"info", file});
    EXPECT_EQ(info.code, 0) << file << info.err;
    EXPECT_NE(info.out.find("fixes: 3914\n"), std::string::npos) << file << info.out;
  }
  const Result json = RunCliIn({"--json", "info", kml});
  EXPECT_EQ(json.out, "{\"file\":\"" + kml +
                          "\",\"fixes\":3914,\"first\":\"2008-09-05T10:56:40Z\",\"last\":\"2008-09-05T14:13:56Z\","
                          "\"signed\":\"no\"}\n");
  const Result verify = RunCliIn({"verify", kml});
  EXPECT_EQ(verify.code, 1);
  EXPECT_EQ(verify.out, "Bad/missing signature\n");
}

TEST(ConvertCli, WaypointFilesAndRefusals) {
  TestFolder dir;
  const std::string waypoints = std::string(LOGVANE_SHARED_DATA) + "/gpx/expertgps.gpx";
  const std::string wpts = std::string(LOGVANE_SHARED_DATA) + "/csv/grid-utm~csv.gpx";
  EXPECT_EQ(RunCliIn({"info", wpts}).out, "waypoints: 39\n");
  EXPECT_EQ(RunCliIn({"convert", wpts, dir.file("w.gpx")}).out, dir.file("w.gpx") + ": 39 waypoints\n");
  EXPECT_EQ(RunCliIn({"info", dir.file("w.gpx")}).out, "waypoints: 39\n");
  const Result noTrack = RunCliIn({"convert", wpts, dir.file("w.igc")});
  EXPECT_EQ(noTrack.code, 1);
  EXPECT_NE(noTrack.err.find("holds waypoints only"), std::string::npos) << noTrack.err;
  WriteAll(dir.file("broken.gpx"), "<?xml version=\"1.0\"?><gpx><trk>");
  WriteAll(dir.file("old.kml"), "keep me");
  const struct {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{"convert", dir.file("broken.gpx"), dir.file("old.kml")}, 1,
       "Parsing track log file: Nesting level not zero at end-of-file\n"},
      {{"convert", dir.file("missing.gpx"), dir.file("old.kml")}, 2, "Error opening file: "},
      {{"convert", kIgc, dir.file("x.dat")}, 2, "convert: the extension of '"},
      {{"convert", kIgc, dir.file("x.txt")}, 1, "convert: '"},
      {{"convert", kIgc, dir.file("x.dat"), "--format", "dat"}, 2, "convert: unknown format 'dat'"},
      {{"convert", kIgc}, 2, "usage: logvane-cli convert IN OUT"},
      {{"verify", dir.file("broken.kml")}, 2, "Error opening file: "},
      {{"verify", dir.file("old.kml")}, 2, "Parsing track log file: No tags found\n"},
  };
  for (const auto& c : cases) {
    const Result r = RunCliIn(c.args);
    EXPECT_EQ(r.code, c.code) << testing::PrintToString(c.args) << r.err;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << testing::PrintToString(c.args) << r.err;
  }
  EXPECT_EQ(ReadAll(dir.file("old.kml")), "keep me");
}

}  // namespace
