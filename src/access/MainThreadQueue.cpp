#include "access/MainThreadQueue.h"

#include <utility>

namespace logvane::access {

void MainThreadQueue::post(Task task) {
  std::function<void()> wakeup;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wakeup = wakeup_;
  }
  posted_.notify_all();
  if (wakeup) wakeup();
}

std::size_t MainThreadQueue::drain() {
  std::deque<Task> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
  }
  for (Task& task : batch) {
    if (task) task();
  }
  return batch.size();
}

std::size_t MainThreadQueue::waitAndDrain(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, timeout, [this] { return !tasks_.empty(); });
  }
  return drain();
}

std::size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

void MainThreadQueue::setWakeup(std::function<void()> wakeup) {
  std::lock_guard lock(mutex_);
  wakeup_ = std::move(wakeup);
}

MainThreadPost MainThreadQueue::poster() {
  return [this](std::function<void()> task) { post(std::move(task)); };
}

}  // namespace logvane::access
