#pragma once
// The start of the program: the command line becomes a batch job (or none),
// and the program goes on accordingly: the main window without a job, the
// batch run with one. Returns the process exit code.

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "cmdline/BatchJob.h"
#include "ui/Ui.h"

namespace logvane::shell {

class Shell;

// What the program runs on, chosen by apps/: a window when there is a
// display, else nothing but standard error.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // The Ui that speaks to the user: the window's, or the headless one.
  virtual ui::Ui& ui() = 0;
  // The Ui of a run without a window (a batch job with /WIN=0).
  virtual ui::Ui& headlessUi() = 0;
  virtual bool hasWindow() const = 0;
  // Shows the main window of an initialised shell and runs it until the
  // exit processing has ended it.
  virtual void runWindow(Shell& shell) = 0;
  // Shows the running window normally (a hidden or minimised batch run
  // that needs the user).
  virtual void showWindow() {}
};

// "--help" or "--version" as the first argument: prints the usage or the
// version to out and gives the exit code 0. Nothing for any other line.
std::optional<int> PrintInformation(std::span<const std::string> arguments, std::ostream& out);

// arguments: the program's arguments after its name. Messages of the parse
// go through the front end's Ui, or its headless one when the line asks for
// a hidden window (/WIN=0) or there is no window: nothing then waits for a
// click. A line the grammar refuses ends the program with 2.
int ProgramStart(std::span<const std::string> arguments, FrontEnd& frontEnd);

// Runs a parsed batch job (shell/BatchRun.h); gives the exit code. A hidden
// job (/WIN=0) and any job without a display run headless; the others run
// in the main window, which stays open after a job without EXIT.
int RunBatchJob(const cmdline::BatchJob& job, std::uint32_t sendLogInterval, FrontEnd& frontEnd,
                bool headless);

// Runs the program without a job: the main window with every command,
// until the user ends it. Without a display it says so and gives 1.
int RunInteractive(FrontEnd& frontEnd);

// The text of that refusal.
inline constexpr const char* kNoDisplayText =
    "logvane: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
    "batch jobs run without one with /WIN=0, file work with logvane-cli\n";

}  // namespace logvane::shell
