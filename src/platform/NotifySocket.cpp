#include "platform/NotifySocket.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace logvane::platform {

namespace {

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

}  // namespace

std::string EncodeNotifyRecord(std::uint32_t identifier, std::string_view text) {
  std::string record;
  record.reserve(8 + text.size());
  AppendLittleEndian(record, identifier);
  AppendLittleEndian(record, static_cast<std::uint32_t>(text.size()));
  record.append(text);
  return record;
}

NotifySocket::NotifySocket(std::string path) : path_(std::move(path)) {}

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
  const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return false;
  // The limit holds for the connection (a listener whose queue is full) and
  // for each write.
  timeval limit{};
  limit.tv_sec = kNotifySendTimeoutMs / 1000;
  limit.tv_usec = static_cast<suseconds_t>((kNotifySendTimeoutMs % 1000) * 1000);
  ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  int result;
  do {
    result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return false;

  std::string_view rest = record;
  while (!rest.empty()) {
    const ssize_t n = ::send(socket.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace logvane::platform
