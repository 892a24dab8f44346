#include "ui/headless/HeadlessUi.h"

#include <utility>

// The forms are only handed on as ui::Form; nothing of their subsystems
// is called from here.
#include "airspace/CtrNoticeForm.h"
#include "analysis/FlightStatisticsForm.h"
#include "analysis/OlcForm.h"
#include "formats/files/TrackChoiceForm.h"
#include "formats/waypoints/WaypointFields.h"
#include "protocols/flytec/TrackListForm.h"
#include "shell/AboutBox.h"
#include "shell/AnalysisDialogs.h"
#include "shell/CtrDialogs.h"
#include "shell/IgcDialogs.h"
#include "shell/PortDialog.h"
#include "shell/PositionDialogs.h"
#include "shell/WaypointEditor.h"
#include "shell/TrackDialogs.h"

namespace logvane::ui::headless {

namespace {
// How often a form refused by its own checks goes back to the responder.
constexpr int kFormRounds = 16;
}  // namespace

HeadlessUi::HeadlessUi(std::ostream& errors) : errors_(errors) {}

Answer HeadlessUi::showMessage(const Message& message) {
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
    errors_ << message.caption << ": " << message.text << '\n';
    errors_.flush();
    responder = responder_;
  }
  if (responder) {
    if (std::optional<Answer> answer = responder(message)) return *answer;
  }
  return DefaultAnswer(message);
}

void HeadlessUi::setStatusText(std::string_view text) {
  std::lock_guard lock(mutex_);
  status_.assign(text);
  if (!echoInterval_ || text.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (lastEcho_ && now - *lastEcho_ < *echoInterval_) return;
  lastEcho_ = now;
  errors_ << echoPrefix_ << text << '\n';
  errors_.flush();
}

void HeadlessUi::echoStatus(std::string prefix, std::chrono::milliseconds interval) {
  std::lock_guard lock(mutex_);
  echoPrefix_ = std::move(prefix);
  echoInterval_ = interval;
  lastEcho_.reset();
}

void HeadlessUi::setInstrumentText(std::string_view text) {
  std::lock_guard lock(mutex_);
  instrument_.assign(text);
}

void HeadlessUi::setTitle(std::string_view title) {
  std::lock_guard lock(mutex_);
  title_.assign(title);
}

void HeadlessUi::setCommandChecked(int commandId, bool checked) {
  std::lock_guard lock(mutex_);
  checks_[commandId] = checked;
}

int HeadlessUi::largeWindowHeight() {
  std::lock_guard lock(mutex_);
  return largeHeight_;
}

void HeadlessUi::setWindowHeight(int height, bool /*atTop*/) {
  std::lock_guard lock(mutex_);
  windowHeight_ = height;
  ++windowHeightChanges_;
}

void HeadlessUi::clearList() {
  std::lock_guard lock(mutex_);
  columns_.clear();
  source_ = nullptr;
  rows_ = 0;
  selected_.clear();
  focused_ = -1;
}

int HeadlessUi::loadColumns(const std::vector<ListColumn>& columns) {
  std::lock_guard lock(mutex_);
  columns_.insert(columns_.end(), columns.begin(), columns.end());
  return 0;
}

int HeadlessUi::loadRows(const CellTextSource* source, int count, int selectIndex) {
  std::lock_guard lock(mutex_);
  source_ = source;
  rows_ = count > 0 ? count : 0;
  selected_.assign(static_cast<std::size_t>(rows_), false);
  focused_ = -1;
  if (selectIndex >= 0 && selectIndex < rows_) {
    selected_[static_cast<std::size_t>(selectIndex)] = true;
    focused_ = selectIndex;
  }
  return 0;
}

void HeadlessUi::selectRow(int row) {
  std::lock_guard lock(mutex_);
  if (row < 0 || row >= rows_) return;
  selected_[static_cast<std::size_t>(row)] = true;
  focused_ = row;
}

void HeadlessUi::selectAllRows() {
  std::lock_guard lock(mutex_);
  selected_.assign(static_cast<std::size_t>(rows_), true);
}

int HeadlessUi::nextSelectedRow(int after) {
  std::lock_guard lock(mutex_);
  for (int row = after < 0 ? 0 : after + 1; row < rows_; ++row) {
    if (selected_[static_cast<std::size_t>(row)]) return row;
  }
  return -1;
}

FileDialogResult HeadlessUi::runFileDialog(const FileDialogRequest& request) {
  FileResponder responder;
  {
    std::lock_guard lock(mutex_);
    fileDialogs_.push_back(request);
    responder = fileResponder_;
  }
  if (responder) {
    if (std::optional<FileDialogResult> result = responder(request)) return *result;
  }
  return FileDialogResult{FileDialogStatus::Cancelled, {}, request.selectedFilter};
}

bool HeadlessUi::setClipboardText(std::string_view text) {
  std::lock_guard lock(mutex_);
  clipboard_.assign(text);
  return true;
}

DialogResult HeadlessUi::runForm(Form& form) {
  FormResponder responder;
  {
    std::lock_guard lock(mutex_);
    dialogs_.emplace_back(form.dialogTitle());
    responder = formResponder_;
  }
  if (!responder) return form.accept() ? DialogResult::Cancel : DialogResult::Ok;
  for (int round = 0; round < kFormRounds; ++round) {
    const std::optional<DialogResult> choice = responder(form);
    if (!choice) return form.accept() ? DialogResult::Cancel : DialogResult::Ok;
    if (*choice == DialogResult::Cancel) return DialogResult::Cancel;
    const std::optional<Message> refusal = form.accept();
    if (!refusal) return DialogResult::Ok;
    if (!ShowsNothing(*refusal)) showMessage(*refusal);
  }
  return DialogResult::Cancel;
}

DialogResult HeadlessUi::runTrackList(protocols::flytec::TrackListForm& form) { return runForm(form); }
DialogResult HeadlessUi::runSplitLog(shell::SplitLogForm& form) { return runForm(form); }
DialogResult HeadlessUi::runTrackGapTime(shell::TrackGapTimeForm& form) { return runForm(form); }
DialogResult HeadlessUi::runNewTrackLog(shell::NewTrackLogForm& form) { return runForm(form); }
DialogResult HeadlessUi::runRotateTrack(shell::RotateTrackForm& form) { return runForm(form); }
DialogResult HeadlessUi::runOwnerName(shell::OwnerNameForm& form) { return runForm(form); }
DialogResult HeadlessUi::runIgcFileFormat(shell::IgcFileFormatForm& form) { return runForm(form); }
DialogResult HeadlessUi::runSaveRawIgc(shell::SaveRawIgcForm& form) { return runForm(form); }
DialogResult HeadlessUi::runLoopFlightGap(shell::LoopFlightGapForm& form) { return runForm(form); }
DialogResult HeadlessUi::runTrackChoice(formats::TrackChoiceForm& form) { return runForm(form); }
DialogResult HeadlessUi::runModifyWaypointId(formats::waypoints::ModifyWaypointIdForm& form) {
  return runForm(form);
}
DialogResult HeadlessUi::runCtrEdit(shell::CtrEditForm& form) { return runForm(form); }
DialogResult HeadlessUi::runCtrNotice(airspace::CtrNoticeForm& form) { return runForm(form); }
DialogResult HeadlessUi::runFlightStatistics(analysis::FlightStatisticsForm& form) { return runForm(form); }
DialogResult HeadlessUi::runOlcStatistics(analysis::OlcForm& form) { return runForm(form); }
DialogResult HeadlessUi::runComPort(shell::ComPortForm& form) { return runForm(form); }
DialogResult HeadlessUi::runAbout(shell::AboutForm& form) { return runForm(form); }
DialogResult HeadlessUi::runDistance(shell::DistanceForm& form) { return runForm(form); }
DialogResult HeadlessUi::runCoordinates(shell::CoordinateForm& form) { return runForm(form); }
DialogResult HeadlessUi::runWaypointEditor(shell::WaypointEditorForm& form) { return runForm(form); }

void HeadlessUi::showTrackView(std::shared_ptr<shell::TrackView> view) {
  std::lock_guard lock(mutex_);
  trackView_ = std::move(view);
}

void HeadlessUi::closeTrackView() {
  std::lock_guard lock(mutex_);
  trackView_.reset();
}

std::shared_ptr<shell::TrackView> HeadlessUi::trackView() const {
  std::lock_guard lock(mutex_);
  return trackView_;
}

std::vector<std::string> HeadlessUi::dialogs() const {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

void HeadlessUi::setResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void HeadlessUi::setFileResponder(FileResponder responder) {
  std::lock_guard lock(mutex_);
  fileResponder_ = std::move(responder);
}

void HeadlessUi::setFormResponder(FormResponder responder) {
  std::lock_guard lock(mutex_);
  formResponder_ = std::move(responder);
}

void HeadlessUi::setLargeWindowHeight(int height) {
  std::lock_guard lock(mutex_);
  largeHeight_ = height;
}

std::vector<Message> HeadlessUi::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::string HeadlessUi::statusText() const {
  std::lock_guard lock(mutex_);
  return status_;
}

std::string HeadlessUi::instrumentText() const {
  std::lock_guard lock(mutex_);
  return instrument_;
}

std::string HeadlessUi::title() const {
  std::lock_guard lock(mutex_);
  return title_;
}

std::optional<bool> HeadlessUi::commandChecked(int commandId) const {
  std::lock_guard lock(mutex_);
  const auto it = checks_.find(commandId);
  if (it == checks_.end()) return std::nullopt;
  return it->second;
}

int HeadlessUi::windowHeight() const {
  std::lock_guard lock(mutex_);
  return windowHeight_;
}

int HeadlessUi::windowHeightChanges() const {
  std::lock_guard lock(mutex_);
  return windowHeightChanges_;
}

std::vector<FileDialogRequest> HeadlessUi::fileDialogs() const {
  std::lock_guard lock(mutex_);
  return fileDialogs_;
}

std::string HeadlessUi::clipboardText() const {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

std::vector<ListColumn> HeadlessUi::columns() const {
  std::lock_guard lock(mutex_);
  return columns_;
}

int HeadlessUi::rowCount() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

std::string HeadlessUi::cell(int row, int column) const {
  std::lock_guard lock(mutex_);
  if (source_ == nullptr || row < 0 || row >= rows_) return {};
  char buffer[kCellBufferSize];
  const std::size_t n = source_->cellText(row, column, buffer, sizeof buffer);
  return std::string(buffer, n);
}

std::vector<int> HeadlessUi::selectedRows() const {
  std::lock_guard lock(mutex_);
  std::vector<int> rows;
  for (int row = 0; row < rows_; ++row) {
    if (selected_[static_cast<std::size_t>(row)]) rows.push_back(row);
  }
  return rows;
}

int HeadlessUi::focusedRow() const {
  std::lock_guard lock(mutex_);
  return focused_;
}

}  // namespace logvane::ui::headless
