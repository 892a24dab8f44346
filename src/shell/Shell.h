#pragma once
// The application: the program-wide state, the main window's command
// dispatch, the device access as the commands start it, the window title,
// the list size and the exit processing. Everything here runs on the main
// thread; workers reach it only through the main-thread queue.
//
// Each command of the window's tables (shell/Commands.h) is enabled once
// its handler is set; the subsystems add theirs with setCommand. Commands
// without a handler stay in their menus, disabled.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "access/AccessManager.h"
#include "access/MainThreadQueue.h"
#include "shell/Commands.h"
#include "shell/ListViews.h"
#include "shell/ProgramState.h"
#include "shell/Settings.h"
#include "ui/Ui.h"

namespace logvane::shell {

// "Logvane 4.43, <port>", with ", Competition mode" (or ", Comp. mode" with
// the short-title flag) in competition mode.
std::string WindowTitle(const ProgramState& state);

// "Continue without saving current track log ?" (caption "Unsaved track
// log", OK/Cancel, Cancel preselected) when the log holds points that were
// not saved; true to go on (no question, or OK).
bool ConfirmUnsavedTrackLog(ui::MessageBoxes& ui, const core::TrackLog& log);

// The height (dialog units) a list-size command asks for; the large size
// is the screen's.
int ListSizeHeight(int commandId, ui::WindowFrame& frame);

class Shell {
 public:
  using Handler = std::function<void()>;

  explicit Shell(ui::Ui& ui);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  ui::Ui& ui() { return ui_; }
  ProgramState& state() { return state_; }
  ListViews& lists() { return lists_; }
  access::AccessManager& access() { return access_; }
  // Workers post here; the front end drains it on the main thread.
  access::MainThreadQueue& mainThread() { return queue_; }

  // The main window's first creation: loads the settings, sets the check
  // marks, initialises the access layer and the lists, shows the current
  // view and sets the title. 0, or -1 after the failure was shown and the
  // exit processing ran.
  int initialise(const SettingsLocation& location = SettingsLocation::Standard());

  // Commands.
  void setCommand(int id, Handler handler);
  bool isEnabled(int id) const;
  // The check mark of a toggle command (false for other commands).
  bool isChecked(int id) const;
  // Runs a menu command, a button or an accelerator's command. Disabled
  // commands and commands after the exit processing do nothing.
  void dispatch(int id);
  // The "&UTM" check box was clicked into the given state.
  void utmClicked(bool checked);

  // Starts a device access as a command does: 0 with the busy flag set, or
  // -1 after the access layer reported why. Missing status, instrument and
  // progress callbacks are the main window's lines and bar.
  int startAccess(access::AccessRequest request);
  // The main window's callbacks for an access: the status line, the status
  // line that also clears the busy flag (accesses without a completion
  // receiver), the instrument line, the progress bar.
  access::TextCallback statusLine();
  access::TextCallback statusLineClearingBusy();
  access::TextCallback instrumentLine();
  access::ProgressCallback progressBar();

  void updateTitle();
  // The three list-size commands; refused while busy ("Set list size").
  void setListSize(int commandId);
  // "&Abort transfer": when busy, clears the flag and aborts the access.
  void abortTransfer();

  // The user asks the program to end ("E&xit", the close box): outside a
  // batch run an unsaved log is confirmed first (ConfirmUnsavedTrackLog);
  // then the exit processing runs. False when the user kept the program.
  bool requestExit();
  // Runs once: aborts a running access, frees the lists, shuts the access
  // layer down, saves the settings outside a batch run, sets the quit flag.
  void exitProcessing();
  // Called by the exit processing once a running access has been stopped,
  // before the lists and the batch job are freed: a batch run ends its job
  // there.
  void setExitHook(Handler hook) { exitHook_ = std::move(hook); }
  bool quitRequested() const { return state_.quit; }
  // 0, or 1 when the last access failed.
  int exitCode() const;

 private:
  void registerCommands();
  void toggle(int id);
  void refreshCheckMarks();
  // Re-attaches the lists after a change of the window's size.
  void windowRecreated();

  ui::Ui& ui_;
  ProgramState state_;
  ListViews lists_;
  access::MainThreadQueue queue_;
  access::AccessManager access_;
  std::map<int, Handler> handlers_;
  Handler exitHook_;
  bool exited_ = false;
};

}  // namespace logvane::shell
