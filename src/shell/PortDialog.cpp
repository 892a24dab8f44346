#include "shell/PortDialog.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "shell/TextReaders.h"

namespace logvane::shell {

namespace {

ui::Message PortError(std::string text) {
  return ui::Message{std::move(text), std::string(kSelectPortCaption), ui::Buttons::Ok, ui::Icon::Stop, 0};
}

}  // namespace

std::string PortWithStableName(std::string_view path, std::string_view stableName) {
  std::string text(path);
  if (!stableName.empty()) {
    text += " (";
    text += stableName;
    text += ')';
  }
  return text;
}

std::string NoSuchPortText(std::int32_t number, std::size_t found) {
  char text[96];
  std::snprintf(text, sizeof text, "No serial port %d on this machine (%zu found)", number, found);
  return text;
}

std::vector<PortChoice> PortChoices(const std::vector<platform::PortEntry>& ports,
                                    const platform::PortRoots& roots) {
  std::vector<PortChoice> choices;
  for (const platform::PortEntry& port : ports) {
    const std::string stable =
        port.label.empty() ? std::string()
                           : (std::filesystem::path(roots.dev) / "serial" / "by-id" / port.label).string();
    choices.push_back(PortChoice{port.path, PortWithStableName(port.path, stable)});
  }
  return choices;
}

ComPortForm::ComPortForm(std::vector<PortChoice> ports, std::string_view currentPort) : ports_(std::move(ports)) {
  if (!ports_.empty()) selected = 0;
  for (std::size_t i = 0; i < ports_.size(); ++i) {
    if (ports_[i].path == currentPort) {
      selected = static_cast<int>(i);
      break;
    }
  }
}

std::optional<ui::Message> ComPortForm::openingRefusal() const {
  if (ports_.empty()) return PortError("No COM ports available");
  return std::nullopt;
}

std::optional<ui::Message> ComPortForm::accept() {
  std::string text;
  std::int32_t number = 0;
  if (ReadFieldText(user, text, kUserLimit + 1) > 0 && ParseUnsigned(text, number) == 0) {
    if (number < 1 || number > kMaxPortNumber) return PortError("User port out of range (1-20)");
    if (static_cast<std::size_t>(number) > ports_.size()) return PortError(NoSuchPortText(number, ports_.size()));
    chosen_ = ports_[static_cast<std::size_t>(number - 1)].path;
    return std::nullopt;
  }
  if (selected < 0 || static_cast<std::size_t>(selected) >= ports_.size()) return PortError("Dialog box error");
  chosen_ = ports_[static_cast<std::size_t>(selected)].path;
  return std::nullopt;
}

}  // namespace logvane::shell
