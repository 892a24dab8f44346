#include "core/AbortSignal.h"

namespace logvane::core {

void AbortSignal::raise() {
  {
    std::lock_guard lock(mutex_);
    raised_.store(true, std::memory_order_relaxed);
  }
  changed_.notify_all();
}

bool AbortSignal::waitFor(std::chrono::milliseconds time) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, time, [this] { return raised(); });
}

}  // namespace logvane::core
