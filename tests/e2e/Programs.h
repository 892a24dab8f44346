#pragma once
// The built programs as the end-to-end tests run them: logvane-sim serving
// a virtual instrument until it is stopped, and logvane run to its end with
// its standard error and exit code.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace logvane::testing {

inline const std::string kBinaryDir = LOGVANE_BINARY_DIR;
inline const std::string kLogvane = kBinaryDir + "/apps/logvane/logvane";
inline const std::string kLogvaneSim = kBinaryDir + "/apps/logvane-sim/logvane-sim";
inline const std::string kLogvaneCli = kBinaryDir + "/apps/logvane-cli/logvane-cli";

// The environment of the tests' runs: this process's, without a display,
// with the given variables set.
inline std::vector<std::string> Environment(const std::vector<std::string>& set) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = name == "DISPLAY" || name == "WAYLAND_DISPLAY";
    for (const std::string& s : set) replaced = replaced || s.substr(0, s.find('=')) == name;
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), set.begin(), set.end());
  return out;
}

class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { stop(); }

  // Starts program with its arguments; standard output and error go to
  // pipes. False when it could not be started.
  bool start(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    if (::pipe2(err, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (spawned != 0) pid_ = -1;
    return spawned == 0;
  }

  // The first line of standard output (without its newline), waiting at
  // most the limit.
  std::string firstLine(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      pollfd entry{out_, POLLIN, 0};
      if (::poll(&entry, 1, 50) <= 0) continue;
      char c;
      if (::read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  // Waits for the end (killing it after the limit); standard output and
  // error are collected meanwhile. The exit code, or -1.
  int wait(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    bool outOpen = true;
    bool errOpen = true;
    while ((outOpen || errOpen) && std::chrono::steady_clock::now() < end) {
      pollfd entries[2] = {{outOpen ? out_ : -1, POLLIN, 0}, {errOpen ? err_ : -1, POLLIN, 0}};
      if (::poll(entries, 2, 50) <= 0) continue;
      char buffer[4096];
      if (outOpen && (entries[0].revents & (POLLIN | POLLHUP)) != 0) {
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) outOpen = false;
        else output_.append(buffer, static_cast<std::size_t>(n));
      }
      if (errOpen && (entries[1].revents & (POLLIN | POLLHUP)) != 0) {
        const ssize_t n = ::read(err_, buffer, sizeof buffer);
        if (n <= 0) errOpen = false;
        else errors_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (pid_ < 0) return -1;
    if (outOpen || errOpen) ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Asks a process that serves until killed to end, and reaps it.
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
    out_ = err_ = -1;
  }

  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string output_;
  std::string errors_;
};

}  // namespace logvane::testing
