#pragma once
// The Help menu's commands on the trace of device traffic.

#include <string>

#include "access/DebugTrace.h"
#include "ui/Ui.h"

namespace logvane::shell {

// "&Dump Debug Data": saves the trace to a file chosen with the save dialog
// ("Save debug buffer", "Log files", ".log"), starting in and remembering
// the folder in traceDir. An empty trace gives "Buffer is empty"; a saved
// one "File written" (both caption "Save debug buffer", information icon);
// a failing write the system-error report "File write error". The trace
// keeps its content. 0, or -1 when nothing was saved.
int DumpTrace(ui::Ui& ui, const access::DebugTrace& trace, std::string& traceDir);

}  // namespace logvane::shell
