// logvane-cli on waypoint files, run as built: convert between the
// formats and info with and without --json.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "WaypointTestSupport.h"

using namespace logvane;
using logvane::testing::ReadAll;
using logvane::testing::TestFolder;
using logvane::testing::WriteAll;

namespace {

// The build passes the folder in as a macro, and the program must have been built there before
// these tests run.
const std::string kCli = std::string(LOGVANE_BINARY_DIR) + "/apps/logvane-cli/logvane-cli";
// Ends in a slash, so tests append a relative name directly.
const std::string kData = std::string(LOGVANE_SHARED_DATA) + "/";

// The exit code stays -1 unless the command ended normally, which keeps a crash apart from the
// codes 1 and 2 that the tests expect.
struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the program through the shell and gathers its exit code and both outputs. Arguments are put
// in single quotes, so they may hold blanks but no single quote. Each run overwrites out.txt and
// err.txt in the test's folder, so a test must not use those names for files of its own.
CliRun Cli(const TestFolder& folder, const std::vector<std::string>& args) {
  std::string command = "'" + kCli + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  // Input comes from the null device, so a program that asks a question gets end of file and
  // cannot hang the test.
  command += " >'" + folder.file("out.txt") + "' 2>'" + folder.file("err.txt") + "' </dev/null";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(folder.file("out.txt")), ReadAll(folder.file("err.txt"))};
}

}  // namespace

// The extension of the target picks the format, in capitals too, as f.GPX shows. The three wpt
// files differ by the format option: with none given, the OziExplorer form is written. Counting 99
// waypoints in each result shows that no format drops any.
TEST(WaypointCli, ConvertsBetweenEveryFormat) {
  TestFolder folder;
  const std::string source = kData + "cup/xcsoar_euregio9.cup";
  const struct {
    std::vector<std::string> options;
    const char* file;
    const char* start;
  } targets[] = {
      {{}, "a.wpt", "OziExplorer Waypoint File Version 1.0\r\n"},
      {{"--format", "geo"}, "b.wpt", "$FormatGEO\r\n"},
      {{"--format", "utm"}, "c.wpt", "$FormatUTM\r\n"},
      {{}, "d.cup", "Title,Code,Country,Latitude,Longitude,"},
      {{}, "e.kml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml"},
      {{}, "f.GPX", "<?xml"},
  };
  for (const auto& target : targets) {
    SCOPED_TRACE(target.file);
    std::vector<std::string> args = {"convert", source, folder.file(target.file)};
    args.insert(args.end(), target.options.begin(), target.options.end());
    const CliRun run = Cli(folder, args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(ReadAll(folder.file(target.file)).starts_with(target.start));
    // Each written file reads back whole.
    const CliRun info = Cli(folder, {"info", folder.file(target.file)});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(info.out.starts_with("waypoints: 99\n")) << info.out;
  }
}

// Compares pieces of the output, not the whole. The latitude is cut off after five decimals, so
// further digits do not matter.
TEST(WaypointCli, InfoListsTheWaypointsAsJson) {
  TestFolder folder;
  const CliRun run = Cli(folder, {"--json", "info", kData + "ozi/xcsoar_euregio9_ozi.wpt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\"waypoints\":99"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("{\"id\":\"AACHEN\",\"comment\":\"PUMPSTATION GAFOR-34\",\"lat\":50.81416"), std::string::npos)
      << run.out.substr(0, 300);
  EXPECT_NE(run.out.find("\"altitude_m\":189,\"symbol\":7,\"time\":\"2008-05-26T00:00:01Z\""), std::string::npos)
      << run.out.substr(0, 300);
}

// A failed conversion exits with 1; a request that cannot be carried out as given, such as an
// unknown extension, an unknown format or a missing input, exits with 2. The target already holds
// text, so the test can see that a refusal leaves it alone.
TEST(WaypointCli, RefusalsGiveTheMessageAndKeepTheOldFile) {
  TestFolder folder;
  const std::string target = folder.file("kept.wpt");
  WriteAll(target, "old contents");
  // IDs that do not fit stop the read.
  CliRun run = Cli(folder, {"convert", kData + "cup/xcsoar_waypoints.cup", target});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "Decoding waypoint file: Bad line 2\n");
  EXPECT_EQ(ReadAll(target), "old contents");
  // A track does not go into a waypoint file.
  run = Cli(folder, {"convert", kData + "igc/AshleyS-2022-07-16.igc", target});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("holds a track, which ozi files do not take"), std::string::npos) << run.err;
  EXPECT_EQ(ReadAll(target), "old contents");

  run = Cli(folder, {"convert", kData + "other/gowaypoint_Vercofly2020_COMP_compegps.wpt", target});
  EXPECT_EQ(run.err, "Decoding waypoint file: Unknown waypoint file format\n");
  run = Cli(folder, {"convert", kData + "ozi/ozi.wpt", folder.file("x.dat")});
  EXPECT_EQ(run.exitCode, 2);
  run = Cli(folder, {"convert", kData + "ozi/ozi.wpt", target, "--format", "mps"});
  EXPECT_EQ(run.exitCode, 2);
  // With the json option the error is an object on standard output, so a caller parses one stream
  // for success and failure alike.
  run = Cli(folder, {"--json", "info", folder.file("missing.wpt")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.out.starts_with("{\"error\":\"No such file or directory")) << run.out;
  // A folder in the target's place stays as it is.
  std::filesystem::create_directory(folder.file("dir.wpt"));
  run = Cli(folder, {"convert", kData + "ozi/ozi.wpt", folder.file("dir.wpt")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(std::filesystem::is_directory(folder.file("dir.wpt")));
}
