#pragma once
// The calls an access worker makes to the user belong to its access. A
// front end that carries a worker's call over to its own thread gives the
// call up when the access is aborted before the call was shown: nothing
// appears after "Transfer aborted", and the worker gets the answer that
// stops (WithdrawnAnswer, Cancel for a dialog) at once instead of waiting.
// A call that the front end drops unshown (the program ends) answers the
// same way.

#include "core/AbortSignal.h"
#include "ui/Ui.h"

namespace logvane::ui {

// Marks the calls of the current thread as those of the access with this
// abort, for the scope's lifetime (the access worker's routine).
class WorkerCallScope {
 public:
  explicit WorkerCallScope(const core::AbortSignal& abort);
  ~WorkerCallScope();
  WorkerCallScope(const WorkerCallScope&) = delete;
  WorkerCallScope& operator=(const WorkerCallScope&) = delete;

 private:
  const core::AbortSignal* previous_;
};

// The abort of the access whose worker is calling; null on other threads.
const core::AbortSignal* CallerAbort();

// The answer of a message box that is not shown: No for a yes/no question,
// Cancel otherwise (never OK, which would confirm what nobody saw).
Answer WithdrawnAnswer(const Message& message);

}  // namespace logvane::ui
