#include "platform/PosixPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace logvane::platform {
namespace {

using Steady = std::chrono::steady_clock;

int RemainingMs(Steady::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(left.count());
}

// Errors of a modem-control request that only say the device has no modem
// lines (a pseudo-terminal), not that the port is unusable.
bool NoModemLines(int error) { return error == ENOTTY || error == EINVAL || error == ENOSYS; }

}  // namespace

bool BaudToSpeed(std::uint32_t baud, speed_t& speed) {
  struct Entry {
    std::uint32_t baud;
    speed_t speed;
  };
  static constexpr Entry kSpeeds[] = {
      {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},     {2400, B2400},
      {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  for (const Entry& e : kSpeeds) {
    if (e.baud == baud) {
      speed = e.speed;
      return true;
    }
  }
  return false;
}

PosixPort::~PosixPort() { close(); }

int PosixPort::fail(int error) {
  error_ = error;
  return -1;
}

int PosixPort::probe(const std::string& path) const {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (!S_ISCHR(status.st_mode)) return ENOTTY;
  if (::access(path.c_str(), R_OK | W_OK) != 0) return errno;
  return 0;
}

int PosixPort::open(const std::string& path) {
  close();
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  // Other openers are refused by the terminal itself; a program running as
  // root passes TIOCEXCL, so the exclusive flag of another opener refuses
  // it here, and an advisory lock covers a holder that set no flag. A
  // refused open leaves the holder's flag as it was.
  int exclusive = 0;
  if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
    ::close(fd);
    return fail(EBUSY);
  }
  bool setExclusive = false;
  if (::ioctl(fd, TIOCEXCL) == 0) {
    setExclusive = true;
  } else if (errno != ENOTTY && errno != EINVAL) {
    const int error = errno;
    ::close(fd);
    return fail(error);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = (errno == EWOULDBLOCK) ? EBUSY : errno;
    if (setExclusive) ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return fail(error);
  }
  fd_ = fd;
  ownsExclusive_ = setExclusive;
  error_ = 0;
  haveState_ = false;
  baud_ = 0;
  return 0;
}

int PosixPort::readLineState() {
  if (fd_ < 0) return fail(EBADF);
  if (::tcgetattr(fd_, &state_) != 0) return fail(errno);
  haveState_ = true;
  return 0;
}

int PosixPort::applyLineSettings(const LineSettings& settings) {
  if (fd_ < 0) return fail(EBADF);
  if (!haveState_ && readLineState() != 0) return -1;
  speed_t speed;
  if (!BaudToSpeed(settings.baud, speed)) return fail(EINVAL);

  termios t = state_;
  // Binary: no input translation, no parity check, no stripping; software
  // flow control only when asked.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | INPCK | IMAXBEL);
  if (settings.xonXoff) t.c_iflag |= IXON | IXOFF;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
  // 8 data bits, no parity, one stop bit; no CTS/RTS flow control; modem
  // status lines (DSR, DCD) ignored.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return fail(errno);
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return fail(errno);
  state_ = t;
  baud_ = settings.baud;
  if (restartFlow() != 0) return -1;

  int lines = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(fd_, TIOCMBIS, &lines) != 0 && !NoModemLines(errno)) return fail(errno);
  return 0;
}

int PosixPort::purge() {
  if (fd_ < 0) return fail(EBADF);
  if (::tcflush(fd_, TCIOFLUSH) != 0) return fail(errno);
  return restartFlow();
}

int PosixPort::restartFlow() {
  // A stray XOFF from the line stops the terminal's output until an XON
  // comes, and the stop outlives this descriptor: resume it. Input held
  // back by our own XOFF needs nothing here: the terminal sends its XON by
  // itself once a read finds the (purged) input below its threshold, and a
  // TCION would put one more XON on the line at every purge. TCOON alone
  // only lifts a stop made by TCOOFF, so the output is stopped that way
  // first: the start then lifts the XOFF's stop too.
  if (::tcflow(fd_, TCOOFF) != 0 || ::tcflow(fd_, TCOON) != 0) {
    if (!NoModemLines(errno)) return fail(errno);
  }
  return 0;
}

int PosixPort::write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) {
  if (fd_ < 0) return fail(EBADF);
  if (bytes.empty()) return 0;
  const auto deadline = Steady::now() + timeout;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return fail(errno);
    const int left = RemainingMs(deadline);
    if (left == 0) return fail(ETIMEDOUT);
    pollfd p{fd_, POLLOUT, 0};
    const int rc = ::poll(&p, 1, left);
    if (rc < 0 && errno != EINTR) return fail(errno);
    if (rc > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
      return fail(EIO);
    }
  }
  return 0;
}

int PosixPort::read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
  if (fd_ < 0) return fail(EBADF);
  if (buffer.empty()) return 0;
  const auto deadline = Steady::now() + timeout;
  for (;;) {
    // Blocks until bytes or the deadline arrive.
    pollfd p{fd_, POLLIN, 0};
    const int rc = ::poll(&p, 1, RemainingMs(deadline));
    if (rc < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (rc == 0) return 0;
    if (p.revents & POLLIN) {
      if (!(p.revents & POLLHUP)) gather(buffer.size(), deadline);
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n > 0) return static_cast<int>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return fail(errno);
      if (n == 0 && (p.revents & POLLHUP)) return fail(EIO);
      if (RemainingMs(deadline) == 0) return 0;
      continue;
    }
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return fail(EIO);
  }
}

void PosixPort::gather(std::size_t room, Steady::time_point deadline) {
  // A line brings its bytes one at a time; a read per byte would cost a
  // core's worth of wake-ups for a fast download. Once bytes are there, the
  // read looks again after a slice of a few byte times: nothing more means
  // the reply is over; more means the line streams, and the next wait is as
  // long as the rest of the buffer takes at the line's speed. The deadline
  // bounds it all, and then everything is taken in one call.
  const auto byteTime = std::chrono::microseconds(baud_ > 0 ? 10'000'000 / baud_ : 1000);
  Steady::duration wait =
      std::max<std::chrono::microseconds>(std::chrono::milliseconds(5), 3 * byteTime);
  int waiting = 0;
  if (::ioctl(fd_, FIONREAD, &waiting) != 0) return;  // no count: read what is there
  while (waiting >= 0 && static_cast<std::size_t>(waiting) < room) {
    const auto now = Steady::now();
    if (now >= deadline) break;
    const auto missing = byteTime * static_cast<std::int64_t>(room - static_cast<std::size_t>(waiting));
    std::this_thread::sleep_for(std::min<Steady::duration>({wait, missing, deadline - now}));
    int arrived = 0;
    if (::ioctl(fd_, FIONREAD, &arrived) != 0 || arrived <= waiting) break;  // quiet now
    waiting = arrived;
    wait = Steady::duration::max();  // streaming: wait for the rest of the buffer
  }
}

void PosixPort::clearError() {
  // A POSIX terminal latches no error state that would block the next call;
  // the reason of the last failure stays readable.
}

void PosixPort::close() {
  if (fd_ < 0) return;
  // The exclusive flag belongs to the terminal, not to this descriptor: it
  // would outlive the close while someone else (a pseudo-terminal's owner)
  // keeps the terminal open.
  if (ownsExclusive_) ::ioctl(fd_, TIOCNXCL);
  ownsExclusive_ = false;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  haveState_ = false;
}

}  // namespace logvane::platform
