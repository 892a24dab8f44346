#include "platform/NotifySender.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace logvane::platform {

NotifySender::NotifySender(std::string path, std::size_t capacity)
    : socket_(std::move(path)), capacity_(capacity), thread_([this] { run(); }) {}

NotifySender::~NotifySender() { finish(); }

std::size_t NotifySender::finish(std::uint32_t limitMs, std::uint32_t idleMs) {
  if (thread_.joinable()) {
    drain(limitMs, idleMs);
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      dropped_ += queue_.size();
      queue_.clear();
    }
    socket_.cancel();
    posted_.notify_all();
    thread_.join();
  }
  return dropped();
}

void NotifySender::post(std::uint32_t identifier, std::string_view text, Room room) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || (room == Room::Bounded && queue_.size() >= capacity_)) {
      ++dropped_;
      return;
    }
    queue_.push_back({identifier, std::string(text)});
  }
  posted_.notify_one();
}

bool NotifySender::drain(std::uint32_t limitMs, std::uint32_t idleMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limitMs);
  std::unique_lock lock(mutex_);
  while (!settled()) {
    const std::size_t before = delivered_;
    const Clock::time_point idleEnd = std::min(end, Clock::now() + std::chrono::milliseconds(idleMs));
    handled_.wait_until(lock, idleEnd, [&] { return settled() || delivered_ != before; });
    if (!settled() && delivered_ == before) return false;
  }
  return true;
}

std::size_t NotifySender::delivered() const {
  std::lock_guard lock(mutex_);
  return delivered_;
}

std::size_t NotifySender::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void NotifySender::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    posted_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping
    Record record = std::move(queue_.front());
    queue_.pop_front();
    sending_ = true;
    lock.unlock();
    const bool sent = socket_.send(record.identifier, record.text);
    lock.lock();
    sending_ = false;
    ++(sent ? delivered_ : dropped_);
    handled_.notify_all();
  }
}

}  // namespace logvane::platform
