#pragma once
// Waypoints and the one current waypoint list, with insertion and the
// collection of selected waypoints for uploads.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/GpsTime.h"
#include "core/Semicircle.h"

namespace logvane::core {

inline constexpr std::size_t kWaypointIdMax = 6;
inline constexpr std::size_t kWaypointCommentMax = 40;
inline constexpr std::size_t kWaypointSourceTextMax = 80;
inline constexpr std::uint32_t kNewWaypointSymbol = 18;

struct Waypoint {
  Semicircle latitude = 0;
  Semicircle longitude = 0;
  std::int32_t altitude = 0;  // metres
  std::string id;  // up to 6 characters
  std::string comment;  // up to 40 characters
  GpsTime time = 0;
  std::uint32_t symbol = kNewWaypointSymbol;

  friend bool operator==(const Waypoint&, const Waypoint&) = default;
};

// Room grows by doubling from a starting room, as the instruments' lists do;
// capacity is kept so that callers and tests see the same growth.
struct WaypointList {
  std::vector<Waypoint> items;
  std::size_t capacity = 0;
  std::string sourceText;  // up to 80 characters

  std::int32_t count() const { return static_cast<std::int32_t>(items.size()); }
};

enum class CommentMode : std::int32_t {
  Unchanged = 0,
  IdWhenEmpty = 1,
  IdAndComment = 2,
  IdOnly = 3,
};

// Asked when the new waypoint's ID equals an existing one: "Waypoint %s
// already exists, overwrite ?". True replaces that entry.
using OverwriteQuestion = std::function<bool(const Waypoint& existing, const Waypoint& incoming)>;

// Failed: no room could be allocated; the list is unchanged and the caller
// reports "Waypoint memory allocation".
enum class InsertResult { Replaced, Appended, Failed };

InsertResult InsertWaypoint(WaypointList& list, const Waypoint& waypoint,
                            const OverwriteQuestion& askOverwrite);

// The text of the overwrite question for an ID.
std::string OverwriteQuestionText(const std::string& id);

struct CollectedWaypoints {
  std::vector<Waypoint> items;
  std::size_t capacity = 0;
};

// Copies the waypoints whose index is selected, in list order, and rewrites
// each copy's comment by the mode.
CollectedWaypoints CollectSelectedWaypoints(const WaypointList& list,
                                            const std::vector<bool>& selected, CommentMode mode);

std::string CommentForUpload(const Waypoint& waypoint, CommentMode mode);

}  // namespace logvane::core
