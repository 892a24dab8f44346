#pragma once
// The window front end: the Ui seam on Qt 6 Widgets. Every call may come
// from any thread; calls from other threads are carried out on the Qt
// main thread while the caller waits. A QApplication must exist.

#include <QPointer>
#include <memory>
#include <type_traits>

#include "ui/Ui.h"
#include "ui/qt/MainWindow.h"
#include "ui/qt/TrackViewWidget.h"

namespace logvane::shell {
class Shell;
}

namespace logvane::ui::qt {

// True when a window can be seen: an X11 or Wayland display, or a Qt
// platform named in QT_QPA_PLATFORM that draws on a screen (not the
// "offscreen" and "minimal" ones, whose windows nobody can see or answer).
bool DisplayAvailable();

class QtUi final : public Ui {
 public:
  QtUi();
  ~QtUi() override;

  // MessageBoxes, StatusLines
  Answer showMessage(const Message& message) override;
  void setStatusText(std::string_view text) override;
  void setInstrumentText(std::string_view text) override;
  void showProgress(const Progress& progress) override;
  void clearProgress() override;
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
  // Dialogs: the skins of ui/qt/Dialogs.h.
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
  // TrackViewWindow: the one window of ui/qt/TrackViewWidget.h.
  void showTrackView(std::shared_ptr<shell::TrackView> view) override;
  void closeTrackView() override;
  // The open track view window, or null.
  TrackViewWidget* trackViewWidget() const { return trackView_.data(); }

  // Shows the window normally and raises it.
  void showWindowNormally();

  // Connects the window to the shell: commands, the check box, the close
  // box, the enabled commands, and the main-thread queue of the workers.
  // When the exit processing has run, the window closes and the event loop
  // ends.
  void attach(shell::Shell& shell);
  void detach();

  MainWindow& window() { return *window_; }

  // The program is asked to end without a question (a signal): at once
  // when no dialog's loop runs; otherwise the open dialogs are cancelled
  // (and any that opens meanwhile), and the exit processing runs once the
  // last of their loops has ended and the code that asked for them has
  // gone on.
  void requestEnd();

 private:
  class ModalLoop;
  // Runs f, which runs a modal dialog, on the window's thread (OnGui: a
  // call that does not run answers withdrawn).
  template <class F>
  auto runModal(std::invoke_result_t<F> withdrawn, F&& f);
  void afterCommand();
  // The owner of a box or dialog: the open modal dialog, else the window
  // when it is shown.
  QWidget* owner() const;

  std::unique_ptr<MainWindow> window_;
  QPointer<TrackViewWidget> trackView_;
  bool highlightPending_ = false;
  shell::Shell* shell_ = nullptr;
  int modalDepth_ = 0;  // dialog loops running (window thread only)
  bool endRequested_ = false;
};

// The interactive program: shows the window of an initialised shell and
// runs the event loop until the exit processing has ended it.
void RunMainWindow(shell::Shell& shell, QtUi& ui);

}  // namespace logvane::ui::qt
