#pragma once
// A serial port (or a pseudo-terminal) through POSIX termios: opened
// without becoming the controlling terminal, exclusive (TIOCEXCL against
// other openers, flock against other programs that run as root), raw 8N1,
// poll() for timed reads and writes.

#include <termios.h>

#include <string>

#include "platform/SerialDevice.h"

namespace logvane::platform {

class PosixPort final : public SerialDevice {
 public:
  PosixPort() = default;
  ~PosixPort() override;
  PosixPort(const PosixPort&) = delete;
  PosixPort& operator=(const PosixPort&) = delete;

  int open(const std::string& path) override;
  int probe(const std::string& path) const override;
  bool isOpen() const override { return fd_ >= 0; }
  int readLineState() override;
  int applyLineSettings(const LineSettings& settings) override;
  int purge() override;
  int write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) override;
  int read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;
  void clearError() override;
  void close() override;
  int lastError() const override { return error_; }

  int fd() const { return fd_; }

 private:
  int fail(int error);
  // Resumes output stopped by an XOFF from the line.
  int restartFlow();
  // The wait for more bytes once the first ones are there (see read()).
  void gather(std::size_t room, std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  bool ownsExclusive_ = false;  // this port set the terminal's exclusive flag
  std::uint32_t baud_ = 0;      // the speed last applied, 0 = none yet
  int error_ = 0;
  bool haveState_ = false;
  termios state_{};
};

// The termios speed constant of a baud rate; false when there is none.
bool BaudToSpeed(std::uint32_t baud, speed_t& speed);

}  // namespace logvane::platform
