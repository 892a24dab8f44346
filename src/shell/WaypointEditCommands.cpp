/*
 * Runs the waypoint editor for a new or a selected waypoint and puts the confirmed copy into the
 * waypoint list. Both commands pass the stored editor memory to a form and take it back when the
 * dialog ends. The list changes only after OK, and the waypoint view is then shown again.
 */
#include "shell/WaypointEditCommands.h"

#include "core/GpsTime.h"
#include "shell/WaypointCommands.h"

namespace logvane::shell {

void WaypointEditCommands::registerCommands() {
  context_.shell.setCommand(cmd::kNewWaypoint, [this] { newWaypoint(); });
  context_.shell.setCommand(cmd::kEditWaypoint, [this] { editWaypoint(); });
}

void WaypointEditCommands::newWaypoint() {
  ui::Ui& ui = context_.ui();
  if (context_.state().busy) {
    ui::ShowError(ui, "Busy GPS driver", kNewWaypointCaption);
    return;
  }
  WaypointEditorForm form =
      WaypointEditorForm::ForNew(memory_, core::CalendarToGpsTime(core::CurrentUtcCalendar()));
  const ui::DialogResult result = ui.runWaypointEditor(form);
  // Stored before the result is looked at, so a cancelled dialog also keeps its UTM mode and
  // position.
  memory_ = form.memory();
  if (result != ui::DialogResult::Ok) return;
  if (InsertWaypointAsking(ui, context_.state().waypoints, form.workingCopy()) == core::InsertResult::Failed) return;
  context_.shell.lists().showView(ViewMode::Waypoints, true);
}

void WaypointEditCommands::editWaypoint() {
  const std::optional<std::vector<std::int32_t>> rows = SelectedWaypointRows(context_, kEditWaypointCaption);
  if (!rows) return;
  core::WaypointList& list = context_.state().waypoints;
  const std::int32_t row = rows->front();
  WaypointEditorForm form = WaypointEditorForm::ForEdit(memory_, list.items[static_cast<std::size_t>(row)]);
  const ui::DialogResult result = context_.ui().runWaypointEditor(form);
  memory_ = form.memory();
  // The row must still lie in the list when the dialog has ended.
  if (result != ui::DialogResult::Ok || row >= list.count()) return;
  list.items[static_cast<std::size_t>(row)] = form.workingCopy();
  context_.shell.lists().showView(ViewMode::Waypoints, true);
  context_.shell.lists().selectRow(row);
}

}  // namespace logvane::shell
