#include "shell/CtrCommands.h"

#include <cerrno>
#include <new>
#include <utility>

#include "airspace/CtrNoticeForm.h"
#include "airspace/CtrOutline.h"
#include "airspace/EqualNames.h"
#include "airspace/GpxAirspaceFile.h"
#include "airspace/OpenAirWriter.h"
#include "core/GpsTime.h"
#include "shell/CtrDialogs.h"
#include "shell/Files.h"

namespace logvane::shell {

namespace {

using access::AccessType;
using access::ProtocolType;
using airspace::Ctr;
using airspace::CtrList;

constexpr char kReadCaption[] = "Read CTR file";
constexpr char kWriteCaption[] = "Write CTR";
constexpr char kEditCaption[] = "Edit CTR";
constexpr char kShowCaption[] = "Show CTR";
constexpr char kUploadCaption[] = "Upload CTR";
constexpr char kDownloadCaption[] = "Download CTR";
constexpr char kListActionCaption[] = "CTR list action";
constexpr char kGpxCaption[] = "Save CTR(s) in .gpx file";

struct TransferItem {
  int id;
  ProtocolType protocol;
};

constexpr TransferItem kUploads[] = {
    {cmd::kCtrSendCompeo, ProtocolType::FlytecIq},
    {cmd::kCtrSendFlytec, ProtocolType::FlytecIq},
    {cmd::kCtrSendGarmin, ProtocolType::GarminSerial},
    {cmd::kCtrSendGarminUsb, ProtocolType::GarminUsb},
};

constexpr TransferItem kDownloads[] = {
    {cmd::kCtrReadCompeo, ProtocolType::FlytecIq},
    {cmd::kCtrReadFlytec, ProtocolType::FlytecIq},
};

core::GpsTime Now() { return core::CalendarToGpsTime(core::CurrentUtcCalendar()); }

// The row of the first selected row, or -1.
int FirstSelectedRow(CommandContext& context) { return context.shell.lists().nextSelectedRow(-1); }

}  // namespace

airspace::CtrNotice UiCtrNotice(ui::Ui& ui) {
  return [&ui](const std::string& text) {
    airspace::CtrNoticeForm form(text);
    return form.answer(ui.runCtrNotice(form));
  };
}

std::int32_t MarkSelectedCtrs(ui::MessageBoxes& ui, CtrList& list, const std::vector<std::int32_t>& rows) {
  for (Ctr& ctr : list) ctr.selected = false;
  std::int32_t marked = 0;
  for (const std::int32_t row : rows) {
    if (row < 0 || static_cast<std::size_t>(row) >= list.size()) {
      ui::ShowError(ui, "Program error", kListActionCaption);
      return -1;
    }
    if (!list[static_cast<std::size_t>(row)].selected) ++marked;
    list[static_cast<std::size_t>(row)].selected = true;
  }
  return marked;
}

std::string CtrsReadText(std::int32_t count) { return std::to_string(count) + " CTRs read"; }

std::string EqualUploadNamesText(const CtrList& list) {
  for (std::size_t a = 0; a < list.size(); ++a) {
    if (!list[a].selected) continue;
    for (std::size_t b = a + 1; b < list.size(); ++b) {
      if (!list[b].selected) continue;
      const std::string_view x = std::string_view(list[a].name).substr(0, kFlytecCtrNameLength);
      const std::string_view y = std::string_view(list[b].name).substr(0, kFlytecCtrNameLength);
      if (x != y) continue;
      if (list[a].name.size() <= kFlytecCtrNameLength && list[b].name.size() <= kFlytecCtrNameLength) {
        return "One or more of the selected CTRs have equal names";
      }
      return "One or more of the selected CTRs have equal\r\nnames after limiting the length to fit the GPS";
    }
  }
  return {};
}

CtrCommands::CtrCommands(CommandContext& context) : context_(context) {
  context_.shell.lists().setAirspaceRows(this);
}

CtrCommands::~CtrCommands() { context_.shell.lists().setAirspaceRows(nullptr); }

void CtrCommands::registerCommands() {
  Shell& shell = context_.shell;
  shell.setCommand(cmd::kCtrReadFile, [this] { readCtrFile(); });
  shell.setCommand(cmd::kCtrWriteFile, [this] { writeCtrFile(); });
  shell.setCommand(cmd::kCtrEdit, [this] { editCtr(); });
  shell.setCommand(cmd::kCtrNew, [this] { newCtr(); });
  shell.setCommand(cmd::kCtrDelete, [this] { deleteCtrs(); });
  shell.setCommand(cmd::kCtrShowAsWaypoints, [this] { showCtrAsWaypoints(); });
  shell.setCommand(cmd::kCtrWriteGpx, [this] { writeCtrGpx(); });
  for (const TransferItem& item : kUploads) shell.setCommand(item.id, [this, item] { uploadCtrs(item.protocol); });
  for (const TransferItem& item : kDownloads) {
    shell.setCommand(item.id, [this, item] { downloadCtrs(item.protocol); });
  }
}

int CtrCommands::airspaceCount() const { return static_cast<int>(context_.shell.state().ctrs.size()); }

AirspaceRow CtrCommands::airspaceRow(int index) const {
  const Ctr& ctr = context_.shell.state().ctrs[static_cast<std::size_t>(index)];
  return {ctr.name, ctr.floor, ctr.ceiling, ctr.warningDistance, static_cast<std::int32_t>(ctr.segments.size())};
}

void CtrCommands::showCtrView() { context_.shell.lists().showView(ViewMode::Airspaces, true); }

void CtrCommands::readCtrFile() {
  ui::Ui& ui = context_.ui();
  ProgramState& state = context_.state();
  if (state.busy) {
    ShowBusy(ui, kReadCaption);
    return;
  }
  std::string path;
  InputFile file;
  if (OpenFileWithDialog(ui, {"Read CTR", "OpenAir files", ".txt"}, path, &state.settings.text(SettingId::CtrDir),
                         file) != 0) {
    return;
  }
  file.close();
  std::string text;
  if (formats::ReadWholeFile(ui, path, airspace::kCtrFileTexts, text) != 0) return;
  ui.setInstrumentText(path);
  CtrList read;
  const std::int32_t count = airspace::ReadOpenAirText(ui, UiCtrNotice(ui), text, read);
  if (count <= 0) return;
  ui.setStatusText(CtrsReadText(count));
  CtrList& current = list();
  if (!current.empty()) {
    const ui::Answer keep = ui.showMessage(
        {"Keep current CTR list ?", kReadCaption, ui::Buttons::YesNo, ui::Icon::Question, 0});
    if (keep == ui::Answer::Yes) {
      read.insert(read.end(), std::make_move_iterator(current.begin()), std::make_move_iterator(current.end()));
    }
  }
  current = std::move(read);
  airspace::FixEqualCtrNames(ui, current);
  showCtrView();
}

void CtrCommands::writeCtrFile() {
  ui::Ui& ui = context_.ui();
  if (!markSelectedForCommand(kWriteCaption)) return;
  std::string text;
  if (airspace::WriteOpenAirText(ui, list(), 0, airspace::OpenAirMode::SelectedCtrs, text) <= 0) return;
  std::string path;
  OutputFile file;
  if (SaveFileWithDialog(ui, {"Save CTR(s)", "CTR files", ".txt"}, path,
                         &context_.state().settings.text(SettingId::CtrDir), file) != 0) {
    return;
  }
  int error = file.write(text);
  if (error == 0) error = file.commit();
  if (error != 0) ui::ShowSystemError(ui, "File write error", error);
}

void CtrCommands::editCtr() {
  ui::Ui& ui = context_.ui();
  if (context_.shell.lists().viewCheck(kEditCaption, ViewMode::Airspaces) != 0) return;
  if (list().empty()) {
    ui::ShowError(ui, "No CTR in list", kEditCaption);
    return;
  }
  const int row = FirstSelectedRow(context_);
  if (row < 0) {
    ui::ShowError(ui, "No CTR selected", kEditCaption);
    return;
  }
  if (static_cast<std::size_t>(row) >= list().size()) return;
  std::string text;
  if (airspace::WriteOpenAirText(ui, list(), static_cast<std::size_t>(row), airspace::OpenAirMode::EditTemplate,
                                 text) < 0) {
    return;
  }
  CtrEditForm form(ui, UiCtrNotice(ui), std::move(text), list()[static_cast<std::size_t>(row)].warningDistance);
  if (ui.runCtrEdit(form) != ui::DialogResult::Ok) return;
  list()[static_cast<std::size_t>(row)] = form.result();
  showCtrView();
}

void CtrCommands::newCtr() {
  ui::Ui& ui = context_.ui();
  CtrEditForm form(ui, UiCtrNotice(ui), airspace::kNewCtrTemplate, airspace::kDefaultWarningDistance);
  if (ui.runCtrEdit(form) != ui::DialogResult::Ok) return;
  list().insert(list().begin(), form.result());
  showCtrView();
}

void CtrCommands::deleteCtrs() {
  if (!markSelectedForCommand(kEditCaption)) return;
  std::erase_if(list(), [](const Ctr& ctr) { return ctr.selected; });
  showCtrView();
}

bool CtrCommands::markSelectedForCommand(const char* caption) {
  ui::Ui& ui = context_.ui();
  if (context_.shell.lists().viewCheck(caption, ViewMode::Airspaces) != 0) return false;
  const std::int32_t marked = MarkSelectedCtrs(ui, list(), context_.selectedRows());
  if (marked < 0) return false;
  if (marked == 0) {
    ui::ShowError(ui, "No CTR(s) selected", caption);
    return false;
  }
  return true;
}

bool CtrCommands::confirmOutlineTrackLog() {
  return ConfirmUnsavedTrackLog(context_.ui(), context_.state().trackLog);
}

void CtrCommands::showCtrAsWaypoints() {
  ui::Ui& ui = context_.ui();
  if (context_.shell.lists().viewCheck(kShowCaption, ViewMode::Airspaces) != 0) return;
  if (list().empty()) return;
  const int row = FirstSelectedRow(context_);
  if (row < 0) {
    ui::ShowError(ui, "No CTR selected", kShowCaption);
    return;
  }
  if (static_cast<std::size_t>(row) >= list().size()) {
    ui::ShowError(ui, "Program error", kListActionCaption);
    return;
  }
  const core::GpsTime now = Now();
  std::vector<core::Waypoint> outline;
  if (airspace::CtrOutline(list()[static_cast<std::size_t>(row)], row, now, outline) != 0) return;
  if (!confirmOutlineTrackLog()) return;
  ProgramState& state = context_.state();
  airspace::InstallOutlineTrackLog(state.trackLog, outline, now);
  state.waypoints.capacity = outline.size();
  state.waypoints.items = std::move(outline);
  state.waypoints.sourceText.clear();
  context_.shell.lists().showView(ViewMode::Waypoints, true);
}

void CtrCommands::writeCtrGpx() {
  ui::Ui& ui = context_.ui();
  if (context_.shell.lists().viewCheck(kGpxCaption, ViewMode::Airspaces) != 0) return;
  if (list().empty()) return;
  const std::vector<std::int32_t> rows = context_.selectedRows();
  for (const std::int32_t row : rows) {
    if (static_cast<std::size_t>(row) >= list().size()) {
      ui::ShowError(ui, "Program error", kListActionCaption);
      return;
    }
  }
  if (!rows.empty() && !confirmOutlineTrackLog()) return;
  const core::GpsTime now = Now();
  std::vector<formats::gpx::GpxTrack> tracks;
  std::vector<core::Waypoint> outline;
  for (const std::int32_t row : rows) {
    const Ctr& ctr = list()[static_cast<std::size_t>(row)];
    std::optional<formats::gpx::GpxTrack> track = airspace::AirspaceGpxTrack(ctr);
    if (!track || airspace::CtrOutline(ctr, row, now, outline) != 0) {
      ui::ShowError(ui, "Memory allocation error", kGpxCaption);
      return;
    }
    tracks.push_back(std::move(*track));
  }
  // Each outline becomes the track log in turn: the last one stays.
  if (!rows.empty()) airspace::InstallOutlineTrackLog(context_.state().trackLog, outline, now);
  std::string text;
  core::CalendarTime calendar;
  core::GpsTimeToCalendar(now, calendar);
  if (!formats::gpx::BuildGpxTrackText(tracks, calendar, text)) {
    ui::ShowError(ui, "Memory allocation error", kGpxCaption);
    return;
  }
  std::string path;
  OutputFile file;
  if (SaveFileWithDialog(ui, {"Save CTR(s)", "CTR files", ".gpx"}, path,
                         &context_.state().settings.text(SettingId::CtrDir), file) != 0) {
    return;
  }
  int error = file.write(text);
  if (error == 0) error = file.commit();
  if (error != 0) {
    ui::ShowSystemError(ui, "File write error", error);
    return;
  }
  ui.setStatusText(path + " written");
}

int CtrCommands::uploadCtrs(ProtocolType protocol) {
  ui::Ui& ui = context_.ui();
  if (!markSelectedForCommand(kUploadCaption)) return -1;
  if (protocol == ProtocolType::FlytecIq) {
    const std::string equal = EqualUploadNamesText(list());
    if (!equal.empty()) {
      ui::ShowError(ui, equal, kUploadCaption);
      return -1;
    }
  }
  // The worker gets the selected airspaces as a copy of its own: the list
  // stays the main thread's.
  CtrList selected;
  for (const Ctr& ctr : list()) {
    if (ctr.selected) selected.push_back(ctr);
  }
  access::AccessRequest request;
  request.accessType = AccessType::UploadCtrs;
  request.protocolType = protocol;
  request.portName = context_.state().settings.text(SettingId::PortName);
  request.count = static_cast<std::int32_t>(selected.size());
  request.data = std::move(selected);
  request.completion = [this](access::AccessResult result) { onCtrsUploaded(std::move(result)); };
  return context_.shell.startAccess(std::move(request));
}

void CtrCommands::onCtrsUploaded(access::AccessResult result) {
  if (result.result < 0) context_.shell.access().setLastAccessFailed(true);
  // A Garmin upload hands back the last outline it sent, which becomes
  // the track log here on the main thread.
  if (auto* outline = std::any_cast<std::vector<core::Waypoint>>(&result.data); outline && !outline->empty()) {
    airspace::InstallOutlineTrackLog(context_.state().trackLog, *outline, outline->front().time);
  }
  context_.state().busy = false;
}

int CtrCommands::downloadCtrs(ProtocolType protocol) {
  if (context_.state().busy) {
    ShowBusy(context_.ui(), kDownloadCaption);
    return -1;
  }
  access::AccessRequest request;
  request.accessType = AccessType::DownloadCtrs;
  request.protocolType = protocol;
  request.portName = context_.state().settings.text(SettingId::PortName);
  request.completion = [this](access::AccessResult result) { onCtrsDownloaded(std::move(result)); };
  return context_.shell.startAccess(std::move(request));
}

void CtrCommands::onCtrsDownloaded(access::AccessResult result) {
  ProgramState& state = context_.state();
  bool installed = false;
  if (result.result != 0) {
    context_.shell.access().setLastAccessFailed(true);
  } else if (state.busy) {
    if (auto* received = std::any_cast<CtrList>(&result.data)) {
      list() = std::move(*received);
      installed = true;
    }
  }
  result.data.reset();
  state.busy = false;
  if (installed) showCtrView();
}

}  // namespace logvane::shell
