// The built logvane-sim serves the virtual Garmin receiver with the options
// of its command line: the waypoints and track of a real GPX file and a
// real IGC flight, an older product without a protocol array, uploads kept
// for the rest of the run; bad options are refused.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GarminHarness.h"
#include "tests/support/TestFolder.h"

extern char** environ;

using namespace garmin_test;

namespace {

const std::string kSim = std::string(LOGVANE_BINARY_DIR) + "/apps/logvane-sim/logvane-sim";
const std::string kGpx = std::string(LOGVANE_SHARED_DATA) + "/gpx/expertgps.gpx";
const std::string kIgc = std::string(LOGVANE_SHARED_DATA) + "/igc/goigc_0237_brauniger-iq-basic.igc";

// logvane-sim on pipes: the first line of its output is the terminal's
// path; its exit code and error text once it ended.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    args.insert(args.begin(), kSim);
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = fdopen(out[0], "r");
    err_ = fdopen(err[0], "r");
    char line[256];
    if (pid_ > 0 && out_ && std::fgets(line, sizeof line, out_)) {
      path_ = line;
      while (!path_.empty() && (path_.back() == '\n' || path_.back() == '\r')) path_.pop_back();
    }
  }
  ~SimProcess() { stop(); }
  // Ends the program (when it still runs); its exit code.
  int stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (err_) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, err_)) errors_ += buffer;
      std::fclose(err_);
      err_ = nullptr;
    }
    if (out_) {
      std::fclose(out_);
      out_ = nullptr;
    }
    return code_;
  }
  const std::string& path() const { return path_; }
  const std::string& errors() const { return errors_; }

 private:
  pid_t pid_ = -1;
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
  std::string path_;
  std::string errors_;
  int code_ = -1;
};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(GarminSimApp, ServesFilesAndKeepsUploads) {
  struct Case {
    std::vector<std::string> options;
    const char* instrumentText;
  };
  const Case cases[] = {
      {{}, "Virtual Garmin 439 Software Version 3.70"},
      {{"--product", "96", "--version", "250", "--no-protocol-array", "--waypoint-type", "D103", "--track-type",
        "D300"},
       "Virtual Garmin 96 Software Version 2.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instrumentText);
    std::vector<std::string> args = {"--baud", "0", "garmin"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(kGpx);
    args.push_back(kIgc);
    SimProcess sim(args);
    ASSERT_EQ(sim.path().rfind("/dev/", 0), 0u) << sim.path();

    Exchange s;
    s.externalPort = sim.path();
    s.idleFactor = 100;
    s.access = access::AccessType::DownloadWaypoints;
    const Outcome waypoints = RunExchange(s);
    ASSERT_EQ(waypoints.result.result, 0) << waypoints.messageText();
    ASSERT_NE(waypoints.waypoints(), nullptr);
    const auto& items = waypoints.waypoints()->items;
    ASSERT_EQ(items.size(), 86u);
    EXPECT_EQ(items.front().id, "5066");
    EXPECT_NEAR(items.front().latitude * 180.0 / 2147483648.0, 42.438878, 1e-6);
    EXPECT_NEAR(items.front().longitude * 180.0 / 2147483648.0, -71.119277, 1e-6);
    ASSERT_FALSE(waypoints.instrumentTexts.empty());
    EXPECT_EQ(waypoints.instrumentTexts.front(), c.instrumentText);

    s.access = access::AccessType::DownloadTrackLog;
    const Outcome track = RunExchange(s);
    ASSERT_EQ(track.result.result, 0) << track.messageText();
    // The GPX file's track, then the flight's B records.
    EXPECT_EQ(track.log()->points.size(), 64u + Count(logvane::testing::ReadAll(kIgc), "\nB"));

    // An upload stays in the receiver for the rest of the run.
    Exchange up = s;
    up.access = access::AccessType::UploadWaypoints;
    core::Waypoint w;
    w.id = "NEW1";
    w.comment = "UPLOADED";
    w.latitude = Semis(47.0);
    up.upload = {w};
    ASSERT_EQ(RunExchange(up).result.result, 0);
    s.access = access::AccessType::DownloadWaypoints;
    const Outcome again = RunExchange(s);
    ASSERT_EQ(again.result.result, 0);
    ASSERT_EQ(again.waypoints()->count(), 87);
    EXPECT_EQ(again.waypoints()->items.back().id, "NEW1");
    EXPECT_EQ(again.waypoints()->items.back().comment, "UPLOADED");
  }
}

TEST(GarminSimApp, BadOptionsAreRefused) {
  const std::vector<std::string> bad[] = {
      {"garmin", "--waypoint-type", "D105"}, {"garmin", "--track-type", "D310"},
      {"garmin", "--product"},               {"garmin", "--version", "70000"},
      {"garmin", "--colour"},                {"garmin", "/nonexistent/file.gpx"},
  };
  for (const auto& args : bad) {
    SimProcess sim(args);
    EXPECT_TRUE(sim.path().empty()) << args[1];
    EXPECT_EQ(sim.stop(), 2) << args[1];
    EXPECT_EQ(sim.errors().rfind("logvane-sim: garmin: ", 0), 0u) << sim.errors();
  }
}

}  // namespace
