#pragma once
// The program's window for a test: a temporary settings folder (with a
// settings file naming the port, when one is given, and the fast clock for
// the access's pauses), the Qt front end, the shell with every command, the
// window attached. initialised is the shell's answer (0 when it started).

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "shell/ProgramCommands.h"
#include "shell/Shell.h"
#include "sim/harness/FastClock.h"
#include "tests/support/TestFolder.h"
#include "ui/qt/QtUi.h"

namespace qt_test {

struct WindowOnPort {
  explicit WindowOnPort(const std::string& portName = {}) {
    if (!portName.empty()) std::ofstream(folder.file("settings.ini")) << "PortName=" << portName << "\n";
    initialised = shell.initialise({folder.file("settings.ini"), {}});
    if (!portName.empty()) shell.access().setClock(std::make_shared<logvane::sim::FastClock>());
    commands.emplace(shell);
    ui.attach(shell);
  }

  logvane::testing::TestFolder folder;
  logvane::ui::qt::QtUi ui;
  logvane::shell::Shell shell{ui};
  std::optional<logvane::shell::ProgramCommands> commands;
  int initialised = -1;
};

}  // namespace qt_test
