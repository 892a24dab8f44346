#pragma once
// The program on a display: the Qt application, its main window's Ui, and
// the headless Ui for batch jobs that run hidden.

#include <QApplication>
#include <iostream>
#include <memory>

#include "shell/ProgramStart.h"
#include "ui/headless/HeadlessUi.h"
#include "ui/qt/QtUi.h"

namespace logvane::ui::qt {

class QtFrontEnd final : public shell::FrontEnd {
 public:
  // programName: argv[0]. The program's own arguments are not handed to
  // Qt, which would take some of them as its options.
  explicit QtFrontEnd(char* programName);
  ~QtFrontEnd() override;

  Ui& ui() override { return *window_; }
  Ui& headlessUi() override { return headless_; }
  bool hasWindow() const override { return true; }
  void runWindow(shell::Shell& shell) override { RunMainWindow(shell, *window_); }
  void showWindow() override { window_->showWindowNormally(); }

 private:
  int argc_ = 1;
  char* argv_[2];
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<QtUi> window_;
  headless::HeadlessUi headless_{std::cerr};
};

}  // namespace logvane::ui::qt
