#pragma once
// The skins of the modal dialogs: each binds its form's fields to plain
// widgets (named after the control ids where the program has them), hands
// OK to the form's accept(), shows a refusal's message and stays open, and
// goes where the form asks to be placed, kept on the screen. They run on
// the Qt main thread; QtUi carries calls from other threads there.

#include <QWidget>

#include "ui/Form.h"
#include "ui/Ui.h"

namespace logvane::ui::qt {

// A message box owned by owner (none: a window of its own).
Answer RunMessageBox(QWidget* owner, const Message& message);

DialogResult RunTrackListDialog(QWidget* owner, protocols::flytec::TrackListForm& form);
DialogResult RunSplitLogDialog(QWidget* owner, shell::SplitLogForm& form);
DialogResult RunTrackGapTimeDialog(QWidget* owner, shell::TrackGapTimeForm& form);
DialogResult RunNewTrackLogDialog(QWidget* owner, shell::NewTrackLogForm& form);
DialogResult RunRotateTrackDialog(QWidget* owner, shell::RotateTrackForm& form);
DialogResult RunOwnerNameDialog(QWidget* owner, shell::OwnerNameForm& form);
DialogResult RunIgcFileFormatDialog(QWidget* owner, shell::IgcFileFormatForm& form);
DialogResult RunSaveRawIgcDialog(QWidget* owner, shell::SaveRawIgcForm& form);
DialogResult RunLoopFlightGapDialog(QWidget* owner, shell::LoopFlightGapForm& form);
DialogResult RunTrackChoiceDialog(QWidget* owner, formats::TrackChoiceForm& form);
DialogResult RunModifyWaypointIdDialog(QWidget* owner, formats::waypoints::ModifyWaypointIdForm& form);

// The buttons of "Modify waypoint ID".
inline constexpr const char* kModifyIdYesName = "yes";
inline constexpr const char* kModifyIdYesToAllName = "yesToAll";
inline constexpr const char* kModifyIdNoName = "no";

// The loop flight gap's field.
inline constexpr const char* kLoopFlightGapName = "gap";
// The file readers' track choice list.
inline constexpr const char* kTrackChoiceListName = "tracks";

// The object names of the buttons without a control id of their own.
inline constexpr const char* kOkButtonName = "ok";
inline constexpr const char* kCancelButtonName = "cancel";

}  // namespace logvane::ui::qt
