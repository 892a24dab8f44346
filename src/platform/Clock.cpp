#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace logvane::platform {
namespace {

class SteadyClock final : public Clock {
 public:
  std::uint32_t tickMs() override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
  void sleepMs(std::uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  bool sleepUnlessAborted(std::uint32_t ms, const core::AbortSignal& abort) override {
    return abort.waitFor(std::chrono::milliseconds(ms));
  }
};

}  // namespace

bool Clock::sleepUnlessAborted(std::uint32_t ms, const core::AbortSignal& abort) {
  if (abort.raised()) return true;
  sleepMs(ms);
  return abort.raised();
}

Clock& SystemClock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace logvane::platform
