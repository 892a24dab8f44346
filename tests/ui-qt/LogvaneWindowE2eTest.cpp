// The built logvane on a virtual X server: without arguments its main
// window opens; SIGTERM ends it through the exit processing, which saves
// the settings. Windowed batch runs against the built logvane-sim end on a
// signal as failed, never from inside a message box.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/shell-batch/NotifyListener.h"

extern char** environ;

using logvane::testing::NotifyListener;
using logvane::testing::NotifyRecord;

namespace {

const std::string kProgram = std::string(LOGVANE_BINARY_DIR) + "/apps/logvane/logvane";
const std::string kSim = std::string(LOGVANE_BINARY_DIR) + "/apps/logvane-sim/logvane-sim";
const std::string kCompeoFlight = std::string(LOGVANE_SHARED_DATA) + "/igc/goigc_brauniger-compeo+_2008-09-05.igc";
constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXwininfo = "/usr/bin/xwininfo";

// The environment with some variables replaced or removed (empty value).
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : set) replaced |= entry.rfind(name + "=", 0) == 0;
    if (!replaced) out.push_back(entry);
  }
  for (const auto& [name, value] : set) {
    if (!value.empty()) out.push_back(name + "=" + value);
  }
  return out;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            int outFd = -1, int errFd = -1, int keepFd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, keepFd);
  std::vector<std::string> args = arguments;
  std::vector<std::string> env = environment;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// /dev/null for a child's output, closed in the parent after the spawn.
class DevNull {
 public:
  DevNull() : fd_(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
  ~DevNull() {
    if (fd_ >= 0) ::close(fd_);
  }
  DevNull(const DevNull&) = delete;
  DevNull& operator=(const DevNull&) = delete;
  operator int() const { return fd_; }

 private:
  int fd_;
};

int Wait(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A virtual X server on a display it picks itself.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    pid_ = Spawn({kXvfb, "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                 Environment({}), -1, DevNull(), fds[1]);
    ::close(fds[1]);
    std::string number;
    char c;
    // Xvfb writes the number when it is ready to take connections.
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      Wait(pid_);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Runs the program to its end, or kills it after the limit: its standard
// error and exit code (-1 when it had to be killed).
std::pair<int, std::string> RunToEnd(const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& environment,
                                     std::chrono::milliseconds limit) {
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) return {-1, ""};
  const DevNull null;
  const pid_t pid = Spawn(arguments, environment, null, err[1]);
  ::close(err[1]);
  std::string text;
  const auto end = std::chrono::steady_clock::now() + limit;
  bool open = pid > 0;
  while (open && std::chrono::steady_clock::now() < end) {
    pollfd entry{err[0], POLLIN, 0};
    if (::poll(&entry, 1, 50) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(err[0], buffer, sizeof buffer);
    if (n <= 0) open = false;
    else text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(err[0]);
  if (pid <= 0) return {-1, text};
  if (open) ::kill(pid, SIGKILL);
  const int code = Wait(pid);
  return {open ? -1 : code, text};
}

// logvane-sim serving the Flytec instrument (a model without a track list,
// the Compeo+ flight stored) until the test ends; path() is its terminal.
class Instrument {
 public:
  explicit Instrument(const std::vector<std::string>& options) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> arguments = {kSim};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"flytec", "--model", "COMPEO", "--version", "1.00", kCompeoFlight});
    pid_ = Spawn(arguments, Environment({}), out[1], DevNull());
    ::close(out[1]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char c;
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
      pollfd entry{out[0], POLLIN, 0};
      if (::poll(&entry, 1, 50) <= 0) continue;
      if (::read(out[0], &c, 1) != 1 || c == '\n') break;
      path_ += c;
    }
    ::close(out[0]);
  }
  ~Instrument() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      Wait(pid_);
    }
  }
  Instrument(const Instrument&) = delete;
  Instrument& operator=(const Instrument&) = delete;
  const std::string& path() const { return path_; }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

// The exit code of a process that should end within the limit; -1 when it
// had to be killed.
int WaitAtMost(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  Wait(pid);
  return -1;
}

bool WindowShown(const std::string& display, const std::string& title) {
  const DevNull null;
  const pid_t pid = Spawn({kXwininfo, "-display", display, "-name", title}, Environment({}), null,
                          null);
  return pid > 0 && Wait(pid) == 0;
}

// Looks for the window every 50 ms, at most attempts times.
bool WaitForWindow(const std::string& display, const std::string& title, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (WindowShown(display, title)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class LogvaneWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kXvfb, X_OK) != 0 || ::access(kXwininfo, X_OK) != 0) {
      GTEST_SKIP() << "needs Xvfb and xwininfo";
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "logvane-x-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    ASSERT_FALSE(display.name().empty());
    // In a sanitizer build: what the system's D-Bus library keeps at exit
    // is no leak of ours.
    std::ofstream(folder + "/lsan.supp") << "leak:libdbus-1.so\n";
  }
  void TearDown() override {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  std::vector<std::string> environment() const {
    return Environment({{"DISPLAY", display.name()},
                        {"QT_QPA_PLATFORM", ""},
                        {"WAYLAND_DISPLAY", ""},
                        {"XDG_CONFIG_HOME", folder + "/config"},
                        {"XDG_CONFIG_DIRS", folder + "/etc"},
                        {"XDG_RUNTIME_DIR", folder},
                        {"LSAN_OPTIONS", "suppressions=" + folder + "/lsan.supp:print_suppressions=0"}});
  }

  // The port of the next run, in its settings file.
  void setPort(const std::string& port) const {
    std::filesystem::create_directories(folder + "/config/logvane");
    std::ofstream(folder + "/config/logvane/settings.ini") << "PortName=" << port << "\n";
  }

  VirtualDisplay display;
  std::string folder;
};

}  // namespace

TEST_F(LogvaneWindow, OpensTheMainWindowAndSavesTheSettingsAtTheEnd) {
  const pid_t pid = Spawn({kProgram}, environment(), -1, DevNull());
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(WaitForWindow(display.name(), "Logvane 4.43, /dev/ttyUSB0", 400));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid), 0);
  // A first run writes the whole settings table.
  std::ifstream in(folder + "/config/logvane/settings.ini");
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) ++rows;
  EXPECT_EQ(rows, 44);
}

// A settings file kept elsewhere (a link into a folder of dotfiles, its
// file not made yet): the exit processing writes the file the link names,
// readable by the user only, and the link stays a link.
TEST_F(LogvaneWindow, SettingsBehindALinkAreWrittenThroughIt) {
  std::filesystem::create_directories(folder + "/config/logvane");
  std::filesystem::create_directories(folder + "/dotfiles");
  std::filesystem::create_symlink("../../dotfiles/logvane.ini", folder + "/config/logvane/settings.ini");
  const pid_t pid = Spawn({kProgram}, environment(), -1, DevNull());
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(WaitForWindow(display.name(), "Logvane 4.43, /dev/ttyUSB0", 400));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(folder + "/config/logvane/settings.ini"));
  std::ifstream in(folder + "/dotfiles/logvane.ini");
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) ++rows;
  EXPECT_EQ(rows, 44);
  EXPECT_EQ(std::filesystem::status(folder + "/dotfiles/logvane.ini").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + "/config/logvane"),
                          std::filesystem::directory_iterator()),
            1);
}

// On a display, a line with /WIN=0 still never waits for a click: the
// errors of the line go to standard error and the program ends with 2.
TEST_F(LogvaneWindow, HiddenLineErrorsGoToStandardError) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"/WIN=0", "/FOO=1"}, "Unrecognized command"},
      {{"/GPS=NOKIA", "/KML_LOG=a.kml", "/WIN=0"}, "Bad GPS type"},
      {{"/WIN=0", "/EXIT"}, "Bad command/value combination"},
  };
  for (const auto& [arguments, message] : cases) {
    std::vector<std::string> line = {kProgram};
    line.insert(line.end(), arguments.begin(), arguments.end());
    const auto [code, err] = RunToEnd(line, environment(), std::chrono::seconds(20));
    EXPECT_EQ(code, 2) << message;
    EXPECT_EQ(err, "Parsing command line: " + message + "\n");
  }
}

// A windowed batch job with EXIT that a signal ends in the middle of its
// download: the run exits 1, nothing is saved, and the waiting program hears
// the failed completion.
TEST_F(LogvaneWindow, SignalInTheMiddleOfABatchDownloadFailsTheRun) {
  const Instrument instrument({});  // paced as the instrument's own line
  ASSERT_FALSE(instrument.path().empty());
  setPort(instrument.path());
  NotifyListener listener;
  ASSERT_TRUE(listener.ok());
  std::filesystem::create_directories(folder + "/out");
  const pid_t pid = Spawn({kProgram, "/GPS=IQCOMPEO", "/IGC_LOG=" + folder + "/out/", "/EXIT",
                           "/NOTIFY=" + listener.path()},
                          environment(), DevNull(), DevNull());
  ASSERT_GT(pid, 0);
  bool downloading = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!downloading && std::chrono::steady_clock::now() < end) {
    for (const NotifyRecord& record : listener.waitFor(listener.records().size() + 1, std::chrono::milliseconds(200))) {
      downloading |= record.text.rfind("Progress ", 0) == 0;
    }
  }
  EXPECT_TRUE(downloading);
  ::kill(pid, SIGTERM);
  EXPECT_EQ(WaitAtMost(pid, std::chrono::seconds(30)), 1);
  listener.settle();
  const std::vector<NotifyRecord> records = listener.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().text, "Transfer started");
  EXPECT_EQ(records.back().text, "Transfer completed (error)");
  EXPECT_TRUE(std::filesystem::is_empty(folder + "/out"));
}

// A signal while a batch job's message box is up ("No free flight number
// available": the file named by IGC_LOG is taken) only asks the program to
// end: the box is closed as if cancelled, the job goes on from it to its
// end, and then the exit processing runs. The job failed: exit code 1.
TEST_F(LogvaneWindow, SignalWhileABatchMessageBoxIsUpEndsTheRunAfterIt) {
  const Instrument instrument({"--baud", "0"});
  ASSERT_FALSE(instrument.path().empty());
  setPort(instrument.path());
  std::ofstream(folder + "/taken.igc") << "old";
  const pid_t pid = Spawn({kProgram, "/GPS=IQCOMPEO", "/IGC_LOG=" + folder + "/taken.igc", "/EXIT"},
                          environment(), DevNull(), DevNull());
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(WaitForWindow(display.name(), "Save IGC log", 1200));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(WaitAtMost(pid, std::chrono::seconds(30)), 1);
  std::ifstream in(folder + "/taken.igc");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}
