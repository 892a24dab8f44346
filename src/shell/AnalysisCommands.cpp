#include "shell/AnalysisCommands.h"

#include <cerrno>
#include <new>
#include <utility>

#include "analysis/FlightStatisticsForm.h"
#include "analysis/SyntheticTrack.h"
#include "core/GpsTime.h"
#include "shell/AnalysisDialogs.h"
#include "shell/KmlCommands.h"
#include "shell/Files.h"

namespace logvane::shell {

namespace {

constexpr char kStatisticsCaption[] = "Get flight statistics";
constexpr char kReadingTestFileCaption[] = "Reading test file";

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

void AnalysisCommands::registerCommands() {
  Shell& shell = context_.shell;
  shell.setCommand(cmd::kSetLoopFlightGap, [this] { setLoopFlightGap(); });
  shell.setCommand(cmd::kTest, [this] { runTestFile(); });
  for (const int id : {cmd::kSaveLogKml, cmd::kSaveLogButton}) {
    if (!shell.isEnabled(id)) shell.setCommand(id, [this] { flightStatistics(); });
  }
}

void AnalysisCommands::setLoopFlightGap() {
  Settings& settings = context_.state().settings;
  LoopFlightGapForm form(settings.number(SettingId::LoopFlightGap));
  if (context_.ui().runLoopFlightGap(form) != ui::DialogResult::Ok) return;
  settings.number(SettingId::LoopFlightGap) = form.value();
}

void AnalysisCommands::flightStatistics() {
  ProgramState& state = context_.state();
  if (context_.shell.lists().viewCheck(kStatisticsCaption, ViewMode::TrackLog) != 0) return;
  if (state.trackLog.points.empty()) return;
  std::optional<std::vector<core::TrackPoint>> points =
      CollectForCommand(context_, analysis::kInitialiseCaption, false);
  if (!points) return;
  const core::CalendarTime now = core::CurrentUtcCalendar();
  analysis::FlightStatisticsForm form(std::move(*points), state.trackLog.source,
                                      state.settings.number(SettingId::LogFilter) != 0,
                                      state.settings.number(SettingId::LoopFlightGap), core::CalendarToGpsTime(now));
  form.saver = [this](analysis::FlightStatistics record, const std::string& description) {
    return SaveStatisticsAsKml(context_, std::move(record), description);
  };
  if (!form.initialise(context_.ui())) return;
  form.start(context_.ui());
  context_.ui().runFlightStatistics(form);
  form.exit();
  if (analysis::OptimisedCourse course = form.course(); !course.empty()) state.optimisedCourse = std::move(course);
}

void AnalysisCommands::runTestFile() {
  ui::Ui& ui = context_.ui();
  std::string fileName;
  InputFile file;
  if (OpenFileWithDialog(ui, {"Read test file", "Test files", ".txt"}, fileName, nullptr, file) != 0) return;
  const std::int64_t size = file.size();
  if (size < 0) {
    ui::ShowSystemError(ui, "Error opening test file", errno);
    return;
  }
  if (size == 0) {
    ui::ShowError(ui, "File is empty", kReadingTestFileCaption);
    return;
  }
  std::string text;
  try {
    text.reserve(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    ui::ShowSystemError(ui, "File buffer memory allocation", ENOMEM);
    return;
  }
  if (const int error = file.readAll(text); error != 0) {
    ui::ShowSystemError(ui, "Test file read error", error);
    return;
  }
  runTestText(text);
}

void AnalysisCommands::runTestText(std::string_view text) {
  // The text ends at its first zero byte, as a terminated buffer does.
  text = text.substr(0, text.find('\0'));
  std::size_t end = 0;
  while (end < text.size() && !IsLineEnd(text[end])) ++end;
  const std::string_view first = text.substr(0, end);
  while (end < text.size() && IsLineEnd(text[end])) ++end;
  if (end >= text.size() || first != kAnalyzeLine) return;

  analysis::SyntheticTrack track = analysis::DecodeSyntheticTrack(text.substr(end));
  ui::Ui& ui = context_.ui();
  if (track.status == analysis::SyntheticTrackStatus::TooManyPoints) {
    ui::ShowSystemError(ui, core::kTrackLogMemoryAllocationText, ENOMEM);
    return;
  }
  if (track.status == analysis::SyntheticTrackStatus::BadParameter) {
    ui::ShowError(ui, analysis::kBadParameterText, analysis::kDecodeFileCaption);
  }
  if (track.points.size() > 1) installSyntheticTrack(std::move(track.points));
}

void AnalysisCommands::installSyntheticTrack(std::vector<core::TrackPoint> points) {
  core::TrackLog& log = context_.state().trackLog;
  const auto count = static_cast<std::int32_t>(points.size());
  core::ClearTrackLog(log);
  log.points = std::move(points);
  log.source.logClass = 0;
  log.source.timesAreUtc = false;
  log.source.hasPressureAltitude = false;
  log.source.productText.clear();
  context_.shell.lists().showView(ViewMode::TrackLog, true);
  context_.ui().setStatusText(std::to_string(count) + " positions computed");
}

}  // namespace logvane::shell
