#pragma once
// The progress notifications of a batch run to the program that started it
// (the listener on the job's notification socket): the job's start and end,
// the texts the protocol routines forward, waypoint and byte counts and the
// positions of a track log download. Every record carries the job's
// identifier (the session number, or the tick taken at parse time).
//
// Nothing is sent without a batch job or when no listener was there when
// the command line was parsed. The senders are safe from any thread (the
// protocol routines call them on their worker) and never wait for the
// listener: the job's records go out on a sending thread of their own
// (platform::NotifySender), in the order they were given.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/BatchJob.h"
#include "core/GpsTime.h"
#include "core/TrackLog.h"
#include "platform/Clock.h"
#include "platform/NotifySender.h"

namespace logvane::shell {

inline constexpr char kTransferStartedText[] = "Transfer started";
inline constexpr char kTransferCompletedText[] = "Transfer completed";
inline constexpr char kTransferFailedText[] = "Transfer completed (error)";

// The waypoint counts go out at most once a second on average.
inline constexpr std::uint32_t kWaypointCountIntervalMs = 1000;

// Hands one record (identifier, text) to the listener.
using NotifySend = std::function<void(std::uint32_t identifier, std::string_view text)>;

// "Waypoint count %d", "Byte count %d", "Pos=%.6f,%.6f,%d".
std::string WaypointCountText(std::int32_t count);
std::string ByteCountText(std::int32_t count);
// Degrees with six decimals and the GPS altitude in metres, (dm + 5) / 10.
std::string PositionText(const core::TrackPoint& point);
// The line on standard error at the end of a run whose listener did not
// take every record.
std::string NotificationsDroppedText(std::size_t dropped, const std::string& path);

class BatchNotifications {
 public:
  // Sends nothing.
  BatchNotifications() = default;
  // Sends through send (nothing when it is empty). sendLogInterval: seconds
  // of track time between position notifications, 0 = none.
  BatchNotifications(NotifySend send, std::uint32_t identifier, std::uint32_t sendLogInterval,
                     platform::Clock& clock);
  // Queues on the sender's thread.
  BatchNotifications(std::unique_ptr<platform::NotifySender> sender, std::uint32_t identifier,
                     std::uint32_t sendLogInterval, platform::Clock& clock);
  BatchNotifications(const BatchNotifications&) = delete;
  BatchNotifications& operator=(const BatchNotifications&) = delete;

  // The notifications of a job: to the job's socket when a listener was
  // found at parse time, else none.
  static std::shared_ptr<BatchNotifications> ForJob(const cmdline::BatchJob& job,
                                                    std::uint32_t sendLogInterval,
                                                    platform::Clock& clock = platform::SystemClock());

  bool active() const { return static_cast<bool>(send_) || sender_ != nullptr; }
  std::uint32_t sendLogInterval() const { return sendLogInterval_; }

  void notifyText(std::string_view text);
  // "Transfer completed" or "Transfer completed (error)": the job's end,
  // which a listener gets even after it fell behind.
  void notifyEnd(bool success);
  // Sent when the waypoint-count time has come; the next allowed time is
  // then one interval after the previous allowed time.
  void notifyWaypointCount(std::int32_t count);
  void notifyByteCount(std::int32_t count);
  // Sent when the interval is not 0 and the point is at least the interval
  // later than the last position sent.
  void notifyPosition(const core::TrackPoint& point);

  // Around the start of a job's access: texts the worker sends before the
  // start has returned are held back, so that "Transfer started" comes
  // first. started() sends it and then what was held; startFailed() drops
  // what was held.
  void holdForStart();
  void started();
  void startFailed();

  // A waypoint job starts: the waypoint-count time becomes now.
  void startWaypointCount();
  // A download starts: the next point with a time of at least the interval
  // goes out.
  void resetPositions();

  // The end of the run: lets the listener take what is still queued while
  // it keeps taking records (platform::NotifySender::finish), and answers
  // how many records it did not take (0 without a socket).
  std::size_t finish();
  // The socket's path (empty without one).
  std::string path() const;

 private:
  NotifySend send_;
  std::unique_ptr<platform::NotifySender> sender_;
  std::uint32_t identifier_ = 0;
  std::uint32_t sendLogInterval_ = 0;
  platform::Clock* clock_ = nullptr;

  using Room = platform::NotifySender::Room;
  // Sends or holds back one text; with mutex_ held, so records never
  // overtake each other.
  void emitLocked(std::string_view text, Room room = Room::Bounded);
  // Hands one text to the sink or the sender's queue.
  void deliverLocked(std::string_view text, Room room);

  std::mutex mutex_;  // guards everything below and the handing over
  std::uint32_t waypointCountTick_ = 0;
  core::GpsTime lastPositionTime_ = 0;
  bool holding_ = false;
  std::vector<std::string> held_;
};

}  // namespace logvane::shell
