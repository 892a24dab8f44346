#include "core/TrackOrder.h"

namespace logvane::core {

BackwardPoints CountBackwardPoints(std::span<const TrackPoint> points) {
  BackwardPoints result;
  if (points.empty()) return result;
  GpsTime latest = points[0].time;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i].time < latest) {
      if (result.count == 0) result.firstIndex = static_cast<std::int32_t>(i);
      ++result.count;
    } else {
      latest = points[i].time;
    }
  }
  return result;
}

std::int32_t RemoveBackwardPoints(std::span<TrackPoint> points) {
  if (points.empty()) return 0;
  std::size_t kept = 1;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i].time >= points[kept - 1].time) points[kept++] = points[i];
  }
  return static_cast<std::int32_t>(kept);
}

std::string BackwardPointsWarningText(std::int32_t firstIndex) {
  return "One or more points (the first at pos. " + std::to_string(firstIndex + 1) +
         ") go backwards in time";
}

std::string BackwardPositionsQuestionText(std::int32_t firstIndex) {
  return "One or more positions (the first at pos. " + std::to_string(firstIndex + 1) +
         ") go backwards in time. Remove ?";
}

}  // namespace logvane::core
