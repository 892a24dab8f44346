#pragma once
// Runs one access the way the program does (the real access manager, a
// headless Ui, the main-thread queue drained on the calling thread) and
// reports what reached the program: for protocol tests against a virtual
// instrument, and for fault sweeps.

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "access/AccessManager.h"
#include "access/MainThreadQueue.h"
#include "sim/harness/FastClock.h"
#include "ui/headless/HeadlessUi.h"

namespace logvane::sim {

struct AccessOutcome {
  int started = -1;             // what start() returned
  bool completed = false;       // the completion receiver ran
  int completions = 0;          // how often it ran (1 at most)
  access::AccessResult result;  // what it was given
  std::vector<std::string> statusTexts;
  std::vector<std::string> instrumentTexts;
  std::vector<ui::Message> messages;  // message boxes of this run
  bool onMainThread = true;           // every callback ran on the thread that called run()
  bool workerEnded = false;           // the worker thread ended before run() returned
};

class AccessRunner {
 public:
  // The routines' clock is a FastClock: pauses and silent reads cost no time.
  explicit AccessRunner(access::DispatchTable table = {});

  access::AccessManager& manager() { return *manager_; }
  ui::headless::HeadlessUi& ui() { return ui_; }
  access::MainThreadQueue& queue() { return queue_; }
  const std::shared_ptr<FastClock>& clock() const { return clock_; }
  // What the headless Ui printed ("caption: text" lines).
  std::string printed() const { return printed_.str(); }

  // Starts the request (its own callbacks are called too) and drains the
  // main-thread queue until the worker has ended, or the time is up.
  AccessOutcome run(access::AccessRequest request,
                    std::chrono::milliseconds timeout = std::chrono::seconds(60));

 private:
  std::ostringstream printed_;
  ui::headless::HeadlessUi ui_{printed_};
  access::MainThreadQueue queue_;
  std::shared_ptr<FastClock> clock_ = std::make_shared<FastClock>();
  std::unique_ptr<access::AccessManager> manager_;
};

}  // namespace logvane::sim
