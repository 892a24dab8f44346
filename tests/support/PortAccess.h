#pragma once
// Runs one real serial access through the access manager on a port (a
// pseudo-terminal of a virtual instrument, or logvane-sim's), with the port
// wrapped by the fault sweep's device, and collects what the program would
// see: status texts, instrument texts, message boxes, the completion, and
// what passed the port.

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "access/AccessManager.h"
#include "access/MainThreadQueue.h"
#include "core/TrackLog.h"
#include "platform/Clock.h"
#include "sim/harness/FaultSweepDevice.h"
#include "ui/headless/HeadlessUi.h"

namespace logvane::testing {

struct PortAccessOutcome {
  bool started = false;
  bool completed = false;
  access::AccessResult result;
  std::vector<std::string> statuses;
  std::vector<std::string> instrumentTexts;
  std::vector<ui::Message> messages;
  int portOpens = 0;
  int portCloses = 0;
  std::int64_t bytesPassed = 0;  // written and read by the program
  bool tripped = false;          // the fault was injected

  const core::TrackLog* log() const { return std::any_cast<core::TrackLog>(&result.data); }
  bool sawStatus(const std::string& text) const {
    for (const auto& s : statuses)
      if (s == text) return true;
    return false;
  }
};

struct PortAccess {
  // Type, protocol, port and input of the access; its callbacks are set by
  // the run.
  access::AccessRequest request;
  // Puts the family's routines into the manager's table.
  std::function<void(access::DispatchTable&)> registerRoutines;
  std::shared_ptr<platform::Clock> clock;
  sim::FaultMode faultMode = sim::FaultMode::Fail;
  std::int64_t faultAfter = sim::kNoFault;
  std::uint32_t idleFactor = 1;  // what a silent read counts on the clock
  // How long each wait for main-thread tasks lasts at most.
  std::chrono::milliseconds drainSlice{20};
  // Stop waiting as soon as the manager runs no access any more.
  bool untilIdle = false;
  // Called on the test's thread after every drained batch of main-thread tasks.
  std::function<void(access::AccessManager&, const PortAccessOutcome&)> whileRunning;
};

// Fills `out` with what the access reached the program with.
inline void RunPortAccess(PortAccess run, PortAccessOutcome& out) {
  std::ostringstream printed;
  ui::headless::HeadlessUi ui(printed);
  access::MainThreadQueue queue;
  {
    access::AccessManager manager(ui, queue.poster());
    manager.setClock(run.clock);
    auto stats = std::make_shared<sim::FaultSweepStats>();
    manager.setDeviceFactory(sim::FaultSweepFactory(run.faultMode, run.faultAfter, stats,
                                                    run.clock.get(), run.idleFactor));
    run.registerRoutines(manager.dispatchTable());
    access::AccessRequest request = std::move(run.request);
    request.status = [&](std::string_view text) { out.statuses.emplace_back(text); };
    request.instrument = [&](std::string_view text) { out.instrumentTexts.emplace_back(text); };
    request.completion = [&](access::AccessResult r) {
      out.result = std::move(r);
      out.completed = true;
    };
    out.started = manager.start(std::move(request)) == 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (out.started && !out.completed && (!run.untilIdle || manager.running()) &&
           std::chrono::steady_clock::now() < deadline) {
      queue.waitAndDrain(run.drainSlice);
      if (run.whileRunning) run.whileRunning(manager, out);
    }
    manager.waitForWorkers(std::chrono::seconds(10));
    queue.drain();
    out.portOpens = stats->opens.load();
    out.portCloses = stats->closes.load();
    out.bytesPassed = stats->bytesPassed.load();
    out.tripped = stats->tripped.load();
  }
  queue.drain();
  out.messages = ui.messages();
}

}  // namespace logvane::testing
