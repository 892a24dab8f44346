#pragma once
// Runs one piece of work on several threads at once: the calling thread
// and threads - 1 more, all joined before it returns. When a thread
// cannot be started, the ones there are do the work.

#include <atomic>
#include <cstdint>
#include <functional>

namespace logvane::analysis {

void RunOnWorkers(int threads, const std::function<void()>& work);

// The workers to use for a request: the request, or one per core for 0.
int WorkerCount(int requested);

// Raises shared to value when value is larger (a maximum that several
// workers share).
void RaiseAtomicTo(std::atomic<std::int32_t>& shared, std::int32_t value);

// Calls each(i) once for every i in [0, count), the indexes handed out in
// ascending order to whichever worker is free; no more workers than
// indexes.
void ForEachIndexOnWorkers(int threads, std::int32_t count, const std::function<void(std::int32_t)>& each);

// The same, each index handed out only while stop is clear. False when
// stop ended the work before every index was done.
bool ForEachIndexOnWorkersUntil(int threads, std::int32_t count, const std::atomic<bool>& stop,
                                const std::function<void(std::int32_t)>& each);

}  // namespace logvane::analysis
