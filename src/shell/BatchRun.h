#pragma once
// The execution of a command line's batch job: the start of each job type
// through the track log and waypoint commands, the completion on the
// access completion message with the saving of the result under the
// requested or an automatic name, the notifications of the job's progress,
// the placement of dialogs that open during the job, and the batch message
// box. With EXIT the program ends when the job is done; without it the job
// is dropped and the program goes on as an interactive window. The exit
// code is 0 only when the job did what it was asked: 1 when it could not
// start, its access failed or was cut short, or its result was not saved.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "access/AccessTypes.h"
#include "cmdline/BatchJob.h"
#include "core/Waypoint.h"
#include "formats/igc/IgcSecurity.h"
#include "protocols/flytec/TrackListForm.h"
#include "shell/Notifications.h"
#include "shell/Shell.h"
#include "shell/TrackLogCommands.h"
#include "shell/WaypointCommands.h"
#include "ui/Form.h"

namespace logvane::shell {

// --- Dialog placement and the batch message box ---

struct ScreenPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The position of a dialog of the given width and caption height asked
// for at (x, y), kept on a screen of the given size: the right edge at
// least 7 pixels from the left, the left edge at most the screen width - 5,
// the caption's lower edge at least 5 pixels from the top, the top edge at
// most the screen height - 7.
ScreenPoint PlaceDialog(int x, int y, int width, int captionHeight, int screenWidth, int screenHeight);

// Where a dialog that opens during the job goes: the job's POSX and POSY
// when there is a job and both are non-zero, else nothing (the toolkit
// decides).
std::optional<ScreenPoint> BatchDialogPosition(const ProgramState& state, int width, int captionHeight,
                                               int screenWidth, int screenHeight);

// The same request as the dialog's form carries it, for the front end to
// keep on the screen: the job's POSX and POSY when both are set, else
// nothing.
std::optional<ui::DialogPosition> BatchDialogRequest(const ProgramState& state);

// Shows the message, except in a batch run with a hidden window, where it
// answers OK at once without showing anything.
ui::Answer BatchMessageBox(ui::MessageBoxes& ui, const ProgramState& state, const ui::Message& message);

// --- The instruments ---

// The dialogs the protocol routines run (on their access worker).
struct InstrumentDialogs {
  protocols::flytec::TrackListChooser trackList;
};

// The dialogs run through the Ui, each placed at position.
InstrumentDialogs UiInstrumentDialogs(ui::Dialogs& dialogs, std::optional<ui::DialogPosition> position);

// Puts the routines of the instrument families that exist into the
// shell's dispatch table; their forwarded texts and positions go to the
// notifications (null: none). A dialog left empty in dialogs is the
// shell's Ui's, placed where the shell's batch job asks.
void RegisterInstrumentRoutines(Shell& shell, std::shared_ptr<BatchNotifications> notifications,
                                const InstrumentDialogs& dialogs = {});

// --- The run ---

// What other subsystems provide to some job types; a job whose hook is
// missing fails at its start with a message that it is not yet supported.
struct BatchHooks {
  // The waypoint of a pilot number (COMPID or CIVLID, competition mode).
  std::function<core::Waypoint(const char* id, std::int32_t number, core::GpsTime now)> pilotNumberWaypoint;
  // WR_CTR: reads the airspace file, selects every airspace and starts the
  // upload through the receiver; 0 when it started, -1 after a message.
  std::function<int(const cmdline::BatchJob& job, access::CompletionCallback receiver)> uploadAirspaces;
  // USERNAME: starts the Flymaster name write; 0 or -1.
  std::function<int(const cmdline::BatchJob& job)> writeUserName;
  // COMP_LOG: the competition download's start and completion.
  std::function<int(const cmdline::BatchJob& job)> startCompetition;
  // True when the job's log was filed.
  std::function<bool(const cmdline::BatchJob& job, bool success)> completeCompetition;
  // Shows the main window normally (a failed save turns the run
  // interactive); empty without a window.
  std::function<void()> showWindow;
  // A log to save had several parts and none was chosen (nobody could
  // choose, or the user cancelled), so nothing was saved; parts: how many.
  std::function<void(std::size_t parts)> partsNotChosen;
};

// What a track log job saved: the file (empty: none), the instrument's
// product text and the number of positions written.
struct BatchOutcome {
  std::string savedPath;
  std::string instrument;
  std::size_t positions = 0;
};

class BatchRun {
 public:
  // The job is the state's batch job; it must exist.
  BatchRun(CommandContext& context, TrackLogCommands& trackLogs, WaypointCommands& waypoints,
           std::shared_ptr<BatchNotifications> notifications);
  // Gives the completion message back to its previous handler.
  ~BatchRun();
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  BatchHooks& hooks() { return hooks_; }
  // The IGC security record's keys (default: the program's).
  void setIgcKeys(const formats::igc::IgcKeyMaterial& keys) { igcKeys_ = keys; }

  // Starts the job: 0 to keep the program running (the job runs or is
  // done), -1 to end it (a failure or a finished job with EXIT).
  int start();

  // The access completion message with first parameter 1: saves the result
  // and notifies the end. 1 to end the program, 0 to go on (the job is
  // dropped). Later messages of the same job are ignored (0).
  int complete(bool success);

  // A job's access runs and its completion has not come yet.
  bool awaitingCompletion() const { return awaiting_; }
  // A failed save cleared EXIT: the run was meant to be unattended but
  // needs the user now.
  bool turnedInteractive() const { return turnedInteractive_; }
  // Some part of the job failed: it could not start, its access failed, or
  // its result was not saved.
  bool failed() const { return failed_; }
  // The run's exit code: 0 only when the job did what it was asked and no
  // access failed, else 1.
  int exitCode() const;
  // The track log file the job wrote.
  const BatchOutcome& saved() const { return saved_; }

  BatchNotifications& notifications() { return *notifications_; }

 private:
  cmdline::BatchJob& job();
  // A start that failed (the job has failed) and one that is over at once:
  // -1 with EXIT, else 0.
  int failedStart();
  int endOfStart();
  // What a job's access reports besides its start and end.
  enum class JobProgress { None, Positions, WaypointCount };
  // The one start of every job that runs an access: the progress counters
  // are reset, the worker's texts are held back until the start has
  // returned; then "Transfer started" goes out before them and the job
  // awaits its completion. A start that fails (startAccess gives -1 after
  // telling why) drops what was held: failedStart().
  int startJobAccess(JobProgress progress, const std::function<int()>& startAccess);
  // The generic receiver of the upload jobs (waypoints, airspaces).
  access::CompletionCallback uploadReceiver();
  int resolvePort();
  int startTrackLogDownload();
  int startWaypointDownload();
  int startWaypointUpload();
  int openFile();
  void onCompletionMessage(int first, int second);

  // Each saves the job's result; false when nothing was saved (the user
  // has been told why).
  bool saveTrackLogFile();
  bool saveIgc();
  bool saveWaypointFile();
  // A copy of the log's points cut to the parts to save (the split dialog;
  // all of them with NOSPLIT). Nothing when the copy failed (reported) or no
  // part was chosen (told to partsNotChosen).
  std::optional<std::vector<core::TrackPoint>> pointsToSave();
  // A file the job must write could not be made: the run stays open for
  // the user with the window shown and the view of the data.
  void turnInteractive(ViewMode view);

  CommandContext& context_;
  TrackLogCommands& trackLogs_;
  WaypointCommands& waypoints_;
  std::shared_ptr<BatchNotifications> notifications_;
  BatchHooks hooks_;
  formats::igc::IgcKeyMaterial igcKeys_;
  std::function<void(int, int)> previousCompletionMessage_;
  bool awaiting_ = false;
  bool turnedInteractive_ = false;
  bool failed_ = false;
  BatchOutcome saved_;
};

// The whole batch run: the shell is initialised with the job in place, the
// commands and instruments are set up and the job starts. With runWindow
// the main window then runs (it drains the main thread's tasks) until the
// exit processing ends it; without one (no window, or /WIN=0) the main
// thread's tasks run here until the job is done and the exit processing
// ends the program. Returns the run's exit code (BatchRun::exitCode), also
// 1 when the window could not be set up. outcome (when given) receives
// what the job saved.
struct BatchWindow {
  std::function<void(Shell& shell)> run;  // empty: the run has no window
  std::function<void()> show;  // shows the window normally
};

// The line a run without a window prints on standard error when a log of
// several parts was not saved because nobody could choose the parts.
std::string PartsNotSavedText(std::size_t parts);

int RunBatch(ui::Ui& ui, const cmdline::BatchJob& job, std::uint32_t sendLogInterval,
             const BatchWindow& window = {}, const SettingsLocation& location = SettingsLocation::Standard(),
             BatchOutcome* outcome = nullptr);

}  // namespace logvane::shell
