#pragma once
// Appending a second track log read from a file to the one held, and the
// texts of the "New Track Log" dialog that offers it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/TrackLog.h"

namespace logvane::core {

inline constexpr char kNewTrackLogDialogTitle[] = "New Track Log";
inline constexpr char kOverwriteButtonText[] = "&Overwrite";
inline constexpr char kAppendButtonText[] = "&Append";
inline constexpr char kCancelButtonText[] = "&Cancel";

inline constexpr char kAppendTrackCaption[] = "Append track";
inline constexpr char kTrackOverlapsText[] = "New track overlaps current one";

// The three fields the dialog shows for one log: first and last point time
// as "%d-%02d-%02d  %02d:%02d:%02d" and the duration as "%02d:%02d:%02d".
// All empty for no points.
struct TrackSpanTexts {
  std::string first;
  std::string last;
  std::string duration;
};
TrackSpanTexts TrackSpanFieldTexts(std::span<const TrackPoint> points);

// True when the first new point is not later than the last current point
// (unsigned times). Never true when either side has no points.
bool TrackOverlaps(std::span<const TrackPoint> current, std::span<const TrackPoint> incoming);

enum class AppendStatus { Appended, Overlaps, OutOfMemory };

// The joined log to install: the current points then the new ones, the
// first new point no longer starting a segment.
struct JoinedTrack {
  AppendStatus status = AppendStatus::Appended;
  std::vector<TrackPoint> points;  // empty unless Appended
  std::int32_t logClass = 0;
  bool timesAreUtc = false;
  bool hasPressureAltitude = false;  // the new file's
};

// Overlaps: the caller shows kTrackOverlapsText (caption "Append track") and
// discards the new points. OutOfMemory: the caller gives the system-error
// report "Track log memory allocation". The current log is never changed.
JoinedTrack JoinTracks(std::span<const TrackPoint> current, std::span<const TrackPoint> incoming,
                       bool incomingHasPressureAltitude);

}  // namespace logvane::core
