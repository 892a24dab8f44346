#pragma once
// The speed-analysis filter: removes fixes that could only be reached at an
// implausible speed, judged against the speeds of the track itself.

#include <cstdint>
#include <span>

#include "core/TrackLog.h"

namespace logvane::core {

// Bit 31 of TrackPoint::flags marks kept points while the filter runs; it is
// clear again in every slot when the filter returns.
inline constexpr std::uint32_t kKeepMark = 1u << 31;

// The callers run the filter on at least this many points and report when
// fewer remain.
inline constexpr std::int32_t kMinFilterPoints = 10;

// Returns the new count with the kept points moved to the front in order,
// the count unchanged when nothing was removed, or 0 when no plausible
// stretch was found. Fewer than 2 points are returned as they are.
std::int32_t SpeedAnalysisFilter(std::span<TrackPoint> points);

// The integer speed limit (metres per second) the filter derives from the
// speed histogram of consecutive points.
std::int32_t SpeedAnalysisLimit(std::span<const TrackPoint> points);

inline constexpr char kPositionsRemovedText[] =
    "Position(s) have been removed during track speed analysis";
inline constexpr char kTooFewPositionsText[] = "Too few positions left after track speed analysis";

enum class SpeedFilterReport { None, PositionsRemoved, TooFewPositions };

// What the callers tell the user after filtering countBefore points down to
// countAfter; TooFewPositions when fewer than 10 remain.
SpeedFilterReport SpeedFilterReportFor(std::int32_t countBefore, std::int32_t countAfter);

// The text of a report, or nullptr for None.
const char* SpeedFilterReportText(SpeedFilterReport report);

}  // namespace logvane::core
