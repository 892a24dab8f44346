#pragma once
// The front end without a window: message boxes are printed as
// "caption: text" on standard error and answered with their default button,
// unless a responder (a test's script) answers instead. File dialogs are
// cancelled and modal dialogs confirmed in the state they open with (or
// cancelled when that state would be refused), unless a responder answers.
// The rest of the window (title, check marks, the list, the clipboard) is
// kept in memory where tests can read it.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/Form.h"
#include "ui/Ui.h"

namespace logvane::ui::headless {

class HeadlessUi : public Ui {
 public:
  // Returns an answer, or nothing to take the default button.
  using Responder = std::function<std::optional<Answer>(const Message&)>;
  // Returns the dialog's result, or nothing to cancel it.
  using FileResponder = std::function<std::optional<FileDialogResult>(const FileDialogRequest&)>;
  // May fill the form's fields; returns Ok to press OK, Cancel, or nothing
  // for the default handling.
  using FormResponder = std::function<std::optional<DialogResult>(Form&)>;

  explicit HeadlessUi(std::ostream& errors);

  // MessageBoxes, StatusLines
  Answer showMessage(const Message& message) override;
  void setStatusText(std::string_view text) override;
  void setInstrumentText(std::string_view text) override;

  // WindowFrame
  void setTitle(std::string_view title) override;
  void setCommandChecked(int commandId, bool checked) override;
  int largeWindowHeight() override;
  void setWindowHeight(int height, bool atTop) override;

  // ListView
  void clearList() override;
  int loadColumns(const std::vector<ListColumn>& columns) override;
  int loadRows(const CellTextSource* source, int count, int selectIndex) override;
  void selectRow(int row) override;
  void selectAllRows() override;
  int nextSelectedRow(int after) override;

  // FileDialogs, Clipboard
  FileDialogResult runFileDialog(const FileDialogRequest& request) override;
  bool setClipboardText(std::string_view text) override;

  // Dialogs: each one is handled by runForm.
  DialogResult runTrackList(protocols::flytec::TrackListForm& form) override;
  DialogResult runSplitLog(shell::SplitLogForm& form) override;
  DialogResult runTrackGapTime(shell::TrackGapTimeForm& form) override;
  DialogResult runNewTrackLog(shell::NewTrackLogForm& form) override;
  DialogResult runRotateTrack(shell::RotateTrackForm& form) override;
  DialogResult runOwnerName(shell::OwnerNameForm& form) override;
  DialogResult runIgcFileFormat(shell::IgcFileFormatForm& form) override;
  DialogResult runSaveRawIgc(shell::SaveRawIgcForm& form) override;
  DialogResult runModifyWaypointId(formats::waypoints::ModifyWaypointIdForm& form) override;
  DialogResult runLoopFlightGap(shell::LoopFlightGapForm& form) override;
  DialogResult runTrackChoice(formats::TrackChoiceForm& form) override;
  DialogResult runFlightStatistics(analysis::FlightStatisticsForm& form) override;
  DialogResult runOlcStatistics(analysis::OlcForm& form) override;
  DialogResult runComPort(shell::ComPortForm& form) override;
  DialogResult runAbout(shell::AboutForm& form) override;
  DialogResult runDistance(shell::DistanceForm& form) override;
  DialogResult runCoordinates(shell::CoordinateForm& form) override;
  DialogResult runWaypointEditor(shell::WaypointEditorForm& form) override;
  DialogResult runCtrEdit(shell::CtrEditForm& form) override;
  DialogResult runCtrNotice(airspace::CtrNoticeForm& form) override;

  // TrackViewWindow: no window to draw in; the view is only kept, for tests.
  void showTrackView(std::shared_ptr<shell::TrackView> view) override;
  void closeTrackView() override;
  std::shared_ptr<shell::TrackView> trackView() const;

  // The handling of every modal dialog: without a responder the dialog is
  // confirmed when its OK accepts the state it opens with, else
  // cancelled. A responder may fill the fields and press OK (a refusal's
  // message is shown and the responder asked again) or Cancel.
  DialogResult runForm(Form& form);

  // The titles of the dialogs that were opened, in order.
  std::vector<std::string> dialogs() const;

  // For a person at a terminal: each status text is also printed on the
  // errors stream after prefix, at most one line per interval (the first
  // at once), so that a long download shows it is alive.
  void echoStatus(std::string prefix, std::chrono::milliseconds interval);

  void setResponder(Responder responder);
  void setFileResponder(FileResponder responder);
  void setFormResponder(FormResponder responder);
  void setLargeWindowHeight(int height);

  // What was shown so far, for tests and for the batch run's record.
  std::vector<Message> messages() const;
  std::string statusText() const;
  std::string instrumentText() const;
  std::string title() const;
  std::optional<bool> commandChecked(int commandId) const;
  int windowHeight() const;
  int windowHeightChanges() const;
  std::vector<FileDialogRequest> fileDialogs() const;
  std::string clipboardText() const;

  // The list as it would be drawn.
  std::vector<ListColumn> columns() const;
  int rowCount() const;
  std::string cell(int row, int column) const;
  std::vector<int> selectedRows() const;
  int focusedRow() const;

 private:
  mutable std::mutex mutex_;
  std::ostream& errors_;
  Responder responder_;
  FileResponder fileResponder_;
  FormResponder formResponder_;
  std::vector<Message> messages_;
  std::string status_;
  std::optional<std::chrono::milliseconds> echoInterval_;
  std::string echoPrefix_;
  std::optional<std::chrono::steady_clock::time_point> lastEcho_;
  std::string instrument_;
  std::string title_;
  std::map<int, bool> checks_;
  int largeHeight_ = 600;
  int windowHeight_ = 310;
  int windowHeightChanges_ = 0;
  std::vector<FileDialogRequest> fileDialogs_;
  std::vector<std::string> dialogs_;
  std::string clipboard_;
  std::shared_ptr<shell::TrackView> trackView_;

  std::vector<ListColumn> columns_;
  const CellTextSource* source_ = nullptr;
  int rows_ = 0;
  std::vector<bool> selected_;
  int focused_ = -1;
};

}  // namespace logvane::ui::headless
