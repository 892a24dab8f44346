/*
 * Connects the waypoint menu commands to the waypoint list in the program state. Registered
 * handlers start a download or upload as an access request, and its completion callback later
 * clears the busy flag; a successful download also replaces the list there. Commands on a
 * selection copy or erase waypoints by row number, and an opened file is either taken over whole
 * or inserted one waypoint at a time. Handlers and callbacks keep a plain pointer to the command
 * object, so it must outlive the registrations and a running access.
 */
#include "shell/WaypointCommands.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "shell/Files.h"

namespace logvane::shell {

namespace {

using access::AccessType;
using access::ProtocolType;
using core::CommentMode;

constexpr char kUploadCaption[] = "Upload waypoints";
constexpr char kUploadAsLogCaption[] = "Upload wpts. as a track log";
constexpr char kSaveCaption[] = "Save waypoints";
constexpr char kReadCaption[] = "Read waypoint file";
constexpr char kDeleteCaption[] = "Delete waypoint(s)";

struct DownloadItem {
  int id;
  ProtocolType protocol;
};

// Each row binds one menu command to a protocol. The two FlytecIq rows start the same access, so
// they differ only in their command ID.
constexpr DownloadItem kDownloads[] = {
    {cmd::kWptReadGarmin, ProtocolType::GarminSerial},
    {cmd::kWptReadGarminUsb, ProtocolType::GarminUsb},
    {cmd::kWptReadCompeo, ProtocolType::FlytecIq},
    {cmd::kWptReadFlytec, ProtocolType::FlytecIq},
    {cmd::kWptReadMlrNmea, ProtocolType::Mlr},
    {cmd::kWptReadMlrFast, ProtocolType::MlrFastWaypoints},
    {cmd::kWptReadMagellan, ProtocolType::Magellan},
    {cmd::kWptReadTopNavigator, ProtocolType::TopNavigator},
    {cmd::kWptReadXcTrainer, ProtocolType::XcTrainer},
};

struct UploadItem {
  int id;
  ProtocolType protocol;
  CommentMode mode;
};

// The FlytecIq commands share one protocol and differ in the comment mode: the Name items use
// IdWhenEmpty, the Id items IdOnly and the IdName items IdAndComment.
constexpr UploadItem kUploads[] = {
    {cmd::kWptSendGarmin, ProtocolType::GarminSerial, CommentMode::Unchanged},
    {cmd::kWptSendGarminUsb, ProtocolType::GarminUsb, CommentMode::Unchanged},
    {cmd::kWptSendCompeoName, ProtocolType::FlytecIq, CommentMode::IdWhenEmpty},
    {cmd::kWptSendFlytecName, ProtocolType::FlytecIq, CommentMode::IdWhenEmpty},
    {cmd::kWptSendMlr, ProtocolType::Mlr, CommentMode::Unchanged},
    {cmd::kWptSendMagellan, ProtocolType::Magellan, CommentMode::Unchanged},
    {cmd::kWptSendTopNavigator, ProtocolType::TopNavigator, CommentMode::Unchanged},
    {cmd::kWptSendXcTrainer, ProtocolType::XcTrainer, CommentMode::Unchanged},
    {cmd::kWptSendLeonardo, ProtocolType::Mlr, CommentMode::Unchanged},
    {cmd::kWptSendCompeoId, ProtocolType::FlytecIq, CommentMode::IdOnly},
    {cmd::kWptSendCompeoIdName, ProtocolType::FlytecIq, CommentMode::IdAndComment},
    {cmd::kWptSendFlytecId, ProtocolType::FlytecIq, CommentMode::IdOnly},
    {cmd::kWptSendFlytecIdName, ProtocolType::FlytecIq, CommentMode::IdAndComment},
};

// Lets downloadWaypoints refuse a protocol before a request is built. The cases are the numeric
// values of ProtocolType, so renumbering that enum changes the answer here without a compile
// error; a value not listed is refused.
bool DownloadsWaypoints(ProtocolType protocol) {
  switch (static_cast<int>(protocol)) {
    case 0: case 1: case 2: case 4: case 6: case 7: case 8: case 9: case 10: case 14:
      return true;
    default:
      return false;
  }
}

// The waypoints a download hands over.
std::vector<core::Waypoint> TakeWaypoints(access::AccessData& data) {
  std::vector<core::Waypoint> waypoints;
  // The pointer form of any_cast gives null on a type mismatch instead of throwing, so both
  // payload types can be tried in turn. Any other payload leaves the result empty.
  if (auto* list = std::any_cast<std::vector<core::Waypoint>>(&data)) {
    waypoints = std::move(*list);
  } else if (auto* whole = std::any_cast<core::WaypointList>(&data)) {
    waypoints = std::move(whole->items);
  }
  data.reset();
  return waypoints;
}

}  // namespace

// Members are built in declaration order: formats, then the context that is given it, then the two
// command sets. WaypointCommands keeps a reference to this object's context, so a copied set would
// still refer to the original.
TrackAndWaypointCommands::TrackAndWaypointCommands(Shell& shell, FileFormats fileFormats)
    : formats(std::move(fileFormats)),
      context{shell, formats, {}, {}},
      trackLogs(context),
      waypoints(context) {
  trackLogs.registerCommands();
  waypoints.registerCommands();
}

std::string WaypointsReadText(std::int32_t count) { return std::to_string(count) + " waypoints read"; }

std::string WaypointsWrittenText(std::int32_t count) {
  return std::to_string(count) + " waypoints written";
}

// Marks first and erases afterwards in one pass, so the row numbers stay valid while they are
// used. With A, B, C and rows 0 and 2, the IDs of A and C are emptied and B remains. A row outside
// the list is skipped and a repeated one does no harm.
void DeleteSelectedWaypoints(core::WaypointList& list, const std::vector<std::int32_t>& selectedRows) {
  for (const std::int32_t row : selectedRows) {
    if (row >= 0 && row < list.count()) list.items[static_cast<std::size_t>(row)].id.clear();
  }
  std::erase_if(list.items, [](const core::Waypoint& waypoint) { return waypoint.id.empty(); });
}

void WaypointCommands::registerCommands() {
  Shell& shell = context_.shell;
  for (const DownloadItem& item : kDownloads) {
    shell.setCommand(item.id, [this, item] { downloadWaypoints(item.protocol); });
  }
  for (const UploadItem& item : kUploads) {
    shell.setCommand(item.id, [this, item] { uploadWaypoints(item.protocol, item.mode); });
  }
  shell.setCommand(cmd::kWptsAsGarminLog, [this] { uploadWaypointsAsTrackLog(ProtocolType::GarminSerial); });
  shell.setCommand(cmd::kWptsAsGarminLogUsb, [this] { uploadWaypointsAsTrackLog(ProtocolType::GarminUsb); });
  shell.setCommand(cmd::kSaveWaypointsAs, [this] { saveWaypointsAs(); });
  shell.setCommand(cmd::kOpenWaypoints, [this] { openWaypointFile(); });
  shell.setCommand(cmd::kDeleteWaypoints, [this] { deleteWaypoints(); });
}

// The list is not touched here: it changes in onWaypointsDownloaded, the request's completion. A
// busy program gets a message, an unsupported protocol just -1.
int WaypointCommands::downloadWaypoints(ProtocolType protocol) {
  ProgramState& state = context_.state();
  if (state.busy) {
    ShowBusy(context_.ui(), "Download waypoints");
    return -1;
  }
  if (!DownloadsWaypoints(protocol)) return -1;
  access::AccessRequest request;
  request.accessType = AccessType::DownloadWaypoints;
  request.protocolType = protocol;
  request.portName = state.settings.text(SettingId::PortName);
  request.completion = [this](access::AccessResult result) { onWaypointsDownloaded(std::move(result)); };
  return context_.shell.startAccess(std::move(request));
}

// Clears busy on every path. A nonzero result marks the access as failed and keeps the present
// list; a zero result while still busy replaces the whole list, even with an empty one.
void WaypointCommands::onWaypointsDownloaded(access::AccessResult result) {
  ProgramState& state = context_.state();
  int success = 0;
  if (result.result != 0) {
    context_.shell.access().setLastAccessFailed(true);
  } else if (!state.busy) {
    result.data.reset();  // aborted meanwhile: stale
  } else {
    std::vector<core::Waypoint> waypoints = TakeWaypoints(result.data);
    // Taken before the move on the next line, after which the vector no longer holds the
    // waypoints.
    state.waypoints.capacity = waypoints.size();
    state.waypoints.items = std::move(waypoints);
    success = 1;
  }
  // Showing a view is refused while busy: the flag goes first.
  state.busy = false;
  if (success == 1 && !context_.batchWithExit()) {
    context_.shell.lists().showView(ViewMode::Waypoints, true);
  }
  if (context_.batchRun()) context_.postCompletion(1, success);
}

// Turns the view's row numbers into one flag per list entry, the form CollectSelectedWaypoints
// takes. Rows 0 and 2 of a list of four give true, false, true, false. Rows outside the list are
// ignored, and the list itself is only read.
core::CollectedWaypoints WaypointCommands::collectSelected(CommentMode mode) {
  const core::WaypointList& list = context_.state().waypoints;
  std::vector<bool> selected(list.items.size(), false);
  for (const std::int32_t row : context_.selectedRows()) {
    if (row >= 0 && row < list.count()) selected[static_cast<std::size_t>(row)] = true;
  }
  return core::CollectSelectedWaypoints(list, selected, mode);
}

void WaypointCommands::uploadWaypoints(ProtocolType protocol, CommentMode mode) {
  ui::Ui& ui = context_.ui();
  if (context_.shell.lists().viewCheck(kUploadCaption, ViewMode::Waypoints) != 0) return;
  if (context_.state().waypoints.items.empty()) return;
  core::CollectedWaypoints copies = collectSelected(mode);
  if (copies.items.empty()) {
    ui::ShowError(ui, "No waypoints selected", kUploadCaption);
    return;
  }
  access::AccessRequest request;
  request.accessType = AccessType::UploadWaypoints;
  request.protocolType = protocol;
  request.portName = context_.state().settings.text(SettingId::PortName);
  request.count = static_cast<std::int32_t>(copies.items.size());
  request.data = std::move(copies.items);
  request.completion = [this](access::AccessResult result) { onWaypointsUploaded(result); };
  context_.shell.startAccess(std::move(request));
}

void WaypointCommands::onWaypointsUploaded(const access::AccessResult& result) {
  // Only a negative result counts as a failed upload, whereas a download treats any nonzero result
  // as failed.
  if (result.result < 0) context_.shell.access().setLastAccessFailed(true);
  context_.state().busy = false;
}

// Runs the same checks as uploadWaypoints, but with comments unchanged and a completion that just
// clears busy, whatever the result.
void WaypointCommands::uploadWaypointsAsTrackLog(ProtocolType protocol) {
  ui::Ui& ui = context_.ui();
  if (context_.shell.lists().viewCheck(kUploadAsLogCaption, ViewMode::Waypoints) != 0) return;
  if (context_.state().waypoints.items.empty()) return;
  core::CollectedWaypoints copies = collectSelected(CommentMode::Unchanged);
  if (copies.items.empty()) {
    ui::ShowError(ui, "No waypoints selected", kUploadAsLogCaption);
    return;
  }
  access::AccessRequest request;
  request.accessType = AccessType::UploadWaypointsAsTrackLog;
  request.protocolType = protocol;
  request.portName = context_.state().settings.text(SettingId::PortName);
  request.count = static_cast<std::int32_t>(copies.items.size());
  request.data = std::move(copies.items);
  request.completion = [this](access::AccessResult) { context_.state().busy = false; };
  context_.shell.startAccess(std::move(request));
}

// Checks the selection before the dialog opens, so nobody picks a file for nothing. The writer
// builds the complete text in memory, and the file counts as written only after write and commit
// have both returned 0.
void WaypointCommands::saveWaypointsAs() {
  ui::Ui& ui = context_.ui();
  ProgramState& state = context_.state();
  if (context_.shell.lists().viewCheck(kSaveCaption, ViewMode::Waypoints) != 0) return;
  if (state.waypoints.items.empty()) return;
  core::CollectedWaypoints copies = collectSelected(CommentMode::Unchanged);
  if (copies.items.empty()) {
    ui::ShowError(ui, "No waypoints selected", kSaveCaption);
    return;
  }
  const std::optional<FormatChoice> choice = RunFormatDialog(ui, state.settings, FormatDialog::SaveWaypoints);
  if (!choice) return;
  const WaypointFileWriter* writer =
      context_.formats.waypointWriter(static_cast<WaypointFormat>(choice->format->format));
  if (writer == nullptr) {
    ui::ShowError(ui, FormatNotSupportedText(choice->format->name), kSaveCaption);
    return;
  }
  OutputFile file;
  bool written = false;
  if (CreateNewFile(ui, choice->path, file) == 0) {
    std::string text;
    if ((*writer)(ui, copies.items, text) == 0) {
      int error = file.write(text);
      if (error == 0) error = file.commit();
      if (error == 0) {
        written = true;
      } else {
        ui::ShowSystemError(ui, "File write error", error);
      }
    }
  }
  // Still false when creating the file, formatting, writing or committing failed; the output is
  // then discarded and both status texts are cleared.
  if (!written) {
    file.discard();
    ui.setStatusText("");
    ui.setInstrumentText("");
    return;
  }
  ui.setStatusText(WaypointsWrittenText(static_cast<std::int32_t>(copies.items.size())));
  ui.setInstrumentText(choice->path);
  if (!context_.batchRun()) ui::ShowInformation(ui, "File written", kSaveCaption);
}

// Leaves the list alone until the reader has delivered at least one waypoint. The path is shown as
// soon as the file has been read, even if no waypoints are found.
void WaypointCommands::openWaypointFile() {
  ui::Ui& ui = context_.ui();
  ProgramState& state = context_.state();
  if (state.busy) {
    ShowBusy(ui, kReadCaption);
    return;
  }
  const std::optional<FormatChoice> choice = RunFormatDialog(ui, state.settings, FormatDialog::OpenWaypoints);
  if (!choice) return;
  if (!context_.formats.waypointReader) {
    ui::ShowError(ui, "Waypoint files are not yet supported", kReadCaption);
    return;
  }
  std::string text;
  if (formats::ReadWholeFile(ui, choice->path, kWaypointFileTexts, text) != 0) return;
  ui.setInstrumentText(choice->path);
  std::vector<core::Waypoint> read;
  const std::int32_t count = context_.formats.waypointReader(ui, text, true, read);
  if (count <= 0 || read.empty()) return;

  ui.setStatusText(WaypointsReadText(count));
  core::WaypointList& list = state.waypoints;
  list.sourceText.clear();
  if (list.items.empty()) {
    list.capacity = read.size();
    list.items = std::move(read);
  } else {
    const ui::Answer answer = ui.showMessage({"Append new waypoints to existing list ?", kReadCaption,
                                              ui::Buttons::YesNo, ui::Icon::Question, 0});
    // Yes merges through the insertion rule: with A and B in the list and B and C in the file, the
    // user is asked about B only. Any other answer replaces the list.
    if (answer == ui::Answer::Yes) {
      for (const core::Waypoint& waypoint : read) {
        // Stops at the first failed insertion, which has already been reported, and keeps those
        // inserted before it.
        if (InsertWaypointAsking(ui, list, waypoint) == core::InsertResult::Failed) break;
      }
    } else {
      list.capacity = read.size();
      list.items = std::move(read);
    }
  }
  context_.shell.lists().showView(ViewMode::Waypoints, true);
}

core::InsertResult InsertWaypointAsking(ui::MessageBoxes& ui, core::WaypointList& list,
                                        const core::Waypoint& waypoint) {
  const core::OverwriteQuestion ask = [&ui](const core::Waypoint&, const core::Waypoint& incoming) {
    return ui.showMessage({core::OverwriteQuestionText(incoming.id), "Insert waypoint", ui::Buttons::YesNo,
                           ui::Icon::Question, 0}) == ui::Answer::Yes;
  };
  const core::InsertResult result = core::InsertWaypoint(list, waypoint, ask);
  if (result == core::InsertResult::Failed) ui::ShowSystemError(ui, "Waypoint memory allocation", ENOMEM);
  return result;
}

// A returned vector holds at least one row, which editWaypoint relies on when it takes the first.
std::optional<std::vector<std::int32_t>> SelectedWaypointRows(CommandContext& context, const char* caption) {
  if (context.shell.lists().viewCheck(caption, ViewMode::Waypoints) != 0) return std::nullopt;
  if (context.state().waypoints.items.empty()) {
    ui::ShowError(context.ui(), "No waypoints in list", caption);
    return std::nullopt;
  }
  std::vector<std::int32_t> rows = context.selectedRows();
  if (rows.empty()) {
    ui::ShowError(context.ui(), "No waypoint selected", caption);
    return std::nullopt;
  }
  return rows;
}

void WaypointCommands::deleteWaypoints() {
  const std::optional<std::vector<std::int32_t>> rows = SelectedWaypointRows(context_, kDeleteCaption);
  if (!rows) return;
  DeleteSelectedWaypoints(context_.state().waypoints, *rows);
  // The list view holds no texts of its own, so it must be shown anew after rows have gone.
  context_.shell.lists().showView(ViewMode::Waypoints, true);
}

}  // namespace logvane::shell
