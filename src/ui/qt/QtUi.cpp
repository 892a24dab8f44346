/*
 * Carries the program's Ui calls to the Qt main window, whichever thread they come from. OnGui
 * runs a call directly on the window's thread, or queues it there and blocks the caller until the
 * call has finished, been dropped or been aborted; runModal does the same and also counts the
 * dialog loop it opens. That count and endRequested_ decide whether a request to end acts at once
 * or waits for the counted dialogs to close. RunMainWindow holds the order together: attach,
 * signal handling, event loop, detach. The handlers reach the shell through shell_ and do nothing
 * once detach() has set it to null.
 */
#include "ui/qt/QtUi.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include "shell/Commands.h"
#include "shell/Shell.h"
#include "shell/TrackViewCommands.h"
#include "ui/WorkerCalls.h"
#include "ui/qt/CtrDialogs.h"
#include "ui/qt/Dialogs.h"
#include "ui/qt/SmallDialogs.h"
#include "ui/qt/OlcDialog.h"
#include "ui/qt/StatisticsDialog.h"

namespace logvane::ui::qt {

namespace {

// A call carried over to the window's thread while its caller waits.
template <class Result>
struct CarriedCall {
  // Changes only under the mutex. Queued goes to Running when the window's thread takes the call,
  // or to GivenUp when the caller stops waiting. Running cannot be given up, because the function
  // then uses the caller's stack.
  enum class State { Queued, Running, Done, GivenUp };
  std::mutex mutex;
  std::condition_variable changed;
  State state = State::Queued;
  // Empty after Done means that the call never ran, and the caller then answers withdrawn.
  std::optional<Result> result;

  // The first finish wins. After a normal run the DropGuard calls this again with nullopt, and the
  // test for Done keeps that from wiping out the result.
  void finish(std::optional<Result> r) {
    {
      std::lock_guard lock(mutex);
      if (state == State::Done) return;
      result = std::move(r);
      state = State::Done;
    }
    // Notified after the lock is released, so the woken caller does not run straight into a held
    // mutex.
    changed.notify_all();
  }
};

// Ends the caller's wait when the queued call is dropped without running
// (the window goes, the event loop has ended).
template <class Result>
class DropGuard {
 public:
  // Held through a shared_ptr in the queued lambda, so that copies of the lambda share one guard
  // and it fires when the last of them is gone, run or not.
  explicit DropGuard(std::shared_ptr<CarriedCall<Result>> call) : call_(std::move(call)) {}
  ~DropGuard() { call_->finish(std::nullopt); }
  DropGuard(const DropGuard&) = delete;
  DropGuard& operator=(const DropGuard&) = delete;

 private:
  std::shared_ptr<CarriedCall<Result>> call_;
};

// Runs f on the thread of the window; from another thread the caller
// waits for it. A call that does not run, because it was dropped or
// because the calling worker's access was aborted before it came up,
// answers withdrawn (see ui/WorkerCalls.h).
template <class F>
auto OnGui(QObject& context, std::invoke_result_t<F> withdrawn, F&& f) -> std::invoke_result_t<F> {
  using Result = std::invoke_result_t<F>;
  using State = typename CarriedCall<Result>::State;
  // On the window's own thread the call must run here: queued, it would wait for an event loop
  // that this very wait is blocking. This also lets Ui calls nest, as showTrackView does with
  // closeTrackView.
  if (QThread::currentThread() == context.thread()) return f();
  const core::AbortSignal* abort = CallerAbort();
  // Shared between both threads, since a caller that gives up returns while the queued lambda
  // still exists.
  auto call = std::make_shared<CarriedCall<Result>>();
  auto guard = std::make_shared<DropGuard<Result>>(call);
  // f is captured by reference, though it lives on the caller's stack. That holds because the
  // lambda touches f only after setting Running, and from then on the caller waits for Done. If
  // the caller gave up first, the lambda sees GivenUp and leaves f and abort alone.
  QMetaObject::invokeMethod(
      &context,
      [call, guard, abort, &f] {
        bool run = false;
        {
          std::lock_guard lock(call->mutex);
          if (call->state != State::Queued) return;  // the caller gave up
          // Looked at under the lock, while the state is still Queued: the caller is then
          // certainly still waiting, so the abort signal it supplied can be read.
          run = abort == nullptr || !abort->raised();
          if (run) call->state = State::Running;
        }
        // The lock has been released by now; finish() takes the same mutex and would deadlock
        // inside the block above.
        if (!run) return call->finish(std::nullopt);  // aborted before it came up
        call->finish(f());
      },
      Qt::QueuedConnection);
  // If the caller kept its reference, a dropped call would not destroy the guard, and the wait
  // below would never end.
  guard.reset();  // the queued call holds it now
  std::unique_lock lock(call->mutex);
  while (call->state != State::Done) {
    // Only a call that has not started can be abandoned. Once it is Running, an abort has no
    // effect here and the caller waits for the real result.
    if (call->state == State::Queued && abort != nullptr && abort->raised()) {
      call->state = State::GivenUp;
      return withdrawn;
    }
    // The abort flag has no wakeup of its own here: look at it now and then.
    call->changed.wait_for(lock, std::chrono::milliseconds(20));
  }
  // An empty result comes from the DropGuard or from an abort noticed on the window's thread; both
  // answer withdrawn.
  return call->result ? std::move(*call->result) : withdrawn;
}

// Form for calls without a result. It wraps f to return true; the bool is discarded, so the caller
// is not told whether the call ran.
template <class F>
void OnGui(QObject& context, F&& f) {
  OnGui(context, false, [&f] {
    f();
    return true;
  });
}

// "*.*" means every file, which is "*" here.
QString FilterText(const FileFilter& filter) {
  // With pattern "*.*" and name "All files" this gives "All files (*)". A name that already has a
  // parenthesis keeps its own pattern, with just "(*.*)" rewritten: "All files (*.*)" also becomes
  // "All files (*)", while "IGC (*.igc)" stays as it is.
  const QString pattern = filter.pattern == "*.*" ? QStringLiteral("*") : FromLatin1(filter.pattern);
  const QString name = FromLatin1(filter.name);
  if (name.contains(QLatin1Char('('))) {
    return QString(name).replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
  }
  return name + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

// SIGTERM, SIGINT and SIGHUP (the session ends, the terminal closes) ask
// the program to end (QtUi::requestEnd): through the exit processing,
// which saves the settings, without a question, and never from inside a
// dialog's loop. The handler only writes a byte into a pipe that the event
// loop watches.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> onSignal) {
    // Without a pipe no handler is installed, the signals keep their former effect, and pipe_[0]
    // stays -1, which tells the destructor that there is nothing to undo. Non-blocking ends matter
    // twice: the handler must not hang on a full pipe, and the read loop must stop when the pipe
    // is empty.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // Set before the handlers are installed, so that the first signal already finds the pipe.
    writeEnd_ = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this, onSignal = std::move(onSignal)] {
                       char byte;
                       // Empties the pipe before acting, so several signals that arrive together
                       // lead to one onSignal().
                       while (::read(pipe_[0], &byte, 1) == 1) {
                       }
                       onSignal();
                     });
    struct sigaction action {};
    action.sa_handler = &TerminationSignals::Handle;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by one of these signals are restarted where the system allows it,
    // instead of failing with EINTR in unrelated code.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], &action, &previous_[i]);
    }
  }
  ~TerminationSignals() {
    if (pipe_[0] < 0) return;
    // Taken down in the reverse order: the old handlers come back first, then the descriptor is
    // withdrawn, then the notifier goes, and only then are the ends closed. A notifier must not
    // outlive the descriptor it watches.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    writeEnd_ = -1;
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
  // Runs in signal context, where little more than write() is allowed: no Qt call, lock or
  // allocation belongs here.
  static void Handle(int) {
    const int fd = writeEnd_;
    if (fd >= 0) {
      const char byte = 1;
      [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
  }
  // Static because a signal handler gets no object pointer, so only one TerminationSignals may
  // exist at a time. -1 means no pipe.
  static inline volatile std::sig_atomic_t writeEnd_ = -1;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previous_[std::size(kSignals)] {};
};

// Cancels every modal dialog that is shown; true when there was one.
bool CancelModalDialogs() {
  bool any = false;
  // Looks at all top-level widgets, not just the active one, because dialogs can be stacked;
  // rejecting them all lets the nested loops unwind one after another.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog == nullptr || !dialog->isVisible() || !dialog->isModal()) continue;
    dialog->reject();
    any = true;
  }
  return any;
}

}  // namespace

// Counts a dialog's loop while it runs. While the program is asked to end,
// the dialog is cancelled as soon as it shows; when the last loop ends,
// the end goes on from the event loop.
class QtUi::ModalLoop {
 public:
  explicit ModalLoop(QtUi& ui) : ui_(ui) {
    // The count needs no lock, because runModal builds this object inside OnGui, on the window's
    // thread.
    ++ui_.modalDepth_;
    if (ui_.endRequested_) CancelWhenShown(ui_);
  }
  ~ModalLoop() {
    if (--ui_.modalDepth_ == 0 && ui_.endRequested_) {
      // Queued, not called directly: the code that opened the dialog is still on the stack and has
      // yet to use its answer. It runs on before the exit processing starts.
      QMetaObject::invokeMethod(ui_.window_.get(), [ui = &ui_] { ui->requestEnd(); }, Qt::QueuedConnection);
    }
  }
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;

  // Runs in the dialog's loop: cancels it once it is there.
  static void CancelWhenShown(QtUi& ui) {
    // A zero timer fires only when an event loop turns, normally the new dialog's own. If no modal
    // dialog is visible yet, it arms itself again; it stops after a cancel, or when the count is
    // back to 0 because the dialog closed by itself.
    QTimer::singleShot(0, ui.window_.get(), [ui = &ui] {
      if (ui->modalDepth_ > 0 && !CancelModalDialogs()) CancelWhenShown(*ui);
    });
  }

 private:
  QtUi& ui_;
};

// The ModalLoop is made inside the carried call, so a call that is withdrawn never touches the
// count, and the count drops only after f has returned.
template <class F>
auto QtUi::runModal(std::invoke_result_t<F> withdrawn, F&& f) {
  return OnGui(*window_, std::move(withdrawn), [this, &f] {
    const ModalLoop loop(*this);
    return f();
  });
}

void QtUi::requestEnd() {
  // Set before the test, so that a ModalLoop that starts or ends from now on sees it. With a loop
  // running, this call only cancels; the last ~ModalLoop queues a second call, which finds the
  // count at 0 and ends the program.
  endRequested_ = true;
  if (modalDepth_ > 0) {
    CancelModalDialogs();
    return;
  }
  // Must precede close(): the close handler asks its question unless the shell already reports
  // that quitting was requested.
  if (shell_ != nullptr) shell_->exitProcessing();
  window_->close();
  QCoreApplication::quit();
}

// Reads only the environment, so it can be called before a QApplication exists. QT_QPA_PLATFORM,
// when not empty, decides alone: with "xcb" the answer is true even if DISPLAY is unset.
bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && platform[0] != '\0') {
    const std::string_view name(platform);
    // Compared by prefix because Qt allows parameters after the platform name, separated by a
    // colon.
    return !name.starts_with("offscreen") && !name.starts_with("minimal");
  }
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

QtUi::QtUi() : window_(std::make_unique<MainWindow>()) {}

// Needed although RunMainWindow detaches too: the shell must not keep a wakeup that posts to a
// destroyed window. A second detach() finds shell_ null and does no harm.
QtUi::~QtUi() { detach(); }

// Null while the window is hidden, so that a dialog then opens as a window of its own. Call it on
// the window's thread only, as the lambdas below do.
QWidget* QtUi::owner() const {
  // A dialog that is open owns what opens over it.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return window_->isVisible() ? window_.get() : nullptr;
}

// The withdrawn answer is worked out from the message before anything is queued, so it is ready
// even if the box never opens.
Answer QtUi::showMessage(const Message& message) {
  return runModal(WithdrawnAnswer(message), [this, &message] { return RunMessageBox(owner(), message); });
}

// The dialog works on the caller's form from the window's thread; no lock is needed, since the
// caller is blocked meanwhile. A withdrawn call answers Cancel, so callers treat it like a user
// who backed out. The form dialogs that follow through runModal work the same way.
DialogResult QtUi::runTrackList(protocols::flytec::TrackListForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunTrackListDialog(owner(), form); });
}

DialogResult QtUi::runSplitLog(shell::SplitLogForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunSplitLogDialog(owner(), form); });
}

DialogResult QtUi::runTrackGapTime(shell::TrackGapTimeForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunTrackGapTimeDialog(owner(), form); });
}

DialogResult QtUi::runNewTrackLog(shell::NewTrackLogForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunNewTrackLogDialog(owner(), form); });
}

DialogResult QtUi::runRotateTrack(shell::RotateTrackForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunRotateTrackDialog(owner(), form); });
}

DialogResult QtUi::runOwnerName(shell::OwnerNameForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunOwnerNameDialog(owner(), form); });
}

DialogResult QtUi::runIgcFileFormat(shell::IgcFileFormatForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunIgcFileFormatDialog(owner(), form); });
}

DialogResult QtUi::runSaveRawIgc(shell::SaveRawIgcForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunSaveRawIgcDialog(owner(), form); });
}

DialogResult QtUi::runModifyWaypointId(formats::waypoints::ModifyWaypointIdForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunModifyWaypointIdDialog(owner(), form); });
}

DialogResult QtUi::runLoopFlightGap(shell::LoopFlightGapForm& form) {
  return OnGui(*window_, DialogResult::Cancel,
               [this, &form] { return RunLoopFlightGapDialog(owner(), form); });
}

DialogResult QtUi::runTrackChoice(formats::TrackChoiceForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunTrackChoiceDialog(owner(), form); });
}

DialogResult QtUi::runCtrEdit(shell::CtrEditForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunCtrEditDialog(owner(), form); });
}

DialogResult QtUi::runCtrNotice(airspace::CtrNoticeForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunCtrNoticeDialog(owner(), form); });
}

DialogResult QtUi::runFlightStatistics(analysis::FlightStatisticsForm& form) {
  return OnGui(*window_, DialogResult::Cancel,
               [this, &form] { return RunFlightStatisticsDialog(owner(), form); });
}

DialogResult QtUi::runOlcStatistics(analysis::OlcForm& form) {
  return OnGui(*window_, DialogResult::Cancel, [this, &form] { return RunOlcDialog(owner(), form); });
}

DialogResult QtUi::runComPort(shell::ComPortForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunComPortDialog(owner(), form); });
}

DialogResult QtUi::runAbout(shell::AboutForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunAboutDialog(owner(), form); });
}

DialogResult QtUi::runDistance(shell::DistanceForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunDistanceDialog(owner(), form); });
}

DialogResult QtUi::runCoordinates(shell::CoordinateForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunCoordinateDialog(owner(), form); });
}

DialogResult QtUi::runWaypointEditor(shell::WaypointEditorForm& form) {
  return runModal(DialogResult::Cancel, [this, &form] { return RunWaypointEditorDialog(owner(), form); });
}

// showNormal() also brings back a minimised window; raise() then puts it above the others.
void QtUi::showWindowNormally() {
  OnGui(*window_, [this] {
    window_->showNormal();
    window_->raise();
  });
}

// The view is captured without copying its text, which is enough because the caller's buffer
// outlives the wait. A call made asynchronous here would need a copy.
void QtUi::setStatusText(std::string_view text) {
  OnGui(*window_, [this, text] { window_->statusLine().setText(FromLatin1(text)); });
}

void QtUi::setInstrumentText(std::string_view text) {
  OnGui(*window_, [this, text] { window_->instrumentLine().setText(FromLatin1(text)); });
}

void QtUi::showProgress(const Progress& progress) {
  OnGui(*window_, [this, progress] {
    QProgressBar& bar = window_->progressBar();
    if (progress.total > 0) {
      bar.setRange(0, progress.total);
      // QProgressBar ignores a value outside its range, so an overshoot such as 120 of 100 is
      // clamped to 100 rather than leaving the bar where it was.
      bar.setValue(std::clamp(progress.done, 0, progress.total));
    } else {
      bar.setRange(0, 0);  // no known end: the busy indicator
    }
    if (progress.remainingSeconds >= 0) {
      // 125 seconds show as "2m 5s". A negative remainder means that the time is unknown, and the
      // text is hidden below.
      bar.setFormat(QStringLiteral("%1m %2s")
                        .arg(progress.remainingSeconds / 60)
                        .arg(progress.remainingSeconds % 60));
    } else {
      bar.setFormat(QString());
    }
    bar.setTextVisible(progress.remainingSeconds >= 0);
    bar.show();
  });
}

void QtUi::clearProgress() {
  OnGui(*window_, [this] {
    window_->progressBar().hide();
    // Clears the old value, so that the next progress does not begin with it.
    window_->progressBar().reset();
  });
}

void QtUi::setTitle(std::string_view title) {
  OnGui(*window_, [this, title] { window_->setWindowTitle(FromLatin1(title)); });
}

void QtUi::setCommandChecked(int commandId, bool checked) {
  OnGui(*window_, [this, commandId, checked] { window_->setCommandChecked(commandId, checked); });
}

// The height in dialog units that fits on the screen below caption and menu. With 1040 pixels
// available, a caption of 30 and a menu of 22, 988 pixels are converted. Without any screen the
// present height is returned; a withdrawn call answers 0.
int QtUi::largeWindowHeight() {
  return OnGui(*window_, 0, [this] {
    const QScreen* screen = window_->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return window_->heightUnits();
    const QRect area = screen->availableGeometry();
    int caption = window_->frameGeometry().height() - window_->geometry().height();
    // A window that has not been shown has no frame yet, so both heights are equal and the
    // difference is 0; the style's title bar height stands in.
    if (caption <= 0) caption = window_->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int menu = window_->menuBar()->sizeHint().height();
    return window_->units().unitsFromPixelsY(area.height() - caption - menu);
  });
}

void QtUi::setWindowHeight(int height, bool atTop) {
  OnGui(*window_, [this, height, atTop] {
    window_->setHeightUnits(height);
    if (atTop) {
      const QScreen* screen = window_->screen();
      const int top = screen != nullptr ? screen->availableGeometry().top() : 0;
      // move() places the frame, not the client area, so x comes from frameGeometry() to keep the
      // window from shifting sideways.
      window_->move(window_->frameGeometry().x(), top);
    }
    // Leaves a maximised or minimised state, in which the new height would not show. A hidden
    // window stays hidden.
    if (window_->isVisible()) window_->showNormal();
  });
}

void QtUi::clearList() {
  OnGui(*window_, [this] { window_->model().clear(); });
}

int QtUi::loadColumns(const std::vector<ListColumn>& columns) {
  return OnGui(*window_, -1, [this, &columns] {
    window_->model().appendColumns(columns);
    // After the append, so that the new columns are there to take their widths. The result is 0,
    // or -1 when the call did not run.
    window_->applyColumnWidths();
    return 0;
  });
}

int QtUi::loadRows(const CellTextSource* source, int count, int selectIndex) {
  return OnGui(*window_, -1, [this, source, count, selectIndex] {
    window_->model().setRows(source, count);
    // An index outside the new rows, such as -1, selects nothing here. The model has to be filled
    // first, as the index refers to the new rows.
    if (selectIndex >= 0 && selectIndex < window_->model().rowCount()) {
      window_->list().selectionModel()->setCurrentIndex(
          window_->model().index(selectIndex, 0),
          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    return 0;
  });
}

// Adds to the selection without clearing it: after calls with 3 and 7 both rows are selected. A
// row out of range is ignored.
void QtUi::selectRow(int row) {
  OnGui(*window_, [this, row] {
    if (row < 0 || row >= window_->model().rowCount()) return;
    window_->list().selectionModel()->setCurrentIndex(
        window_->model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  });
}

void QtUi::selectAllRows() {
  OnGui(*window_, [this] {
    CellModel& model = window_->model();
    // With no rows or columns the corner indexes below would be invalid.
    if (model.rowCount() == 0 || model.columnCount() == 0) return;
    // One range from corner to corner, so the cost does not grow with the number of rows, and
    // nextSelectedRow() has one range to look at.
    const QItemSelection all(model.index(0, 0),
                             model.index(model.rowCount() - 1, model.columnCount() - 1));
    window_->list().selectionModel()->select(all, QItemSelectionModel::Select |
                                                      QItemSelectionModel::Rows);
  });
}

// Start with -1 and pass each answer back in. With rows 2 to 4 and 10 to 12 selected, after 3
// gives 4, after 4 gives 10, and after 12 gives -1. The ranges come in no fixed order, hence the
// minimum over all of them.
int QtUi::nextSelectedRow(int after) {
  return OnGui(*window_, -1, [this, after] {
    // Walks the selection's ranges, not its rows: a selection of all
    // 100 000 points is one range.
    int next = INT_MAX;
    for (const QItemSelectionRange& range : window_->list().selectionModel()->selection()) {
      const int candidate = std::max(range.top(), after + 1);
      if (candidate <= range.bottom()) next = std::min(next, candidate);
    }
    return next == INT_MAX ? -1 : next;
  });
}

FileDialogResult QtUi::runFileDialog(const FileDialogRequest& request) {
  return runModal(FileDialogResult{}, [this, &request] {
    QFileDialog dialog(owner(), FromLatin1(request.title));
    dialog.setAcceptMode(request.kind == FileDialogKind::Open ? QFileDialog::AcceptOpen
                                                              : QFileDialog::AcceptSave);
    // Any name may be typed; the caller adds the extension and opens it.
    dialog.setFileMode(QFileDialog::AnyFile);
    // The name is not final before the caller has added its extension, so a question about
    // overwriting here could concern the wrong file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const FileFilter& filter : request.filters) filters << FilterText(filter);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      // value() gives an empty string for an index outside the list, where operator[] would
      // assert.
      dialog.selectNameFilter(filters.value(request.selectedFilter));
    }
    // Set before selectFile(), so that a name without a path refers to this directory. Names pass
    // through decodeName() and back through encodeName(), since the program holds them as the
    // system's bytes.
    dialog.setDirectory(request.directory.empty()
                            ? QDir::homePath()
                            : QFile::decodeName(QByteArray::fromStdString(request.directory)));
    if (!request.fileName.empty()) {
      dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(request.fileName)));
    }
    FileDialogResult result;
    // Cancelling returns the default result, the same one a withdrawn call gives.
    if (dialog.exec() != QDialog::Accepted) return result;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
      result.status = FileDialogStatus::Failed;
      return result;
    }
    result.status = FileDialogStatus::Chosen;
    result.path = QFile::encodeName(chosen.first()).toStdString();
    // indexOf() answers -1 when no filter matches, for example when none were given; that becomes
    // 0.
    result.filter = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    return result;
  });
}

bool QtUi::setClipboardText(std::string_view text) {
  return OnGui(*window_, false, [text] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    clipboard->setText(FromLatin1(text));
    return true;
  });
}

// Call this on the window's thread before the event loop runs. The shell is kept by pointer and
// must live until detach().
void QtUi::attach(shell::Shell& shell) {
  shell_ = &shell;
  for (const int id : shell::AllCommandIds()) window_->setCommandEnabled(id, shell.isEnabled(id));
  window_->setHandlers(
      [this](int id) {
        if (shell_ == nullptr) return;
        shell_->dispatch(id);
        // A command may have asked to quit, so the handlers check for it after the shell has
        // returned.
        afterCommand();
      },
      [this](bool checked) {
        if (shell_ == nullptr) return;
        shell_->utmClicked(checked);
        afterCommand();
      },
      [this] {
        // The close box asks as "E&xit" does; once the exit processing has
        // run (the window closes after it), nothing is asked.
        if (shell_ != nullptr && !shell_->quitRequested() && !shell_->requestExit()) return false;
        // Reached when the exit was agreed to or had already been requested; returning false above
        // keeps the window open.
        QCoreApplication::quit();
        return true;
      });
  QObject::connect(window_->list().selectionModel(), &QItemSelectionModel::selectionChanged, window_.get(),
                   [this] {
                     // One highlight for a burst of changes, once the list has settled.
                     if (highlightPending_ || !trackView_) return;
                     highlightPending_ = true;
                     // Selecting many rows can emit many signals. The first arms this timer and
                     // the others return early, so the selected rows are gathered once. Shell and
                     // view are tested again, as either may have gone before the timer fires.
                     QTimer::singleShot(0, window_.get(), [this] {
                       highlightPending_ = false;
                       if (shell_ == nullptr || !trackView_) return;
                       trackView_->setSelectedRows(shell::SelectedTrackRows(*shell_));
                     });
                   });
  MainWindow* window = window_.get();
  // May be called on a worker's thread, so it only posts to the window, and shell_ is first read
  // in the queued part. A drain still queued after detach() finds shell_ null and does nothing.
  shell.mainThread().setWakeup([this, window] {
    QMetaObject::invokeMethod(
        window,
        [this] {
          if (shell_ == nullptr) return;
          shell_->mainThread().drain();
          afterCommand();
        },
        Qt::QueuedConnection);
  });
}

void QtUi::showTrackView(std::shared_ptr<shell::TrackView> view) {
  OnGui(*window_, [this, &view] {
    // At most one track view exists. This nested call runs directly, being on the window's thread
    // already.
    closeTrackView();
    const DialogUnits& units = window_->units();
    trackView_ = new TrackViewWidget(std::move(view),
                                     QSize(units.x(shell::kTrackViewWidthUnits), units.y(shell::kTrackViewHeightUnits)),
                                     window_.get());
    // Closing the window deletes the widget, and the QPointer trackView_ then turns null by
    // itself.
    trackView_->setAttribute(Qt::WA_DeleteOnClose);
    trackView_->show();
  });
}

void QtUi::closeTrackView() {
  OnGui(*window_, [this] {
    if (trackView_) delete trackView_.data();
  });
}

void QtUi::detach() {
  closeTrackView();
  // Before shell_ is cleared, since the shell is still needed to take the wakeup back.
  if (shell_ != nullptr) shell_->mainThread().setWakeup({});
  shell_ = nullptr;
  window_->setHandlers({}, {}, {});
}

void QtUi::afterCommand() {
  if (shell_ != nullptr && shell_->quitRequested()) {
    window_->close();
    QCoreApplication::quit();
  }
}

void RunMainWindow(shell::Shell& shell, QtUi& ui) {
  ui.attach(shell);
  // When quitting was requested before the loop starts, the loop must be skipped: a quit() made
  // before exec() has no effect, and the program would stay.
  if (!shell.quitRequested()) {
    // Lives just as long as the loop, so the former signal handling is back before the shell is
    // detached.
    const TerminationSignals termination([&ui] { ui.requestEnd(); });
    const auto& job = shell.state().batchJob;
    if (job && job->windowMode == cmdline::kWindowMinimised) {
      ui.window().showMinimized();
    } else {
      ui.window().show();
    }
    QApplication::exec();
  }
  ui.detach();
}

}  // namespace logvane::ui::qt
