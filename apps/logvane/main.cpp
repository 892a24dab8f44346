// logvane: the program. On a display it opens its main window (or runs the
// batch job of its command line); without one, or with /WIN=0, it runs
// headless: message boxes go to standard error and take their default
// button.

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "shell/ProgramStart.h"
#include "ui/headless/HeadlessUi.h"
#include "ui/qt/QtFrontEnd.h"

namespace {

class HeadlessFrontEnd final : public logvane::shell::FrontEnd {
 public:
  HeadlessFrontEnd() {
    // Someone watching the terminal sees the run's progress every few seconds.
    if (::isatty(STDERR_FILENO) == 1) ui_.echoStatus("logvane: ", std::chrono::seconds(3));
  }
  logvane::ui::Ui& ui() override { return ui_; }
  logvane::ui::Ui& headlessUi() override { return ui_; }
  bool hasWindow() const override { return false; }
  void runWindow(logvane::shell::Shell&) override {}

 private:
  logvane::ui::headless::HeadlessUi ui_{std::cerr};
};

}  // namespace

int main(int argc, char** argv) {
  // A file that reaches the size limit ("ulimit -f") fails its write with
  // EFBIG, which the writers report, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto code = logvane::shell::PrintInformation(arguments, std::cout)) return *code;
  if (logvane::ui::qt::DisplayAvailable()) {
    static char fallbackName[] = "logvane";
    logvane::ui::qt::QtFrontEnd frontEnd(argc > 0 ? argv[0] : fallbackName);
    return logvane::shell::ProgramStart(arguments, frontEnd);
  }
  HeadlessFrontEnd frontEnd;
  return logvane::shell::ProgramStart(arguments, frontEnd);
}
