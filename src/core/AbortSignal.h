#pragma once
// A flag that one thread raises to stop another thread's work, and the
// waits that the raise cuts short: the abort of a device access, raised by
// the main thread and read by the worker before every read and during its
// pauses.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace logvane::core {

class AbortSignal {
 public:
  // Raises the flag and wakes every wait at once. Any thread.
  void raise();
  bool raised() const { return raised_.load(std::memory_order_relaxed); }
  // Waits the given time, or less when the flag is (or gets) raised; true
  // when it was raised.
  bool waitFor(std::chrono::milliseconds time) const;

 private:
  std::atomic<bool> raised_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
};

}  // namespace logvane::core
