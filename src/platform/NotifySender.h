#pragma once
// The notification records of a run, sent on a thread of their own, so that
// whoever reports progress (the access worker above all) never waits for
// the listener: post() queues a record and returns at once; the thread
// hands the records to the NotifySocket one after the other, in the order
// they were posted. A listener that does not take them (it stopped
// accepting, or went away) loses records instead of slowing the run: a
// record the socket could not deliver, and one that finds the queue full,
// is dropped and counted.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/NotifySocket.h"

namespace logvane::platform {

// Records waiting for the listener at most (a few megabytes): room for a
// position a second of a long flight read from an unpaced line in one go.
inline constexpr std::size_t kNotifyQueueCapacity = 65536;
// The end of a run waits for the queue to empty while the listener keeps
// taking records: it gives up after kNotifyDrainIdleMs without one, and
// after kNotifyDrainMs in all.
inline constexpr std::uint32_t kNotifyDrainIdleMs = 2000;
inline constexpr std::uint32_t kNotifyDrainMs = 20000;

class NotifySender {
 public:
  // Where a record may go when the queue is full: Bounded records are
  // dropped; Always records (a job's start and its end, one each) are
  // queued all the same.
  enum class Room { Bounded, Always };

  explicit NotifySender(std::string path, std::size_t capacity = kNotifyQueueCapacity);
  // finish() when it has not been called.
  ~NotifySender();
  NotifySender(const NotifySender&) = delete;
  NotifySender& operator=(const NotifySender&) = delete;

  // Queues one record; never waits for the listener. Safe from any thread.
  void post(std::uint32_t identifier, std::string_view text, Room room = Room::Bounded);

  // Waits until every record posted so far was delivered or dropped, at
  // most limitMs in all and idleMs without a record delivered; true when it
  // came to that.
  bool drain(std::uint32_t limitMs = kNotifyDrainMs, std::uint32_t idleMs = kNotifyDrainIdleMs);

  // The end: drain(), then drops what is left and ends the thread (a send
  // in progress gives up at once); later records are dropped. Answers
  // dropped(). Not from two threads at once.
  std::size_t finish(std::uint32_t limitMs = kNotifyDrainMs, std::uint32_t idleMs = kNotifyDrainIdleMs);

  std::size_t delivered() const;
  // Records lost so far: the queue was full, or the listener did not take
  // them in time.
  std::size_t dropped() const;

  const std::string& path() const { return socket_.path(); }

 private:
  struct Record {
    std::uint32_t identifier = 0;
    std::string text;
  };

  void run();
  bool settled() const { return queue_.empty() && !sending_; }

  NotifySocket socket_;
  const std::size_t capacity_;
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable posted_;  // a record was queued, or the end came
  std::condition_variable handled_;  // a record was delivered or dropped
  std::deque<Record> queue_;
  bool sending_ = false;
  bool stopping_ = false;
  std::size_t delivered_ = 0;
  std::size_t dropped_ = 0;
  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace logvane::platform
