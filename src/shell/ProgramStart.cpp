#include "shell/ProgramStart.h"

#include <iostream>

#include "cmdline/CommandLine.h"
#include "platform/NotifyTarget.h"

namespace logvane::shell {

int ProgramStart(std::span<const std::string> arguments, ui::Ui& ui) {
  cmdline::ParseSeams seams;
  seams.resolveNotifyPath = platform::ResolveNotifyPath;
  seams.notifyListenerExists = platform::NotifyListenerExists;

  const std::string commandLine = cmdline::JoinArguments(arguments);
  cmdline::ParseResult parsed = cmdline::ParseCommandLine(commandLine, ui, seams);
  if (parsed.status < 0) return 0;  // the parse has told the user why
  if (parsed.job) return RunBatchJob(*parsed.job, ui);
  return RunInteractive(ui);
}

int RunBatchJob(const cmdline::BatchJob& job, ui::Ui&) {
  std::cerr << cmdline::JobDescription(job) << ": batch execution is not yet supported\n";
  return 1;
}

int RunInteractive(ui::Ui&) {
  std::cerr << "logvane: the desktop window is not yet available in this build; see logvane-cli\n";
  return 1;
}

}  // namespace logvane::shell
