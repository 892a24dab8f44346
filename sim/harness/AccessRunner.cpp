#include "sim/harness/AccessRunner.h"

#include <thread>
#include <utility>

namespace logvane::sim {

AccessRunner::AccessRunner(access::DispatchTable table)
    : manager_(std::make_unique<access::AccessManager>(ui_, queue_.poster())) {
  manager_->setDispatchTable(std::move(table));
  manager_->setClock(clock_);
}

AccessOutcome AccessRunner::run(access::AccessRequest request, std::chrono::milliseconds timeout) {
  auto outcome = std::make_shared<AccessOutcome>();
  const std::thread::id self = std::this_thread::get_id();
  const std::size_t messagesBefore = ui_.messages().size();

  auto onThread = [outcome, self] {
    if (std::this_thread::get_id() != self) outcome->onMainThread = false;
  };
  request.status = [outcome, onThread, next = std::move(request.status)](std::string_view text) {
    onThread();
    outcome->statusTexts.emplace_back(text);
    if (next) next(text);
  };
  request.instrument = [outcome, onThread,
                        next = std::move(request.instrument)](std::string_view text) {
    onThread();
    outcome->instrumentTexts.emplace_back(text);
    if (next) next(text);
  };
  request.completion = [outcome, onThread,
                        next = std::move(request.completion)](access::AccessResult result) {
    onThread();
    outcome->completed = true;
    ++outcome->completions;
    if (next) {
      access::AccessResult copy = result;
      next(std::move(copy));
    }
    outcome->result = std::move(result);
  };

  outcome->started = manager_->start(std::move(request));
  if (outcome->started == 0) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      queue_.waitAndDrain(std::chrono::milliseconds(20));
      if (!manager_->running() && manager_->waitForWorkers(std::chrono::milliseconds(0))) {
        outcome->workerEnded = true;
        break;
      }
    }
    queue_.drain();
  }
  const std::vector<ui::Message> all = ui_.messages();
  outcome->messages.assign(all.begin() + static_cast<std::ptrdiff_t>(messagesBefore), all.end());
  return std::move(*outcome);
}

}  // namespace logvane::sim
