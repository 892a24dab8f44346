#pragma once
// Splitting a track into parts at time gaps and segment starts, the texts
// of the "Split Log" dialog, and the collection of the points selected in
// the list followed by the choice of parts.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/TrackLog.h"

namespace logvane::core {

// TrackGapTime: a gap longer than this many seconds between consecutive
// points starts a new part.
inline constexpr std::uint32_t kDefaultTrackGapTime = 1200;
inline constexpr std::size_t kMaxTrackParts = 100;

struct TrackPart {
  std::int32_t first = 0;  // index of the first point
  std::int32_t last = 0;  // index of the last point, inclusive
  bool selected = false;
  friend bool operator==(const TrackPart&, const TrackPart&) = default;
};

// Parts in time order, at most 100; every part is marked selected. After 99
// closed parts the scan stops and the last part runs to the end of the
// points. Empty for no points.
std::vector<TrackPart> BuildPartTable(std::span<const TrackPoint> points, std::uint32_t trackGapTime);

// One line of the dialog's list: "%02d-%02d-%02d   %02d:%02d:%02d   %d:%02d:%02d"
// with the first point's day, month, full year and time, and the duration.
std::string SplitPartLineText(std::span<const TrackPoint> points, const TrackPart& part);

// All lines, newest part first: line r shows part PartIndexOfLine(r, parts.size()).
std::vector<std::string> SplitDialogLines(std::span<const TrackPoint> points,
                                          const std::vector<TrackPart>& parts);
std::int32_t PartIndexOfLine(std::int32_t line, std::size_t partCount);

// "Split track (%s, %s)" with port and instrument, or "Split track (%s)"
// when the instrument name is empty.
std::string SplitDialogTitle(std::string_view portName, std::string_view instrumentName);

inline constexpr char kSplitDialogText1[] = "The track contains several parts.";
inline constexpr char kSplitDialogText2[] = "Select the part(s) to save.";

// Asked with the points and their part table when a track has several
// parts. Returns the indices of the chosen parts (into the table, which is
// in time order), or nothing when cancelled. The dialog keeps OK without a
// selection from answering; an empty choice would move nothing and give 0
// like a cancel.
using PartChooser = std::function<std::optional<std::vector<std::int32_t>>(
    std::span<const TrackPoint> points, const std::vector<TrackPart>& parts)>;

struct PartOptions {
  std::uint32_t trackGapTime = kDefaultTrackGapTime;
  bool noSplit = false;  // a batch run with NOSPLIT keeps every point
  PartChooser chooser;  // no chooser acts as a cancel
};

// Moves the points of the chosen parts, part after part in time order, to
// the front and returns their total. Fewer than 2 points, noSplit or a single
// part return the count untouched; a cancelled choice returns 0 and leaves
// the points as they were.
std::int32_t ChooseParts(std::span<TrackPoint> points, const PartOptions& options);

inline constexpr char kTrackLogMemoryAllocationText[] = "Track log memory allocation";

struct CollectedPoints {
  std::int32_t result = 0;  // kept points, 0 for none or cancelled, -1 when room failed
  std::vector<TrackPoint> points;  // the copy, result points long when result > 0
};

// Copies the points at the selected list indices (in list order; indices
// outside the track are skipped) and chooses parts on the copy.
CollectedPoints CollectSelectedPoints(std::span<const TrackPoint> points,
                                      std::span<const std::int32_t> selectedIndices,
                                      const PartOptions& options);

}  // namespace logvane::core
