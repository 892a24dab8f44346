#pragma once
// Synthetic test tracks: lines of "easting,northing,steps" (metres from the
// start, in the UTM plane) become a track that starts at 60 N, 10 E at
// 2009-07-01 12:00:00 UTC and walks in equal steps, one second apart, from
// each offset to the next.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/TrackLog.h"

namespace logvane::analysis {

// The decoder stops with an allocation failure beyond this many points.
inline constexpr std::int64_t kMaxSyntheticPoints = 1000000;

inline constexpr char kBadParameterText[] = "Bad parameter";
inline constexpr char kDecodeFileCaption[] = "Decode file";

enum class SyntheticTrackStatus { Complete, BadParameter, TooManyPoints };

struct SyntheticTrack {
  std::vector<core::TrackPoint> points;  // kept up to a failing line
  SyntheticTrackStatus status = SyntheticTrackStatus::Complete;
};

// Decodes the lines of text; a line counts only when a CR or LF follows
// it, and a run of line ends counts as one. The first point starts a
// segment; every point has altitude 0.
SyntheticTrack DecodeSyntheticTrack(std::string_view text);

}  // namespace logvane::analysis
