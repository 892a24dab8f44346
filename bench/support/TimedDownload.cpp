#include "bench/support/TimedDownload.h"

#include <time.h>

#include <chrono>
#include <sstream>
#include <utility>

#include "access/MainThreadQueue.h"
#include "ui/headless/HeadlessUi.h"

namespace logvane::bench {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

TimedDownload RunTimedDownload(access::AccessType accessType, core::ProtocolType protocolType,
                               const std::string& portName, access::Routine routine) {
  std::ostringstream errors;
  ui::headless::HeadlessUi ui(errors);
  access::MainThreadQueue queue;
  access::AccessManager manager(ui, queue.poster());
  manager.dispatchTable().set(accessType, protocolType, std::move(routine));
  TimedDownload run;
  bool done = false;
  access::AccessRequest request;
  request.accessType = accessType;
  request.protocolType = protocolType;
  request.portName = portName;
  request.completion = [&](access::AccessResult r) {
    run.result = std::move(r);
    done = true;
  };
  const auto start = std::chrono::steady_clock::now();
  if (manager.start(std::move(request)) != 0) return run;
  run.started = true;
  while (!done) queue.waitAndDrain(std::chrono::milliseconds(5));
  const auto end = std::chrono::steady_clock::now();
  manager.waitForWorkers(std::chrono::seconds(5));
  run.wallSeconds = std::chrono::duration<double>(end - start).count();
  return run;
}

}  // namespace logvane::bench
