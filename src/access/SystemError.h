#pragma once
// The system-error report: a message box whose caption names the failed
// operation and whose text is the operating system's text for the error.

#include <string>

#include "ui/Ui.h"

namespace logvane::access {

// The system's text for an errno value ("No such file or directory").
std::string SystemErrorText(int error);

// Shows SystemErrorText(error) with the caption, information icon, OK.
void ReportSystemError(ui::MessageBoxes& messages, std::string caption, int error);

}  // namespace logvane::access
