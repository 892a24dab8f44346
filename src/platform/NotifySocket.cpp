#include "platform/NotifySocket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace logvane::platform {

namespace {

using Clock = std::chrono::steady_clock;

void AppendLittleEndian(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFFu));
  }
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Milliseconds left until the deadline, rounded up; 0 when it has passed.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::string EncodeNotifyRecord(std::uint32_t identifier, std::string_view text) {
  std::string record;
  record.reserve(8 + text.size());
  AppendLittleEndian(record, identifier);
  AppendLittleEndian(record, static_cast<std::uint32_t>(text.size()));
  record.append(text);
  return record;
}

NotifySocket::NotifySocket(std::string path)
    : path_(std::move(path)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

NotifySocket::~NotifySocket() {
  if (wake_ >= 0) ::close(wake_);
}

void NotifySocket::cancel() {
  cancelled_ = true;
  if (wake_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
  }
}

bool NotifySocket::wait(int descriptor, int ms) {
  pollfd entries[2] = {{wake_, POLLIN, 0}, {descriptor, POLLOUT, 0}};
  ::poll(entries, 2, ms);
  return !cancelled_;
}

bool NotifySocket::send(std::uint32_t identifier, std::string_view text) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path_.empty() || path_.size() >= sizeof(address.sun_path) ||
      path_.find('\0') != std::string::npos) {
    return false;
  }
  std::memcpy(address.sun_path, path_.data(), path_.size());
  const std::string record = EncodeNotifyRecord(identifier, text);

  std::lock_guard lock(mutex_);
  if (cancelled_) return false;
  const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return false;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kNotifySendTimeoutMs);

  // A listener whose queue of connections is full refuses the connection
  // (EAGAIN) until it accepts one of those waiting.
  while (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;
    const int left = MsLeft(deadline);
    if (left == 0 || !wait(-1, std::min(left, static_cast<int>(kNotifyRetryMs)))) return false;
  }

  std::string_view rest = record;
  while (!rest.empty()) {
    const ssize_t n = ::send(socket.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;
    const int left = MsLeft(deadline);
    if (left == 0 || !wait(socket.get(), left)) return false;
  }
  return true;
}

}  // namespace logvane::platform
