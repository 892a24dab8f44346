#include "shell/ProgramStart.h"

#include <iostream>

#include "cmdline/CommandLine.h"
#include "platform/NotifyTarget.h"
#include "shell/BatchRun.h"
#include "shell/ProgramCommands.h"
#include "shell/Shell.h"

namespace logvane::shell {

int ProgramStart(std::span<const std::string> arguments, FrontEnd& frontEnd) {
  cmdline::ParseSeams seams;
  seams.resolveNotifyPath = platform::ResolveNotifyPath;
  seams.notifyListenerExists = platform::NotifyListenerExists;

  const std::string commandLine = cmdline::JoinArguments(arguments);
  cmdline::ParseResult parsed = cmdline::ParseCommandLine(commandLine, frontEnd.ui(), seams);
  if (parsed.status < 0) return 0;  // the parse has told the user why
  if (parsed.job) {
    const bool headless = parsed.job->windowMode == cmdline::kWindowHidden || !frontEnd.hasWindow();
    return RunBatchJob(*parsed.job, parsed.sendLogInterval.value_or(0), frontEnd, headless);
  }
  return RunInteractive(frontEnd);
}

int RunBatchJob(const cmdline::BatchJob& job, std::uint32_t sendLogInterval, FrontEnd& frontEnd,
                bool headless) {
  if (headless) return RunBatch(frontEnd.headlessUi(), job, sendLogInterval);
  BatchWindow window;
  window.run = [&frontEnd](Shell& shell) { frontEnd.runWindow(shell); };
  window.show = [&frontEnd] { frontEnd.showWindow(); };
  return RunBatch(frontEnd.ui(), job, sendLogInterval, window);
}

int RunInteractive(FrontEnd& frontEnd) {
  if (!frontEnd.hasWindow()) {
    std::cerr << kNoDisplayText;
    return 1;
  }
  Shell shell(frontEnd.ui());
  if (shell.initialise() != 0) return shell.exitCode();
  ProgramCommands commands(shell);
  frontEnd.runWindow(shell);
  return shell.exitCode();
}

}  // namespace logvane::shell
