#include "shell/Notifications.h"

#include <cstdio>
#include <utility>

#include "platform/NotifySocket.h"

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

BatchNotifications::BatchNotifications(NotifySend send, std::uint32_t identifier,
                                       std::uint32_t sendLogInterval, platform::Clock& clock)
    : send_(std::move(send)),
      identifier_(identifier),
      sendLogInterval_(sendLogInterval),
      clock_(&clock),
      waypointCountTick_(clock.tickMs()) {}

std::shared_ptr<BatchNotifications> BatchNotifications::ForJob(const cmdline::BatchJob& job,
                                                               std::uint32_t sendLogInterval,
                                                               platform::Clock& clock) {
  NotifySend send;
  if (job.notifyListener && !job.notifyPath.empty()) {
    auto socket = std::make_shared<platform::NotifySocket>(job.notifyPath);
    send = [socket](std::uint32_t identifier, std::string_view text) {
      // A listener that went away is no notification window any more; the
      // run goes on.
      socket->send(identifier, text);
    };
  }
  return std::make_shared<BatchNotifications>(std::move(send), job.notifyIdentifier(),
                                              sendLogInterval, clock);
}

void BatchNotifications::emitLocked(std::string_view text) {
  if (holding_) {
    held_.emplace_back(text);
  } else {
    send_(identifier_, text);
  }
}

void BatchNotifications::notifyText(std::string_view text) {
  if (!send_) return;
  std::lock_guard lock(mutex_);
  emitLocked(text);
}

void BatchNotifications::holdForStart() {
  std::lock_guard lock(mutex_);
  holding_ = true;
  held_.clear();
}

void BatchNotifications::started() {
  std::lock_guard lock(mutex_);
  holding_ = false;
  if (send_) {
    send_(identifier_, kTransferStartedText);
    for (const std::string& text : held_) send_(identifier_, text);
  }
  held_.clear();
}

void BatchNotifications::startFailed() {
  std::lock_guard lock(mutex_);
  holding_ = false;
  held_.clear();
}

void BatchNotifications::notifyWaypointCount(std::int32_t count) {
  if (!send_) return;
  std::lock_guard lock(mutex_);
  const std::uint32_t now = clock_->tickMs();
  // Ticks wrap like a 32-bit tick count: the sign of the difference says
  // whether the allowed time has come.
  if (static_cast<std::int32_t>(now - waypointCountTick_) < 0) return;
  waypointCountTick_ += kWaypointCountIntervalMs;
  emitLocked(WaypointCountText(count));
}

void BatchNotifications::notifyByteCount(std::int32_t count) {
  if (!send_) return;
  std::lock_guard lock(mutex_);
  emitLocked(ByteCountText(count));
}

void BatchNotifications::notifyPosition(const core::TrackPoint& point) {
  if (!send_ || sendLogInterval_ == 0) return;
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

}  // namespace logvane::shell
