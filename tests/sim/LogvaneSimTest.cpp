// logvane-sim from outside: the built binary, its first line, the echo
// instrument through a real port, and the end by a signal.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "platform/PosixPort.h"

// POSIX leaves it to the program to declare this; it is passed on so that the child gets the same
// environment.
extern char** environ;

using namespace logvane;
using namespace std::chrono_literals;

namespace {

const std::string kBinary = std::string(LOGVANE_BINARY_DIR) + "/apps/logvane-sim/logvane-sim";

// A child process whose standard output is read through a pipe.
class Child {
 public:
  // If the pipe or the spawn fails, pid_ stays or becomes -1 and started() tells so; a constructor
  // cannot use ASSERT.
  explicit Child(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order. The pipe has to be copied onto standard output
    // before its original descriptor is closed, or there would be nothing left to copy.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kBinary.c_str()));
    // The pointers are borrowed from args and kBinary, which outlive the spawn call; the list must
    // end with a null pointer.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kBinary.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent has closed its own write end, so the child's is the last one and reading meets
    // the end of the output when the child exits.
    out_ = fds[0];
  }
  // A failed ASSERT leaves a test early with the child still running, so it is killed and reaped
  // here. After end() pid_ is -1 and this is skipped.
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  bool started() const { return pid_ > 0; }

  // Reads standard output up to the first line feed (or its end).
  std::string readLine(std::chrono::milliseconds timeout = 10s) {
    std::string line;
    // The deadline is looked at between polls of at most 100 ms. When it passes, the part of the
    // line read so far is returned.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char c;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      // One byte at a time, so that nothing after the line feed is taken from the pipe and lost to
      // the next call.
      if (::read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }
  std::string readAll() {
    std::string all;
    // readLine() gives an empty string at the end of the output, which ends the loop; an empty
    // line would end it too.
    for (std::string line = readLine(); !line.empty(); line = readLine()) all += line + "\n";
    return all;
  }

  // Sends the signal (0: none) and returns the exit status.
  int end(int signal) {
    if (signal) ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // The process has been reaped and its number may be used again, so the destructor must not
    // signal it.
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(LogvaneSim, ServesTheEchoInstrumentOnThePathItPrints) {
  Child sim({"echo"});
  ASSERT_TRUE(sim.started());
  // Waiting for the line also waits until the instrument has a path to open.
  const std::string path = sim.readLine();
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

  platform::PosixPort port;
  ASSERT_EQ(port.open(path), 0) << port.lastError();
  ASSERT_EQ(port.readLineState(), 0);
  ASSERT_EQ(port.applyLineSettings({57600, false}), 0);
  const std::string hello = "$PBRSNP,*21\r\n";
  ASSERT_EQ(port.write({reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size()}, 100ms),
            0);
  std::string got;
  std::array<std::uint8_t, 100> buffer;
  // The echo may arrive in pieces; up to 100 reads of 50 ms allow it about five seconds.
  for (int i = 0; i < 100 && got.size() < hello.size(); ++i) {
    const int n = port.read(buffer, 50ms);
    ASSERT_GE(n, 0);
    got.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, hello);

  const int status = sim.end(SIGTERM);
  // The process must have caught SIGTERM and left by itself; one killed by the signal would not
  // count as exited.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LogvaneSim, ListsItsInstruments) {
  Child sim({"--list"});
  ASSERT_TRUE(sim.started());
  const std::string listing = sim.readAll();
  EXPECT_NE(listing.find("echo "), std::string::npos) << listing;
  const int status = sim.end(0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LogvaneSim, RefusesAnUnknownInstrument) {
  Child sim({"no-such-instrument"});
  ASSERT_TRUE(sim.started());
  EXPECT_EQ(sim.readLine(), "");
  const int status = sim.end(0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
