#include "core/Waypoint.h"

#include <new>

namespace logvane::core {
namespace {

constexpr std::size_t kFirstListRoom = 50;
constexpr std::size_t kFirstCollectRoom = 100;

// Doubles the room of a list when it is full, as the instruments' lists grow.
void MakeRoom(std::vector<Waypoint>& items, std::size_t& capacity, std::size_t firstRoom) {
  if (capacity == 0) capacity = firstRoom;
  if (items.size() >= capacity) capacity *= 2;
  items.reserve(capacity);
}

}  // namespace

std::string OverwriteQuestionText(const std::string& id) {
  return "Waypoint " + id + " already exists, overwrite ?";
}

InsertResult InsertWaypoint(WaypointList& list, const Waypoint& waypoint,
                            const OverwriteQuestion& askOverwrite) {
  try {
    if (list.capacity == 0) MakeRoom(list.items, list.capacity, kFirstListRoom);
    for (Waypoint& existing : list.items) {
      if (existing.id != waypoint.id) continue;
      if (askOverwrite && askOverwrite(existing, waypoint)) {
        existing = waypoint;
        return InsertResult::Replaced;
      }
    }
    MakeRoom(list.items, list.capacity, kFirstListRoom);
    list.items.push_back(waypoint);
    return InsertResult::Appended;
  } catch (const std::bad_alloc&) {
    return InsertResult::Failed;
  }
}

std::string CommentForUpload(const Waypoint& waypoint, CommentMode mode) {
  switch (mode) {
    case CommentMode::Unchanged:
      return waypoint.comment;
    case CommentMode::IdWhenEmpty:
      return waypoint.comment.empty() ? waypoint.id : waypoint.comment;
    case CommentMode::IdAndComment: {
      std::string text = waypoint.id + " " + waypoint.comment;
      if (text.size() > kWaypointCommentMax) text.resize(kWaypointCommentMax);
      return text;
    }
    case CommentMode::IdOnly:
      return waypoint.id;
  }
  return waypoint.comment;
}

CollectedWaypoints CollectSelectedWaypoints(const WaypointList& list,
                                            const std::vector<bool>& selected, CommentMode mode) {
  CollectedWaypoints out;
  for (std::size_t i = 0; i < list.items.size() && i < selected.size(); ++i) {
    if (!selected[i]) continue;
    MakeRoom(out.items, out.capacity, kFirstCollectRoom);
    Waypoint copy = list.items[i];
    copy.comment = CommentForUpload(copy, mode);
    out.items.push_back(std::move(copy));
  }
  return out;
}

}  // namespace logvane::core
