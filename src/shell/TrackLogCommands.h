#pragma once
// The track log commands of the Logs, File, Edit and Misc menus: download a
// track log from an instrument and take it over when the access completes,
// erase an instrument's log, write a LogIt owner name, read LogIt data,
// save and open track log files in a chosen format, copy track points to
// the clipboard. They run on the main thread; the download's receiver runs
// there too (the access layer posts it).
//
// The dialogs they need are bound in context.dialogs (ProgramCommands binds
// them to the Ui's dialog calls): the "Split Log" part choice, the "New
// Track Log" choice and the owner name dialog. Without a binding a dialog
// counts as cancelled.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "access/AccessTypes.h"
#include "core/TrackAppend.h"
#include "core/TrackParts.h"
#include "formats/files/WholeFile.h"
#include "shell/FileFormatDialogs.h"
#include "shell/Shell.h"
#include "shell/TrackDialogs.h"

namespace logvane::shell {

// The LogIt owner name: at most 9 characters.
inline constexpr std::size_t kOwnerNameMax = 9;

struct CommandDialogs {
  core::PartChooser splitLog;  // "Split Log"
  std::function<NewTrackLogChoice(const NewTrackLogTexts& texts)> newTrackLog;
  // The owner name dialog: the name when confirmed.
  std::function<std::optional<std::string>()> ownerName;
};

// What the track log and waypoint commands share besides the shell.
struct CommandContext {
  Shell& shell;
  const FileFormats& formats;
  CommandDialogs dialogs;
  // The access completion message of the main window (first parameter 1
  // in a batch run, 2 for a download in competition mode; second 1 for
  // success). Empty: nobody listens.
  std::function<void(int first, int second)> completionMessage;

  ProgramState& state() { return shell.state(); }
  ui::Ui& ui() { return shell.ui(); }
  bool batchRun() const { return shell.state().batchRun(); }
  // A batch run that ends the program when its job is done.
  bool batchWithExit() const;
  // The options of the part choice: the gap time setting, NOSPLIT of a
  // batch run and the "Split Log" dialog.
  core::PartOptions partOptions() const;
  // The rows selected in the current view, in list order.
  std::vector<std::int32_t> selectedRows();
  // Posts the completion message when someone listens.
  void postCompletion(int first, int second) const;
};

// One clipboard line of a track point: UTC date and time, latitude and
// longitude in degrees, the GPS altitude in metres with one decimal (a
// blank or "-" before the absolute value) and the speed in km/h.
std::string ClipboardLine(const core::TrackPoint& point, double speedKmh);
// The lines of all points, each point's speed the window speed at its
// index in the array.
std::string TrackClipboardText(std::span<const core::TrackPoint> points);

// "%d positions read  (Signature OK)" for class 7, else "(Bad/missing
// signature)".
std::string PositionsReadText(std::int32_t count, std::int32_t logClass);

// The selected points of the track log view with the part choice, as the
// commands on a selection take them: an allocation failure gives the
// system-error report "Track log memory allocation", no points "No
// position(s) selected" (the command's caption), and with askOnSinglePoint
// a single point asks "Only one position selected" (OK/Cancel, Cancel
// preselected). Nothing when the command ends there.
std::optional<std::vector<core::TrackPoint>> CollectForCommand(CommandContext& context, const char* caption,
                                                               bool askOnSinglePoint);

class TrackLogCommands {
 public:
  explicit TrackLogCommands(CommandContext& context) : context_(context) {}
  TrackLogCommands(const TrackLogCommands&) = delete;
  TrackLogCommands& operator=(const TrackLogCommands&) = delete;

  // Gives the shell the handlers of the Logs menu, the file commands, the
  // LogIt and MTK items and Ctrl+C.
  void registerCommands();

  // 0 when the access started, -1 otherwise.
  int downloadTrackLog(access::ProtocolType protocol, std::uint32_t baudRate);
  // The receiver of a track log download.
  void onTrackLogDownloaded(access::AccessResult result);
  void eraseTrackLog(access::ProtocolType protocol);
  void writeOwnerName(access::ProtocolType protocol);
  void readLogItData(access::ProtocolType protocol);
  void saveTrackLogAs();
  void openTrackLogFile();
  void copyTrackToClipboard();

 private:
  void saveTopNavLog(const std::string& path);

  CommandContext& context_;
};

// What reading a track log file reports at each step.
inline constexpr formats::FileReadTexts kTrackLogFileTexts{
    "Error opening file", "Error opening track log file", "Read track log",
    "File buffer memory allocation", "Track log file read error"};

// Takes a read file over as the current log: the points, the reader's
// class, UTC and pressure flags, source kind 0, an empty product text, the
// download time now; what else the file gave (an IGC file's raw text) is
// installed with it.
void InstallReadTrackLog(core::TrackLog& log, std::vector<core::TrackPoint> points,
                         const TrackFileRead& read);

}  // namespace logvane::shell
