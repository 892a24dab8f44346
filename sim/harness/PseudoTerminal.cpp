#include "sim/harness/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace logvane::sim {

PseudoTerminal::~PseudoTerminal() { close(); }

int PseudoTerminal::open() {
  close();
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    error_ = errno;
    return -1;
  }
  char name[128];
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
      ::ptsname_r(master_, name, sizeof name) != 0) {
    error_ = errno;
    close();
    return -1;
  }
  path_ = name;
  terminal_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (terminal_ < 0) {
    error_ = errno;
    close();
    return -1;
  }
  // Raw from the start: no echo of what the device sends before the program
  // has configured the port.
  termios t{};
  if (::tcgetattr(terminal_, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(terminal_, TCSANOW, &t);
  }
  const int flags = ::fcntl(master_, F_GETFL);
  ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  error_ = 0;
  return 0;
}

void PseudoTerminal::closeMaster() {
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
}

bool PseudoTerminal::writeMaster(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (master_ < 0) return false;
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p{master_, POLLOUT, 0};
    if (::poll(&p, 1, 1000) <= 0) return false;
  }
  return true;
}

std::string PseudoTerminal::readMaster(std::chrono::milliseconds quiet, std::size_t max) {
  std::string got;
  char buffer[512];
  while (master_ >= 0 && got.size() < max) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0 || !(p.revents & POLLIN)) break;
    const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, max - got.size()));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

void PseudoTerminal::close() {
  closeMaster();
  if (terminal_ >= 0) {
    ::close(terminal_);
    terminal_ = -1;
  }
  path_.clear();
}

}  // namespace logvane::sim
