// The built logvane-sim serves the Flytec instrument; the real download
// reads its latest listed track.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "DownloadHarness.h"

extern char** environ;

using namespace flytec_test;

namespace {

// logvane-sim on a pipe: its first line is the terminal's path.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fdopen(fds[0], "r");
    char line[256];
    if (pid_ > 0 && out_ && std::fgets(line, sizeof line, out_)) {
      path_ = line;
      while (!path_.empty() && (path_.back() == '\n' || path_.back() == '\r')) path_.pop_back();
    }
  }
  ~SimProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (out_) std::fclose(out_);
  }
  const std::string& path() const { return path_; }

 private:
  pid_t pid_ = -1;
  std::FILE* out_ = nullptr;
  std::string path_;
};

}  // namespace

TEST(FlytecSimApp, DownloadFromLogvaneSim) {
  SimProcess sim({std::string(LOGVANE_BINARY_DIR) + "/apps/logvane-sim/logvane-sim", "--baud", "0",
                  "flytec"});
  ASSERT_FALSE(sim.path().empty());
  DownloadSetup run;
  run.externalPort = sim.path();
  const Outcome out = Download(run);
  ASSERT_TRUE(out.completed);
  EXPECT_TRUE(out.messages.empty());
  EXPECT_EQ(out.result.result, 1);
  ASSERT_NE(out.log(), nullptr);
  EXPECT_EQ(out.log()->source.instrumentName, "Compeo+");
  EXPECT_TRUE(out.sawStatus("2 tracks in track list found"));
  // The first row is track 0, the later of the two flights.
  ASSERT_EQ(out.log()->count(), 900);
  core::CalendarTime first;
  core::GpsTimeToCalendar(out.log()->points.front().time, first);
  EXPECT_EQ(first.hour, 13);
  EXPECT_EQ(first.minute, 0);
  EXPECT_TRUE(out.log()->rawIgc.text.starts_with("AFLY001\r\nHFDTE140624\r\n"));
}

// The instrument's arguments after its name: model, version and a real
// flight; a COMPETINO at 1.13 hands over its latest track without a list.
TEST(FlytecSimApp, InstrumentArgumentsChooseModelAndStoredFlight) {
  const std::string igc = std::string(LOGVANE_SHARED_DATA) + "/igc/goigc_0237_brauniger-iq-basic.igc";
  SimProcess sim({std::string(LOGVANE_BINARY_DIR) + "/apps/logvane-sim/logvane-sim", "--baud", "0",
                  "flytec", "--model", "COMPETINO", "--version", "1.13", "--serial", "4711", igc});
  ASSERT_FALSE(sim.path().empty());
  DownloadSetup run;
  run.externalPort = sim.path();
  const Outcome out = Download(run);
  ASSERT_TRUE(out.completed);
  ASSERT_NE(out.log(), nullptr);
  EXPECT_EQ(out.log()->source.instrumentName, "Competino");
  EXPECT_FALSE(out.sawStatus("1 tracks in track list found"));
  EXPECT_EQ(out.log()->rawIgc.text, ReadShared("goigc_0237_brauniger-iq-basic.igc"));
}
