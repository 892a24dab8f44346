#pragma once
// A program that waits for a batch run's notifications: a Unix stream
// socket in a temporary folder, accepting connections one after the other
// and decoding the records (32-bit identifier, 32-bit length, text; little
// endian) that arrive on them. Connections without a record (the probe at
// parse time) are counted too.

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace logvane::testing {

struct NotifyRecord {
  std::uint32_t identifier = 0;
  std::string text;
  friend bool operator==(const NotifyRecord&, const NotifyRecord&) = default;
};

class NotifyListener {
 public:
  // closeAfterEach: the listener closes every connection after one record.
  explicit NotifyListener(bool closeAfterEach = false) : closeAfterEach_(closeAfterEach) {
    std::string pattern = (std::filesystem::temp_directory_path() / "logvane-listen-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    path_ = folder_ + "/caller";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.data(), path_.size());
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 8) != 0) {
      return;
    }
    ok_ = true;
    thread_ = std::thread([this] { run(); });
  }

  ~NotifyListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  NotifyListener(const NotifyListener&) = delete;
  NotifyListener& operator=(const NotifyListener&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }
  const std::string& folder() const { return folder_; }

  // Waits until at least count records came (at most the safety limit).
  std::vector<NotifyRecord> waitFor(std::size_t count,
                                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, limit, [&] { return records_.size() >= count; });
    return records_;
  }

  std::vector<NotifyRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }

  int connections() const { return connections_.load(); }

  // Waits (at most the limit) until everything sent so far has been taken:
  // every connection already made is accepted and served to its end, shown
  // by a look for further connections that began after this call and found
  // none. Then the records and connections of a sender that has ended are
  // all counted.
  void settle(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    const std::uint64_t from = idleLooks_;
    arrived_.wait_for(lock, limit, [&] { return idleLooks_ >= from + 2; });
  }

 private:
  void run() {
    while (!stop_) {
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, 20) <= 0) {
        {
          std::lock_guard lock(mutex_);
          ++idleLooks_;
        }
        arrived_.notify_all();
        continue;
      }
      const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      ++connections_;
      serve(connection);
      ::close(connection);
    }
  }

  // Reads records until the sender closes (or one record when closing
  // after each).
  void serve(int connection) {
    std::string buffer;
    char chunk[4096];
    while (!stop_) {
      pollfd entry{connection, POLLIN, 0};
      if (::poll(&entry, 1, 20) <= 0) continue;
      const ssize_t n = ::read(connection, chunk, sizeof chunk);
      if (n <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(n));
      while (buffer.size() >= 8) {
        const std::uint32_t identifier = Le32(buffer, 0);
        const std::uint32_t length = Le32(buffer, 4);
        if (buffer.size() < 8 + length) break;
        {
          std::lock_guard lock(mutex_);
          records_.push_back({identifier, buffer.substr(8, length)});
        }
        arrived_.notify_all();
        buffer.erase(0, 8 + length);
        if (closeAfterEach_) return;
      }
    }
  }

  static std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
  }

  bool closeAfterEach_ = false;
  std::string folder_;
  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<NotifyRecord> records_;
  std::uint64_t idleLooks_ = 0;  // looks for a connection that found none
};

// A program that listens on its socket and never accepts: once its queue
// of waiting connections (the backlog) is full, further connections are
// refused until takeWaiting() accepts those that wait and reads their
// records.
class StuckListener {
 public:
  explicit StuckListener(int backlog) {
    std::string pattern = (std::filesystem::temp_directory_path() / "logvane-stuck-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    path_ = folder_ + "/caller";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.data(), path_.size());
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(fd_, backlog) == 0;
  }

  ~StuckListener() {
    if (fd_ >= 0) ::close(fd_);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  StuckListener(const StuckListener&) = delete;
  StuckListener& operator=(const StuckListener&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

  // Accepts every connection that waits and reads the record on each (an
  // empty text for one that carried none, such as the probe at parse time).
  std::vector<NotifyRecord> takeWaiting() {
    std::vector<NotifyRecord> records;
    for (;;) {
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, 0) <= 0) return records;
      const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return records;
      std::string bytes;
      char chunk[4096];
      ssize_t n;
      while ((n = ::read(connection, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(n));
      ::close(connection);
      NotifyRecord record;
      if (bytes.size() >= 8) {
        for (int i = 3; i >= 0; --i) record.identifier = (record.identifier << 8) | static_cast<unsigned char>(bytes[i]);
        record.text = bytes.substr(8);
      }
      records.push_back(record);
    }
  }

 private:
  std::string folder_;
  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
};

}  // namespace logvane::testing
