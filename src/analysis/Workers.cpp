#include "analysis/Workers.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace logvane::analysis {

void RunOnWorkers(int threads, const std::function<void()>& work) {
  std::vector<std::thread> workers;
  for (int t = 1; t < threads; ++t) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& w : workers) w.join();
}

int WorkerCount(int requested) {
  if (requested > 0) return requested;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

void RaiseAtomicTo(std::atomic<std::int32_t>& shared, std::int32_t value) {
  std::int32_t seen = shared.load(std::memory_order_relaxed);
  while (value > seen && !shared.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

void ForEachIndexOnWorkers(int threads, std::int32_t count, const std::function<void(std::int32_t)>& each) {
  std::atomic<std::int32_t> next{0};
  RunOnWorkers(std::min(threads, count), [&] {
    for (std::int32_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed)) {
      each(i);
    }
  });
}

bool ForEachIndexOnWorkersUntil(int threads, std::int32_t count, const std::atomic<bool>& stop,
                                const std::function<void(std::int32_t)>& each) {
  std::atomic<std::int32_t> next{0};
  std::atomic<bool> stopped{false};
  RunOnWorkers(threads, [&] {
    for (;;) {
      if (stop.load(std::memory_order_relaxed)) {
        stopped.store(true, std::memory_order_relaxed);
        return;
      }
      const std::int32_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      each(i);
    }
  });
  return !stopped.load();
}

}  // namespace logvane::analysis
