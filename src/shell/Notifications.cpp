#include "shell/Notifications.h"

#include <cstdio>
#include <utility>

namespace logvane::shell {

namespace {

constexpr double kSemicircleToDegrees = 180.0 / 2147483648.0;

}  // namespace

std::string WaypointCountText(std::int32_t count) {
  return "Waypoint count " + std::to_string(count);
}

std::string ByteCountText(std::int32_t count) { return "Byte count " + std::to_string(count); }

std::string PositionText(const core::TrackPoint& point) {
  char text[80];
  const std::int64_t metres = (static_cast<std::int64_t>(point.gpsAltitude) + 5) / 10;
  std::snprintf(text, sizeof text, "Pos=%.6f,%.6f,%lld", point.latitude * kSemicircleToDegrees,
                point.longitude * kSemicircleToDegrees, static_cast<long long>(metres));
  return text;
}

std::string NotificationsDroppedText(std::size_t dropped, const std::string& path) {
  return "logvane: the listener on " + path + " did not take " + std::to_string(dropped) +
         (dropped == 1 ? " notification" : " notifications") + "; dropped\n";
}

BatchNotifications::BatchNotifications(NotifySend send, std::uint32_t identifier,
                                       std::uint32_t sendLogInterval, platform::Clock& clock)
    : send_(std::move(send)),
      identifier_(identifier),
      sendLogInterval_(sendLogInterval),
      clock_(&clock),
      waypointCountTick_(clock.tickMs()) {}

BatchNotifications::BatchNotifications(std::unique_ptr<platform::NotifySender> sender, std::uint32_t identifier,
                                       std::uint32_t sendLogInterval, platform::Clock& clock)
    : sender_(std::move(sender)),
      identifier_(identifier),
      sendLogInterval_(sendLogInterval),
      clock_(&clock),
      waypointCountTick_(clock.tickMs()) {}

std::shared_ptr<BatchNotifications> BatchNotifications::ForJob(const cmdline::BatchJob& job,
                                                               std::uint32_t sendLogInterval,
                                                               platform::Clock& clock) {
  if (!job.notifyListener || job.notifyPath.empty()) {
    return std::make_shared<BatchNotifications>(NotifySend(), job.notifyIdentifier(), sendLogInterval, clock);
  }
  // A listener that goes away or stops taking records is no notification
  // window any more; the run goes on.
  return std::make_shared<BatchNotifications>(std::make_unique<platform::NotifySender>(job.notifyPath),
                                              job.notifyIdentifier(), sendLogInterval, clock);
}

void BatchNotifications::deliverLocked(std::string_view text, Room room) {
  if (sender_) {
    sender_->post(identifier_, text, room);
  } else if (send_) {
    send_(identifier_, text);
  }
}

void BatchNotifications::emitLocked(std::string_view text, Room room) {
  if (holding_) {
    held_.emplace_back(text);
  } else {
    deliverLocked(text, room);
  }
}

void BatchNotifications::notifyText(std::string_view text) {
  if (!active()) return;
  std::lock_guard lock(mutex_);
  emitLocked(text);
}

void BatchNotifications::notifyEnd(bool success) {
  if (!active()) return;
  std::lock_guard lock(mutex_);
  emitLocked(success ? kTransferCompletedText : kTransferFailedText, Room::Always);
}

void BatchNotifications::holdForStart() {
  std::lock_guard lock(mutex_);
  holding_ = true;
  held_.clear();
}

void BatchNotifications::started() {
  std::lock_guard lock(mutex_);
  holding_ = false;
  if (active()) {
    deliverLocked(kTransferStartedText, Room::Always);
    for (const std::string& text : held_) deliverLocked(text, Room::Bounded);
  }
  held_.clear();
}

void BatchNotifications::startFailed() {
  std::lock_guard lock(mutex_);
  holding_ = false;
  held_.clear();
}

void BatchNotifications::notifyWaypointCount(std::int32_t count) {
  if (!active()) return;
  std::lock_guard lock(mutex_);
  const std::uint32_t now = clock_->tickMs();
  // Ticks wrap like a 32-bit tick count: the sign of the difference says
  // whether the allowed time has come.
  if (static_cast<std::int32_t>(now - waypointCountTick_) < 0) return;
  waypointCountTick_ += kWaypointCountIntervalMs;
  emitLocked(WaypointCountText(count));
}

void BatchNotifications::notifyByteCount(std::int32_t count) {
  if (!active()) return;
  std::lock_guard lock(mutex_);
  emitLocked(ByteCountText(count));
}

void BatchNotifications::notifyPosition(const core::TrackPoint& point) {
  if (!active() || sendLogInterval_ == 0) return;
  std::lock_guard lock(mutex_);
  if (point.time < lastPositionTime_ || point.time - lastPositionTime_ < sendLogInterval_) return;
  lastPositionTime_ = point.time;
  emitLocked(PositionText(point));
}

void BatchNotifications::startWaypointCount() {
  if (clock_ == nullptr) return;
  std::lock_guard lock(mutex_);
  waypointCountTick_ = clock_->tickMs();
}

void BatchNotifications::resetPositions() {
  std::lock_guard lock(mutex_);
  lastPositionTime_ = 0;
}

std::size_t BatchNotifications::finish() {
  return sender_ ? sender_->finish() : 0;
}

std::string BatchNotifications::path() const { return sender_ ? sender_->path() : std::string(); }

}  // namespace logvane::shell
