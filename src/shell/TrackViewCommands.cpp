#include "shell/TrackViewCommands.h"

#include <algorithm>
#include <span>
#include <utility>

#include "core/TrackParts.h"

namespace logvane::shell {

namespace {

// The track log row of each collected point: the points keep their order
// within the chosen parts, so each is found at or after the last one's row.
std::vector<std::int32_t> RowsOfCollected(std::span<const core::TrackPoint> log,
                                          std::span<const core::TrackPoint> collected) {
  std::vector<std::int32_t> rows;
  rows.reserve(collected.size());
  std::size_t cursor = 0;
  for (const core::TrackPoint& point : collected) {
    std::size_t found = log.size();
    for (std::size_t tried = 0; tried < log.size(); ++tried) {
      const std::size_t i = (cursor + tried) % log.size();
      if (log[i] == point) {
        found = i;
        break;
      }
    }
    if (found == log.size()) return {};
    rows.push_back(static_cast<std::int32_t>(found));
    cursor = found + 1;
  }
  return rows;
}

// Draws a course of the flight statistics when every one of its turn points
// is still among the points shown (same time and place): a log changed or
// replaced since, or another selection, shows no stale course.
void AddCourseIfShown(TrackView& view, std::span<const core::TrackPoint> shown,
                      std::span<const core::TrackPoint> turnPoints, bool closed) {
  std::vector<core::SemicirclePosition> positions;
  for (const core::TrackPoint& turn : turnPoints) {
    const bool found = std::any_of(shown.begin(), shown.end(), [&turn](const core::TrackPoint& p) {
      return p.time == turn.time && p.latitude == turn.latitude && p.longitude == turn.longitude;
    });
    if (!found) return;
    positions.push_back({turn.latitude, turn.longitude});
  }
  view.addCourse(positions, closed);
}

}  // namespace

std::shared_ptr<TrackView> BuildSelectedTrackView(CommandContext& context) {
  ui::Ui& ui = context.ui();
  if (context.shell.lists().viewCheck(kShowTrackCaption, ViewMode::TrackLog) != 0) return nullptr;
  const std::vector<core::TrackPoint>& log = context.state().trackLog.points;
  if (log.empty()) return nullptr;
  const std::vector<std::int32_t> rows = context.selectedRows();
  core::CollectedPoints collected = core::CollectSelectedPoints(log, rows, context.partOptions());
  if (collected.result < 0) {
    ui::ShowError(ui, core::kTrackLogMemoryAllocationText, kShowTrackCaption);
    return nullptr;
  }
  if (collected.result == 0) {
    ui::ShowError(ui, "No positions selected", kShowTrackCaption);
    return nullptr;
  }
  if (collected.result == 1) {
    ui::ShowError(ui, "Less than 2 positions selected", kShowTrackCaption);
    return nullptr;
  }
  collected.points.resize(static_cast<std::size_t>(collected.result));
  std::vector<std::int32_t> collectedRows = RowsOfCollected(log, collected.points);
  auto view = std::make_shared<TrackView>(collected.points, std::move(collectedRows));
  const analysis::OptimisedCourse& course = context.state().optimisedCourse;
  AddCourseIfShown(*view, collected.points, course.freeDistance, false);
  AddCourseIfShown(*view, collected.points, course.triangle, true);
  return view;
}

std::vector<std::int32_t> SelectedTrackRows(Shell& shell) {
  std::vector<std::int32_t> rows;
  if (shell.state().viewMode != ViewMode::TrackLog) return rows;
  const auto count = static_cast<std::int32_t>(shell.state().trackLog.points.size());
  for (int row = shell.lists().nextSelectedRow(-1); row >= 0 && row < count;
       row = shell.lists().nextSelectedRow(row)) {
    rows.push_back(row);
  }
  return rows;
}

void TrackViewCommands::registerCommands() {
  context_.shell.setCommand(cmd::kShowTrack, [this] { showTrack(); });
}

void TrackViewCommands::showTrack() {
  context_.ui().closeTrackView();
  std::shared_ptr<TrackView> view = BuildSelectedTrackView(context_);
  if (view) context_.ui().showTrackView(std::move(view));
}

}  // namespace logvane::shell
