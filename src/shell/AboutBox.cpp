#include "shell/AboutBox.h"

#include <cstdio>

namespace logvane::shell {

AboutForm::AboutForm(int programVersion) {
  char text[32];
  std::snprintf(text, sizeof text, "Version %d.%02d", programVersion / 100, programVersion % 100);
  version_ = text;
}

std::string_view AboutForm::purposeText() {
  return "Track logs, waypoints and airspaces of free-flight GPS instruments";
}

std::string_view AboutForm::platformText() {
  return "For Linux: logvane (this window), logvane-cli and the virtual instruments of logvane-sim";
}

std::string_view AboutForm::detailsText() {
  return "Settings: $XDG_CONFIG_HOME/logvane/settings.ini (by default ~/.config/logvane/settings.ini).\n"
         "Serial ports: the devices of /dev/serial/by-id and /sys/class/tty; opening one needs membership "
         "of the group that owns it (usually dialout).\n"
         "Without a window: logvane /WIN=0 with the batch keywords, or logvane-cli --help.";
}

}  // namespace logvane::shell
