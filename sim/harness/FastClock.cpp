#include "sim/harness/FastClock.h"

#include <thread>

namespace logvane::sim {

std::uint32_t FastClock::tickMs() {
  return platform::SystemClock().tickMs() + static_cast<std::uint32_t>(skipped_.load());
}

void FastClock::sleepMs(std::uint32_t ms) {
  skipped_.fetch_add(ms);
  std::this_thread::yield();
}

}  // namespace logvane::sim
