#pragma once
// Progress of a track download: the remaining-time estimate and the status
// texts shown while points arrive.

#include <cstdint>
#include <string>

#include "core/GpsTime.h"
#include "ui/Ui.h"

namespace logvane::protocols::flytec {

struct ProgressAnchors {
  core::GpsTime firstPointTime = 0;
  std::uint32_t expectedDuration = 0;  // seconds, from the track list
  std::int32_t expectedPoints = 0;  // 0 = unknown
  std::uint32_t firstPointTick = 0;  // tick count (ms) when the first point arrived
};

inline constexpr std::int32_t kRemainingMax = 5999;

// Whole seconds still to go, 0..5999, rounded. With an expected point count
// the rate of points so far decides; otherwise the part of the listed
// duration not yet covered by the point times. elapsedMs is the time since
// the first point arrived.
std::int32_t RemainingSeconds(const ProgressAnchors& anchors, std::int32_t count,
                              core::GpsTime currentPointTime, std::uint32_t elapsedMs);

// The status text after a point arrived, or empty when nothing is to be
// shown: "Receiving track log" at the first point, then at 101, 201, ...
// "Track position %" (latest track) or "Track position % (%m %s)" (listed
// track, with the remaining minutes and seconds).
std::string TrackPositionText(std::int32_t count, bool listMode, std::int32_t remainingSeconds);

// The progress bar's numbers at the same point: the seconds of the listed
// track covered so far of its duration (or the points of the expected
// ones) and the remaining seconds; the latest track has no known end.
ui::Progress TrackProgress(const ProgressAnchors& anchors, std::int32_t count,
                           core::GpsTime currentPointTime, bool listMode,
                           std::int32_t remainingSeconds);

// Whether the count is one at which progress is reported (1, 101, 201, ...).
inline bool IsProgressCount(std::int32_t count) { return count % 100 == 1; }

}  // namespace logvane::protocols::flytec
