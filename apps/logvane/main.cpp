// logvane: the program. Without a display it runs headless: message boxes
// go to standard error and take their default button.

#include <iostream>
#include <string>
#include <vector>

#include "shell/ProgramStart.h"
#include "ui/headless/HeadlessUi.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  logvane::ui::headless::HeadlessUi ui(std::cerr);
  return logvane::shell::ProgramStart(arguments, ui);
}
