#include "protocols/flytec/Progress.h"

#include <cmath>

#include "core/PercentTemplate.h"

namespace logvane::protocols::flytec {

std::int32_t RemainingSeconds(const ProgressAnchors& anchors, std::int32_t count,
                              core::GpsTime currentPointTime, std::uint32_t elapsedMs) {
  const double elapsed = elapsedMs / 1000.0;
  double remaining = kRemainingMax;
  if (anchors.expectedPoints > 0) {
    if (count > 0) remaining = (anchors.expectedPoints - count) * elapsed / count;
  } else if (currentPointTime > anchors.firstPointTime) {
    const double end = static_cast<double>(anchors.firstPointTime) + anchors.expectedDuration;
    const double covered = static_cast<double>(currentPointTime) - anchors.firstPointTime;
    const double notCovered = end > currentPointTime ? end - currentPointTime : 0.0;
    remaining = notCovered * elapsed / covered;
  } else if (currentPointTime < anchors.firstPointTime) {
    remaining = 0.0;  // a point before the first one: nothing sensible to say
  }
  if (!(remaining > 0.0)) return 0;
  if (remaining >= kRemainingMax) return kRemainingMax;
  return static_cast<std::int32_t>(std::lround(remaining));
}

std::string TrackPositionText(std::int32_t count, bool listMode, std::int32_t remainingSeconds) {
  if (count == 1) return "Receiving track log";
  if (!IsProgressCount(count)) return {};
  if (!listMode) return core::FormatPercentTemplate("Track position %", count);
  return core::FormatPercentTemplate("Track position % (%m %s)", count, remainingSeconds / 60,
                                     remainingSeconds % 60);
}

ui::Progress TrackProgress(const ProgressAnchors& anchors, std::int32_t count,
                           core::GpsTime currentPointTime, bool listMode,
                           std::int32_t remainingSeconds) {
  ui::Progress progress;
  if (!listMode) return progress;
  progress.remainingSeconds = remainingSeconds;
  if (anchors.expectedPoints > 0) {
    progress.done = count;
    progress.total = anchors.expectedPoints;
  } else if (anchors.expectedDuration > 0) {
    const core::GpsTime covered =
        currentPointTime > anchors.firstPointTime ? currentPointTime - anchors.firstPointTime : 0;
    progress.total = static_cast<std::int32_t>(anchors.expectedDuration);
    progress.done = static_cast<std::int32_t>(
        covered < static_cast<core::GpsTime>(anchors.expectedDuration) ? covered
                                                                       : anchors.expectedDuration);
  }
  return progress;
}

}  // namespace logvane::protocols::flytec
