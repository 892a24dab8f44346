#include "cli/ExactRun.h"

#include <csignal>
#include <cstdio>

namespace logvane::cli {

namespace {

// The search ends within 50 ms of an interrupt with what it has found.
std::atomic<bool> gInterrupted{false};

extern "C" void OnInterrupt(int) { gInterrupted.store(true); }

}  // namespace

const std::atomic<bool>& InterruptFlag() { return gInterrupted; }

InterruptScope::InterruptScope() {
  gInterrupted = false;
  previous_ = std::signal(SIGINT, OnInterrupt);
}

InterruptScope::~InterruptScope() { std::signal(SIGINT, previous_); }

void ProgressLines::operator()(const analysis::ExactProgress& p) {
  const Clock::time_point now = Clock::now();
  if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::seconds(1)) return;
  last_ = now;
  char text[96];
  std::snprintf(text, sizeof text, "%.*s %d %%\n", static_cast<int>(p.stage.size()), p.stage.data(),
                static_cast<int>(p.fraction * 100.0));
  err_ << text << std::flush;
}

}  // namespace logvane::cli
