#pragma once
// A pseudo-terminal pair: the program opens the terminal (path()) as its
// serial port, a virtual instrument speaks on the master side. The pair
// keeps a descriptor of the terminal open itself, so that the terminal
// stays usable while the program closes and reopens its port.

#include <chrono>
#include <string>
#include <string_view>

namespace logvane::sim {

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // 0, or -1 with error() holding the errno value.
  int open();
  const std::string& path() const { return path_; }
  int masterFd() const { return master_; }
  // The terminal's own descriptor (kept open; tests read its settings).
  int terminalFd() const { return terminal_; }
  // The device side hangs up: the program's reads fail from now on.
  void closeMaster();

  // Device side by hand, for tests without an instrument thread: sends the
  // bytes (false when the line would not take them), and collects what
  // arrives until quiet passes without a byte (or max bytes came).
  bool writeMaster(std::string_view bytes);
  std::string readMaster(std::chrono::milliseconds quiet, std::size_t max = 1 << 20);
  void close();
  int error() const { return error_; }

 private:
  int master_ = -1;
  int terminal_ = -1;
  int error_ = 0;
  std::string path_;
};

}  // namespace logvane::sim
