#pragma once
// What the commands with an exact search share: an interrupt (Ctrl+C)
// that ends the search with what it has found, and its progress on the
// error stream.

#include <atomic>
#include <chrono>
#include <ostream>

#include "analysis/ExactOptimiser.h"

namespace logvane::cli {

// Set by an interrupt while an InterruptScope lives.
const std::atomic<bool>& InterruptFlag();

// Installs the interrupt handler for its lifetime (the flag cleared).
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  void (*previous_)(int);
};

// Progress of a long exact search on err: a line a second from the first
// second on.
class ProgressLines {
 public:
  explicit ProgressLines(std::ostream& err) : err_(err), start_(Clock::now()), last_(start_) {}
  void operator()(const analysis::ExactProgress& p);

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream& err_;
  Clock::time_point start_;
  Clock::time_point last_;
};

}  // namespace logvane::cli
