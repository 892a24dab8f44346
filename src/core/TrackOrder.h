#pragma once
// Time order of a track: finding and removing the points that go backwards
// in time, and the texts the callers show about them.

#include <cstdint>
#include <span>
#include <string>

#include "core/TrackLog.h"

namespace logvane::core {

struct BackwardPoints {
  std::int32_t count = 0;  // points whose time is below the latest time seen before them
  std::int32_t firstIndex = -1;  // index of the first such point; -1 when there is none
};

// Times compare as unsigned numbers; a point equal to the latest time is in order.
BackwardPoints CountBackwardPoints(std::span<const TrackPoint> points);

// Keeps point 0 and every point whose time is not below the last kept one,
// moved down in order. Returns the new count; the slots behind it keep
// whatever they held.
std::int32_t RemoveBackwardPoints(std::span<TrackPoint> points);

inline constexpr char kAnalyzeTrackCaption[] = "Analyze track";
inline constexpr char kReadTrackLogCaption[] = "Read track log";

// The warning after a download; firstIndex is 0-based, the text counts from 1.
std::string BackwardPointsWarningText(std::int32_t firstIndex);

// The Yes/No/Cancel question when a file is read; firstIndex is 0-based.
std::string BackwardPositionsQuestionText(std::int32_t firstIndex);

}  // namespace logvane::core
