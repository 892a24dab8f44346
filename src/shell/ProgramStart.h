#pragma once
// The start of the program: the command line becomes a batch job (or none),
// and the program goes on accordingly. Returns the process exit code.

#include <span>
#include <string>

#include "cmdline/BatchJob.h"
#include "ui/Ui.h"

namespace logvane::shell {

// arguments: the program's arguments after its name.
int ProgramStart(std::span<const std::string> arguments, ui::Ui& ui);

// Runs a parsed batch job; gives the exit code. For now it only says that
// batch runs are not there yet (exit code 1); batch execution replaces it.
int RunBatchJob(const cmdline::BatchJob& job, ui::Ui& ui);

// Runs the program without a job (the desktop window); gives the exit
// code. For now it only says that the window is not there yet (exit code 1).
int RunInteractive(ui::Ui& ui);

}  // namespace logvane::shell
