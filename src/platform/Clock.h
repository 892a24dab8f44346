#pragma once
// The millisecond tick counter and timed waits, behind an interface so that
// tests can run long silences without waiting them out.

#include <cstdint>

#include "core/AbortSignal.h"

namespace logvane::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds of a monotonic clock; wraps around like a 32-bit tick count.
  virtual std::uint32_t tickMs() = 0;
  // Waits the given number of milliseconds.
  virtual void sleepMs(std::uint32_t ms) = 0;
  // Waits like sleepMs(), but wakes at once when abort is raised; true when
  // it was raised. This default looks at the flag before and after the
  // whole wait (enough for a clock whose waits take no time).
  virtual bool sleepUnlessAborted(std::uint32_t ms, const core::AbortSignal& abort);
};

// The steady clock of the system; safe from any thread.
Clock& SystemClock();

}  // namespace logvane::platform
