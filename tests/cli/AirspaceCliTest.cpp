// logvane-cli airspace, run as a program: the airspaces of the shared
// OpenAir files, the reader's refusal, and hostile files measured by the
// memory the process took.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/Sanitizers.h"
#include "../support/TestFolder.h"

namespace {

const std::string kCli = std::string(LOGVANE_BINARY_DIR) + "/apps/logvane-cli/logvane-cli";
const std::string kOpenAir = std::string(LOGVANE_SHARED_DATA) + "/openair/";

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
  long maxRssKb = 0;
};

CliRun RunCli(const std::vector<std::string>& args, const logvane::testing::TestFolder& folder) {
  CliRun run;
  const std::string outPath = folder.file("stdout");
  const std::string errPath = folder.file("stderr");
  std::vector<std::string> strings = {kCli};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(kCli.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) run.code = WEXITSTATUS(status);
  run.maxRssKb = usage.ru_maxrss;
  run.out = logvane::testing::ReadAll(outPath);
  run.err = logvane::testing::ReadAll(errPath);
  return run;
}

TEST(AirspaceCliTest, PrintsTheAirspacesOfAnOpenAirFile) {
  logvane::testing::TestFolder folder;
  const CliRun run = RunCli({"airspace", kOpenAir + "openaip_arc-cw-ccw.txt"}, folder);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("1 CTRs read, 1 kept\nTMA NICE partie 3 (line 2)\n  floor: 2500FT AMSL\n"
                                  "  ceiling: FL195\n  warning distance: 200 m\n  outline: "))
      << run.out;
  EXPECT_NE(run.out.find("    arc through points - centre 43.659722 7.224444 from 43.230833 7.767500 to "
                         "43.649722 8.030556\n"),
            std::string::npos)
      << run.out;

  const CliRun json = RunCli({"--json", "airspace", kOpenAir + "xcsoar_openair.txt"}, folder);
  EXPECT_EQ(json.code, 0) << json.err;
  EXPECT_NE(json.out.find("\"read\":26,"), std::string::npos);
  EXPECT_NE(json.out.find("{\"kind\":\"arc by angles\",\"direction\":\"-\",\"centre\":["), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"outline_points\":37}"), std::string::npos);
}

TEST(AirspaceCliTest, ARefusedFileGivesTheReadersMessageWithItsLineAndExitTwo) {
  logvane::testing::TestFolder folder;
  const CliRun run = RunCli({"airspace", kOpenAir + "xcsoar_openair_2.txt"}, folder);
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err, "Parsing CTR buffer: Bad position format on line 13\n");
  const CliRun json = RunCli({"--json", "airspace", kOpenAir + "aerofiles_broken.txt"}, folder);
  EXPECT_EQ(json.code, 2);
  EXPECT_EQ(json.out, "{\"error\":\"Missing centre for DC record (line 5)\",\"line\":5}\n");
  std::ofstream(folder.file("empty.txt")).close();
  const CliRun empty = RunCli({"airspace", folder.file("empty.txt")}, folder);
  EXPECT_EQ(empty.code, 2);
  EXPECT_EQ(empty.err, "Reading CTR file: File is empty\n");
  const CliRun missing = RunCli({"airspace", folder.file("none.txt")}, folder);
  EXPECT_EQ(missing.code, 2);
  EXPECT_TRUE(missing.err.starts_with("Error opening file: ")) << missing.err;
}

TEST(AirspaceCliTest, ADroppedAirspaceIsNoticedOnStandardError) {
  logvane::testing::TestFolder folder;
  std::ofstream(folder.file("dy.txt")) << "AN One\nDP 1N 1E\nAN Two\nDP 2N 2E\nDY\nAN Three\nDP 3N 3E\n";
  const CliRun run = RunCli({"airspace", folder.file("dy.txt")}, folder);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "CTR error notification: CTR at line 3:  DY record (not implemented)\n");
  EXPECT_TRUE(run.out.starts_with("3 CTRs read, 2 kept\nOne (line 1)\n")) << run.out;
}

TEST(AirspaceCliTest, ConvertWritesOpenAirBackOrTheGpxAirspaceFile) {
  logvane::testing::TestFolder folder;
  const std::string in = kOpenAir + "xcsoar_openair.txt";
  const CliRun openAir = RunCli({"convert", in, folder.file("back.txt")}, folder);
  EXPECT_EQ(openAir.code, 0) << openAir.err;
  EXPECT_EQ(openAir.out, folder.file("back.txt") + ": 26 airspaces\n");
  const CliRun again = RunCli({"--json", "airspace", folder.file("back.txt")}, folder);
  EXPECT_NE(again.out.find("\"read\":26,"), std::string::npos) << again.out.substr(0, 200);
  const CliRun gpx = RunCli({"convert", in, folder.file("ctr.gpx")}, folder);
  EXPECT_EQ(gpx.code, 0) << gpx.err;
  const std::string text = logvane::testing::ReadAll(folder.file("ctr.gpx"));
  std::size_t tracks = 0;
  for (std::size_t at = text.find("<trk>"); at != std::string::npos; at = text.find("<trk>", at + 1)) ++tracks;
  EXPECT_EQ(tracks, 26u);
  const CliRun igc = RunCli({"convert", in, folder.file("x.igc")}, folder);
  EXPECT_EQ(igc.code, 1);
  EXPECT_NE(igc.err.find("holds airspaces"), std::string::npos) << igc.err;
  const CliRun refused = RunCli({"convert", kOpenAir + "xcsoar_openair_2.txt", folder.file("y.txt")}, folder);
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "Parsing CTR buffer: Bad position format on line 13\n");
  const CliRun info = RunCli({"info", in}, folder);
  EXPECT_EQ(info.code, 0);
  EXPECT_TRUE(info.out.starts_with("26 CTRs read, 26 kept\n")) << info.out.substr(0, 100);
}

// A hostile file is read or refused in one pass with memory of a small
// multiple of its size.
TEST(AirspaceCliTest, HostileFilesTakeMemoryOfASmallMultipleOfTheirSize) {
  logvane::testing::TestFolder folder;
  const CliRun baseline = RunCli({"airspace", kOpenAir + "openaip_arc-cw-ccw.txt"}, folder);
  struct Hostile {
    const char* name;
    std::string head;
    std::string line;
    std::size_t repeat;
    int code;
  };
  const Hostile hostile[] = {
      {"points.txt", "AN Many\n", "DP 45:00:00 N 006:00:00 E\nDP 45:00:01 N 006:00:01 E\n", 500'000, 0},
      {"line.txt", "AN Long\nDP 1N 1E\nAL ", "xxxxxxxxxxxxxxxx", (100u << 20) / 16, 0},
      {"binary.txt", "AN Junk\nDP 1N 1E\n", std::string("\x01\xff\x80 \t\x7f\r\x1b", 8), 4u << 20, 2},
  };
  for (const Hostile& file : hostile) {
    const std::string path = folder.file(file.name);
    {
      std::ofstream out(path, std::ios::binary);
      out << file.head;
      for (std::size_t i = 0; i < file.repeat; ++i) out << file.line;
    }
    const double sizeKb = static_cast<double>(file.head.size() + file.line.size() * file.repeat) / 1024.0;
    const CliRun run = RunCli({"airspace", path}, folder);
    EXPECT_EQ(run.code, file.code) << file.name << ": " << run.err.substr(0, 200);
    // The sanitizers' shadow memory would hide the reader's own.
    if (!logvane::testing::kSanitized) {
      EXPECT_LT(static_cast<double>(run.maxRssKb - baseline.maxRssKb), 6.0 * sizeKb)
          << file.name << ": " << run.maxRssKb << " kB for " << sizeKb << " kB";
    }
    std::remove(path.c_str());
  }
}

}  // namespace
