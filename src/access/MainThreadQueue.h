#pragma once
// Tasks for the main thread. Workers post; the main thread drains: the Qt
// front end from its event loop (the wakeup tells it that something
// arrived), a headless run or a test by calling drain() or waitAndDrain().

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "access/AccessTypes.h"

namespace logvane::access {

class MainThreadQueue {
 public:
  using Task = std::function<void()>;

  // Any thread. The wakeup (when set) is called after the task is queued.
  void post(Task task);

  // Main thread: runs the tasks queued before the call, in order; returns
  // how many ran. Tasks they post run at the next drain.
  std::size_t drain();

  // Main thread: waits until a task is queued or the time is up, then drains.
  std::size_t waitAndDrain(std::chrono::milliseconds timeout);

  std::size_t pending() const;

  // Called from the posting thread after every post; must not block (the Qt
  // front end queues a call of drain() on its event loop).
  void setWakeup(std::function<void()> wakeup);

  // A poster for the access layer.
  MainThreadPost poster();

 private:
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Task> tasks_;
  std::function<void()> wakeup_;
};

}  // namespace logvane::access
