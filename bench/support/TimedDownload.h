// One timed download for the benchmarks: an access of the given type runs a
// routine against the instrument on a port, and the time from its start to
// its completion on the main thread is measured.

#pragma once

#include <string>

#include "access/AccessManager.h"
#include "access/DispatchTable.h"

namespace logvane::bench {

// The CPU time the calling thread has used so far, in seconds.
double ThreadCpuSeconds();

struct TimedDownload {
  bool started = false;          // the access manager accepted the request
  access::AccessResult result;   // what the completion reported
  double wallSeconds = 0.0;      // from the start to the completion
};

// Runs `routine` as the access `accessType` of `protocolType` on `portName`,
// drains the main-thread queue until the completion arrives, and waits for
// the worker to end.
TimedDownload RunTimedDownload(access::AccessType accessType, core::ProtocolType protocolType,
                               const std::string& portName, access::Routine routine);

}  // namespace logvane::bench
