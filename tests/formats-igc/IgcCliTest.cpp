#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "IgcTestSupport.h"
#include "formats/igc/IgcWriter.h"

using namespace logvane;
using namespace logvane::formats::igc;

namespace {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a built program with the arguments and collects what it printed.
RunResult RunProgram(const igctest::TempDir& dir, const std::string& program, const std::vector<std::string>& args) {
  std::string command = Quote(program);
  for (const std::string& arg : args) command += " " + Quote(arg);
  const std::string out = dir.file("stdout.txt");
  const std::string err = dir.file("stderr.txt");
  command += " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
  RunResult run;
  const int status = std::system(command.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = igctest::ReadFile(out);
  run.err = igctest::ReadFile(err);
  return run;
}

const std::string kCli = std::string(LOGVANE_BINARY_DIR) + "/apps/logvane-cli/logvane-cli";
const std::string kData = std::string(LOGVANE_SHARED_DATA) + "/igc/";

std::string OurFile(std::int32_t logClass) {
  const std::vector<core::TrackPoint> points =
      igctest::InstrumentLikeLog(600, igctest::Utc(2009, 7, 4, 10), 45.8, 6.2);
  IgcFileInputs in;
  in.points = points;
  in.logClass = logClass;
  in.pilot = "Jane Doe";
  in.frSerial = "000";
  in.downloadTime = igctest::Calendar(2009, 7, 4, 18);
  in.wantG = true;
  IgcFileText out;
  EXPECT_GT(EncodeIgcFile(in, DefaultIgcKeyMaterial(), out), 0);
  return out.text;
}

}  // namespace

TEST(IgcCli, Verify) {
  ASSERT_TRUE(std::filesystem::exists(kCli)) << kCli;
  igctest::TempDir dir;
  const std::string ours = OurFile(8);
  igctest::WriteFile(dir.path() / "ours.igc", ours);
  std::string changed = ours;
  changed[ours.find("\r\nB") + 12] ^= 1;
  igctest::WriteFile(dir.path() / "changed.igc", changed);
  igctest::WriteFile(dir.path() / "plain.igc", OurFile(0));

  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"verify", dir.file("ours.igc")}, 0, "Security check PASSED\n", ""},
      {{"verify", dir.file("changed.igc")}, 1, "Security check FAILED\n", ""},
      {{"verify", dir.file("plain.igc")}, 1, "No security record\n", ""},
      {{"verify", kData + "vali3_brauniger-compeo_fail-sample_TAMPERED.igc"}, 1, "Security check FAILED\n", ""},
      {{"verify", dir.file("missing.igc")}, 2, "", "Error opening file: No such file or directory\n"},
      {{"verify", dir.path().string()}, 2, "", "Error opening file: Is a directory\n"},
      {{"verify"}, 2, "", "usage: logvane-cli verify FILE.igc|FILE.kml\n"},
      {{"--json", "verify", dir.file("ours.igc")},
       0,
       "{\"file\":\"" + dir.file("ours.igc") + "\",\"result\":\"passed\",\"message\":\"Security check PASSED\"}\n",
       ""},
      {{"--json", "verify", dir.file("plain.igc")},
       1,
       "{\"file\":\"" + dir.file("plain.igc") + "\",\"result\":\"no security record\",\"message\":\"No security record\"}\n",
       ""},
      {{"--json", "verify", dir.file("missing.igc")},
       2,
       "{\"error\":\"No such file or directory\"}\n",
       "Error opening file: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunProgram(dir, kCli, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back();
    EXPECT_EQ(run.out, c.out) << c.args.back();
    EXPECT_EQ(run.err, c.err) << c.args.back();
  }
}

TEST(IgcCli, Info) {
  ASSERT_TRUE(std::filesystem::exists(kCli)) << kCli;
  igctest::TempDir dir;
  igctest::WriteFile(dir.path() / "ours.igc", OurFile(8));
  // A day its month does not have, and minutes of 60.000.
  igctest::WriteFile(dir.path() / "feb31.igc", "AXLV000\r\nHFDTE310208\r\nB1011124554321N00612345EA0149801523\r\n");
  igctest::WriteFile(dir.path() / "minutes60.igc", "AXLV000\r\nHFDTE290208\r\nB1011124560000N00612345EA0149801523\r\n");
  const std::string midnight = kData + "igcparser_xcsoar_crosses-midnight.igc";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"info", midnight},
       0,
       "fixes: 6752\nfirst: 2016-11-08 22:43:17 UTC\nlast: 2016-11-09 04:43:01 UTC\nduration: 5:59:44\n",
       ""},
      {{"info", dir.file("ours.igc")},
       0,
       "fixes: 600\nfirst: 2009-07-04 10:00:00 UTC\nlast: 2009-07-04 10:09:59 UTC\nduration: 0:09:59\n",
       ""},
      {{"--json", "info", midnight},
       0,
       "{\"file\":\"" + midnight +
           "\",\"manufacturer\":\"XCS\",\"fr_serial\":\"AAA\",\"fixes\":6752,"
           "\"first\":\"2016-11-08T22:43:17Z\",\"last\":\"2016-11-09T04:43:01Z\",\"duration_s\":21584,"
           "\"statistics\":{\"start\":\"2016-11-08T22:43:17Z\",\"finish\":\"2016-11-09T04:43:01Z\",",
       ""},
      {{"info", kData + "goigc_flarm_PING_15-flights-concatenated.IGC"},
       1,
       "",
       "Reading IGC log file: Multiple A-records\n"},
      {{"--json", "info", kData + "xcsoar_grecord64a.igc"},
       1,
       "{\"error\":\"No positions found\"}\n",
       "Reading IGC log file: No positions found\n"},
      {{"info", dir.file("feb31.igc")}, 1, "", "Reading IGC log file: Date error 1 on line 2\n"},
      {{"info", dir.file("minutes60.igc")}, 1, "", "Reading IGC log file: Pos. error 10 on line 3\n"},
      {{"info", dir.file("missing.igc")}, 2, "", "Error opening file: No such file or directory\n"},
      {{"info", "a", "b"}, 2, "", "usage: logvane-cli info FILE.igc|FILE.kml|FILE.gpx|FILE.wpt|FILE.cup\n"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunProgram(dir, kCli, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back();
    // The flight statistics follow what is expected here.
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << c.args.back();
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "") << c.args.back();
    }
    EXPECT_EQ(run.err, c.err) << c.args.back();
  }
}
