#pragma once
// A clock for tests whose waits take no time: sleepMs() moves the clock on
// instead of sleeping, while it still runs with real time otherwise. Silent
// devices and long pauses of a protocol then cost nothing.

#include <atomic>
#include <cstdint>

#include "platform/Clock.h"

namespace logvane::sim {

class FastClock final : public platform::Clock {
 public:
  std::uint32_t tickMs() override;
  void sleepMs(std::uint32_t ms) override;
  std::uint64_t skippedMs() const { return skipped_.load(); }

 private:
  std::atomic<std::uint64_t> skipped_{0};
};

}  // namespace logvane::sim
