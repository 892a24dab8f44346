#include "shell/SmallDialogCommands.h"

#include "shell/AboutBox.h"
#include "shell/PortDialog.h"

namespace logvane::shell {

void SmallDialogCommands::registerCommands() {
  context_.shell.setCommand(cmd::kSetComPort, [this] { setComPort(); });
  context_.shell.setCommand(cmd::kAbout, [this] { about(); });
  context_.shell.setCommand(cmd::kCalculateDistance, [this] { calculateDistance(); });
  context_.shell.setCommand(cmd::kConvertPosition, [this] { convertPosition(); });
}

void SmallDialogCommands::setComPort() {
  std::string& portName = context_.state().settings.text(SettingId::PortName);
  ComPortForm form(PortChoices(platform::EnumeratePorts(portRoots), portRoots), portName);
  if (const std::optional<ui::Message> refusal = form.openingRefusal()) {
    context_.ui().showMessage(*refusal);
    return;
  }
  if (context_.ui().runComPort(form) != ui::DialogResult::Ok) return;
  portName = form.chosenPort();
  context_.shell.updateTitle();
}

void SmallDialogCommands::about() {
  AboutForm form(kProgramVersion);
  context_.ui().runAbout(form);
}

void SmallDialogCommands::calculateDistance() {
  DistanceForm form(context_.state().waypoints, distance_);
  context_.ui().runDistance(form);
  distance_ = form.memory();
}

void SmallDialogCommands::convertPosition() {
  CoordinateForm form;
  context_.ui().runCoordinates(form);
}

}  // namespace logvane::shell
