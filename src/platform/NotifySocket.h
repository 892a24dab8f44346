#pragma once
// The sending side of a batch run's notifications: records on a Unix domain
// stream socket where another program listens (see NotifyTarget.h for the
// path and the probe).
//
// A record is the 32-bit identifier, the 32-bit length of the text in
// bytes, then the text without a terminator; both numbers little-endian.
// Each record travels on a connection of its own, closed after it, so a
// listener may read one record per connection or read each connection to
// its end. Records are sent one after the other, never at the same time,
// so a listener that accepts its connections in turn gets them in order.
// A send waits for the listener at most kNotifySendTimeoutMs (to take the
// connection and the bytes), so a listener that stops reading cannot hold
// the sender up for good; cancel() ends the wait at once.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace logvane::platform {

inline constexpr std::uint32_t kNotifySendTimeoutMs = 5000;
// A listener whose queue of connections is full is tried again this often.
inline constexpr std::uint32_t kNotifyRetryMs = 10;

// The bytes of one record.
std::string EncodeNotifyRecord(std::uint32_t identifier, std::string_view text);

class NotifySocket {
 public:
  explicit NotifySocket(std::string path);
  ~NotifySocket();
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;

  // Sends one record; false when no listener took it (in time, or before
  // cancel()). Safe from any thread.
  bool send(std::uint32_t identifier, std::string_view text);

  // Makes the send in progress, and every later one, give up at once.
  // Safe from any thread.
  void cancel();

  const std::string& path() const { return path_; }

 private:
  // Waits at most ms for the descriptor to take bytes (or just the time,
  // for -1); false once cancelled.
  bool wait(int descriptor, int ms);

  std::mutex mutex_;  // one record at a time
  std::string path_;
  int wake_ = -1;  // an eventfd that becomes readable on cancel()
  std::atomic<bool> cancelled_{false};
};

}  // namespace logvane::platform
