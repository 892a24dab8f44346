#include "core/SpeedFilter.h"

#include <array>

#include "core/Geodesy.h"

namespace logvane::core {
namespace {

constexpr std::size_t kSpeedBuckets = 100;
constexpr double kSpeedCap = 1000000.0;
constexpr std::size_t kRunLength = 10;

GeoPosition PositionOf(const TrackPoint& point) {
  return SemicirclesToRadians(SemicirclePosition{point.latitude, point.longitude});
}

// Metres per second from the earlier to the later point; the time difference
// is taken as an unsigned 32-bit value, equal times give 0.
double Speed(const TrackPoint& earlier, const TrackPoint& later) {
  const std::uint32_t dt = later.time - earlier.time;
  if (dt == 0) return 0.0;
  const double speed = GeodesicDistanceOrZero(PositionOf(earlier), PositionOf(later)) / dt;
  return speed > kSpeedCap ? kSpeedCap : speed;
}

}  // namespace

std::int32_t SpeedAnalysisLimit(std::span<const TrackPoint> points) {
  std::array<std::int64_t, kSpeedBuckets + 1> histogram{};
  for (std::size_t i = 1; i < points.size(); ++i) {
    const auto speed = static_cast<std::size_t>(Speed(points[i - 1], points[i]));
    ++histogram[speed < kSpeedBuckets ? speed : kSpeedBuckets];
  }
  std::int64_t target = static_cast<std::int64_t>(points.size()) * 19 / 20;
  std::size_t k = 0;
  for (; k < kSpeedBuckets; ++k) {
    target -= histogram[k];
    if (target <= 0) break;
  }
  return static_cast<std::int32_t>(3 * k + 1);
}

std::int32_t SpeedAnalysisFilter(std::span<TrackPoint> points) {
  const std::size_t count = points.size();
  if (count < 2) return static_cast<std::int32_t>(count);
  for (TrackPoint& point : points) point.flags &= ~kKeepMark;

  const double limit = SpeedAnalysisLimit(points);
  const std::size_t runLength = count <= kRunLength ? count - 1 : kRunLength;

  std::size_t anchor = count;
  std::size_t run = 0;
  for (std::size_t i = 1; i < count; ++i) {
    run = Speed(points[i - 1], points[i]) < limit ? run + 1 : 0;
    if (run >= runLength) {
      anchor = i;
      break;
    }
  }
  if (anchor == count) return 0;

  points[anchor].flags |= kKeepMark;
  bool removed = false;
  std::size_t reference = anchor;
  for (std::size_t i = anchor; i-- > 0;) {
    if (Speed(points[i], points[reference]) < limit) {
      points[i].flags |= kKeepMark;
      reference = i;
    } else {
      removed = true;
    }
  }
  reference = anchor;
  for (std::size_t i = anchor + 1; i < count; ++i) {
    if (Speed(points[reference], points[i]) < limit) {
      points[i].flags |= kKeepMark;
      reference = i;
    } else {
      removed = true;
    }
  }

  std::size_t kept = count;
  if (removed) {
    kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (points[i].flags & kKeepMark) points[kept++] = points[i];
    }
  }
  for (TrackPoint& point : points) point.flags &= ~kKeepMark;
  return static_cast<std::int32_t>(kept);
}

SpeedFilterReport SpeedFilterReportFor(std::int32_t countBefore, std::int32_t countAfter) {
  if (countAfter < kMinFilterPoints) return SpeedFilterReport::TooFewPositions;
  if (countAfter < countBefore) return SpeedFilterReport::PositionsRemoved;
  return SpeedFilterReport::None;
}

const char* SpeedFilterReportText(SpeedFilterReport report) {
  switch (report) {
    case SpeedFilterReport::PositionsRemoved:
      return kPositionsRemovedText;
    case SpeedFilterReport::TooFewPositions:
      return kTooFewPositionsText;
    case SpeedFilterReport::None:
      break;
  }
  return nullptr;
}

}  // namespace logvane::core
