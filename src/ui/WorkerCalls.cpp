#include "ui/WorkerCalls.h"

namespace logvane::ui {
namespace {

thread_local const core::AbortSignal* currentAbort = nullptr;

}  // namespace

WorkerCallScope::WorkerCallScope(const core::AbortSignal& abort) : previous_(currentAbort) {
  currentAbort = &abort;
}

WorkerCallScope::~WorkerCallScope() { currentAbort = previous_; }

const core::AbortSignal* CallerAbort() { return currentAbort; }

Answer WithdrawnAnswer(const Message& message) {
  return message.buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
}

}  // namespace logvane::ui
