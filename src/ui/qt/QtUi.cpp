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
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include "shell/Commands.h"
#include "shell/Shell.h"
#include "ui/qt/Dialogs.h"

namespace logvane::ui::qt {

namespace {

// Runs f on the thread of the window; from another thread the caller
// waits for it.
template <class F>
auto OnGui(QObject& context, F&& f) -> std::invoke_result_t<F> {
  using Result = std::invoke_result_t<F>;
  if (QThread::currentThread() == context.thread()) return f();
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(&context, std::forward<F>(f), Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(
        &context, [&result, &f] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

// "*.*" means every file, which is "*" here.
QString FilterText(const FileFilter& filter) {
  const QString pattern = filter.pattern == "*.*" ? QStringLiteral("*") : FromLatin1(filter.pattern);
  const QString name = FromLatin1(filter.name);
  if (name.contains(QLatin1Char('('))) {
    return QString(name).replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
  }
  return name + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

// SIGTERM, SIGINT and SIGHUP (the session ends, the terminal closes) end
// the program as its close box does: through the exit processing, which
// saves the settings. The handler only writes a byte into a pipe that the
// event loop watches.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> onSignal) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    writeEnd_ = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this, onSignal = std::move(onSignal)] {
                       char byte;
                       while (::read(pipe_[0], &byte, 1) == 1) {
                       }
                       onSignal();
                     });
    struct sigaction action {};
    action.sa_handler = &TerminationSignals::Handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], &action, &previous_[i]);
    }
  }
  ~TerminationSignals() {
    if (pipe_[0] < 0) return;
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
  static void Handle(int) {
    const int fd = writeEnd_;
    if (fd >= 0) {
      const char byte = 1;
      [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
  }
  static inline volatile std::sig_atomic_t writeEnd_ = -1;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previous_[std::size(kSignals)] {};
};

}  // namespace

bool DisplayAvailable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && platform[0] != '\0') {
    const std::string_view name(platform);
    return !name.starts_with("offscreen") && !name.starts_with("minimal");
  }
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

QtUi::QtUi() : window_(std::make_unique<MainWindow>()) {}

QtUi::~QtUi() { detach(); }

QWidget* QtUi::owner() const {
  // A dialog that is open owns what opens over it.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return window_->isVisible() ? window_.get() : nullptr;
}

Answer QtUi::showMessage(const Message& message) {
  return OnGui(*window_, [this, &message] { return RunMessageBox(owner(), message); });
}

DialogResult QtUi::runTrackList(protocols::flytec::TrackListForm& form) {
  return OnGui(*window_, [this, &form] { return RunTrackListDialog(owner(), form); });
}

DialogResult QtUi::runSplitLog(shell::SplitLogForm& form) {
  return OnGui(*window_, [this, &form] { return RunSplitLogDialog(owner(), form); });
}

DialogResult QtUi::runTrackGapTime(shell::TrackGapTimeForm& form) {
  return OnGui(*window_, [this, &form] { return RunTrackGapTimeDialog(owner(), form); });
}

DialogResult QtUi::runNewTrackLog(shell::NewTrackLogForm& form) {
  return OnGui(*window_, [this, &form] { return RunNewTrackLogDialog(owner(), form); });
}

DialogResult QtUi::runRotateTrack(shell::RotateTrackForm& form) {
  return OnGui(*window_, [this, &form] { return RunRotateTrackDialog(owner(), form); });
}

DialogResult QtUi::runOwnerName(shell::OwnerNameForm& form) {
  return OnGui(*window_, [this, &form] { return RunOwnerNameDialog(owner(), form); });
}

DialogResult QtUi::runIgcFileFormat(shell::IgcFileFormatForm& form) {
  return OnGui(*window_, [this, &form] { return RunIgcFileFormatDialog(owner(), form); });
}

DialogResult QtUi::runSaveRawIgc(shell::SaveRawIgcForm& form) {
  return OnGui(*window_, [this, &form] { return RunSaveRawIgcDialog(owner(), form); });
}

void QtUi::showWindowNormally() {
  OnGui(*window_, [this] {
    window_->showNormal();
    window_->raise();
  });
}

void QtUi::setStatusText(std::string_view text) {
  OnGui(*window_, [this, text] { window_->statusLine().setText(FromLatin1(text)); });
}

void QtUi::setInstrumentText(std::string_view text) {
  OnGui(*window_, [this, text] { window_->instrumentLine().setText(FromLatin1(text)); });
}

void QtUi::setTitle(std::string_view title) {
  OnGui(*window_, [this, title] { window_->setWindowTitle(FromLatin1(title)); });
}

void QtUi::setCommandChecked(int commandId, bool checked) {
  OnGui(*window_, [this, commandId, checked] { window_->setCommandChecked(commandId, checked); });
}

int QtUi::largeWindowHeight() {
  return OnGui(*window_, [this] {
    const QScreen* screen = window_->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return window_->heightUnits();
    const QRect area = screen->availableGeometry();
    int caption = window_->frameGeometry().height() - window_->geometry().height();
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
      window_->move(window_->frameGeometry().x(), top);
    }
    if (window_->isVisible()) window_->showNormal();
  });
}

void QtUi::clearList() {
  OnGui(*window_, [this] { window_->model().clear(); });
}

int QtUi::loadColumns(const std::vector<ListColumn>& columns) {
  return OnGui(*window_, [this, &columns] {
    window_->model().appendColumns(columns);
    window_->applyColumnWidths();
    return 0;
  });
}

int QtUi::loadRows(const CellTextSource* source, int count, int selectIndex) {
  return OnGui(*window_, [this, source, count, selectIndex] {
    window_->model().setRows(source, count);
    if (selectIndex >= 0 && selectIndex < window_->model().rowCount()) {
      window_->list().selectionModel()->setCurrentIndex(
          window_->model().index(selectIndex, 0),
          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    return 0;
  });
}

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
    if (model.rowCount() == 0 || model.columnCount() == 0) return;
    const QItemSelection all(model.index(0, 0),
                             model.index(model.rowCount() - 1, model.columnCount() - 1));
    window_->list().selectionModel()->select(all, QItemSelectionModel::Select |
                                                      QItemSelectionModel::Rows);
  });
}

int QtUi::nextSelectedRow(int after) {
  return OnGui(*window_, [this, after] {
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
  return OnGui(*window_, [this, &request] {
    QFileDialog dialog(owner(), FromLatin1(request.title));
    dialog.setAcceptMode(request.kind == FileDialogKind::Open ? QFileDialog::AcceptOpen
                                                              : QFileDialog::AcceptSave);
    // Any name may be typed; the caller adds the extension and opens it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const FileFilter& filter : request.filters) filters << FilterText(filter);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      dialog.selectNameFilter(filters.value(request.selectedFilter));
    }
    dialog.setDirectory(request.directory.empty()
                            ? QDir::homePath()
                            : QFile::decodeName(QByteArray::fromStdString(request.directory)));
    if (!request.fileName.empty()) {
      dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(request.fileName)));
    }
    FileDialogResult result;
    if (dialog.exec() != QDialog::Accepted) return result;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
      result.status = FileDialogStatus::Failed;
      return result;
    }
    result.status = FileDialogStatus::Chosen;
    result.path = QFile::encodeName(chosen.first()).toStdString();
    result.filter = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    return result;
  });
}

bool QtUi::setClipboardText(std::string_view text) {
  return OnGui(*window_, [text] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    clipboard->setText(FromLatin1(text));
    return true;
  });
}

void QtUi::attach(shell::Shell& shell) {
  shell_ = &shell;
  for (const int id : shell::AllCommandIds()) window_->setCommandEnabled(id, shell.isEnabled(id));
  window_->setHandlers(
      [this](int id) {
        if (shell_ == nullptr) return;
        shell_->dispatch(id);
        afterCommand();
      },
      [this](bool checked) {
        if (shell_ == nullptr) return;
        shell_->utmClicked(checked);
        afterCommand();
      },
      [this] {
        if (shell_ != nullptr) shell_->exitProcessing();
        QCoreApplication::quit();
      });
  MainWindow* window = window_.get();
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

void QtUi::detach() {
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
  if (!shell.quitRequested()) {
    const TerminationSignals termination([&ui] { ui.window().close(); });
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
