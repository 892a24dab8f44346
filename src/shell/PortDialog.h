#pragma once
// "Set COM port" (resource 116) as a form: the serial ports of the machine
// in a drop-down list, each with its stable /dev/serial/by-id name beside
// the device path when it has one, the current port preselected; or a
// typed number from 1 to 20 that picks the port of that position.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PortEnumeration.h"
#include "ui/Form.h"

namespace logvane::shell {

inline constexpr std::string_view kSelectPortCaption = "Select COM port";
// The highest port number a user may type.
inline constexpr std::int32_t kMaxPortNumber = 20;

// "/dev/ttyUSB0 (/dev/serial/by-id/usb-FTDI_...)", or the path alone when
// it has no stable name: how the window title and the port list show a
// port.
std::string PortWithStableName(std::string_view path, std::string_view stableName);

// "No serial port 3 on this machine (2 found)": a port number beyond the
// ports the machine has.
std::string NoSuchPortText(std::int32_t number, std::size_t found);

struct PortChoice {
  std::string path;  // what PortName becomes
  std::string text;  // the list's entry
  friend bool operator==(const PortChoice&, const PortChoice&) = default;
};

// The list's entries for the enumerated ports, in their order.
std::vector<PortChoice> PortChoices(const std::vector<platform::PortEntry>& ports,
                                    const platform::PortRoots& roots);

class ComPortForm final : public ui::Form {
 public:
  static constexpr int kListControl = 1022;
  static constexpr int kUserControl = 1396;
  static constexpr int kOkButton = 1107;
  static constexpr int kCancelButton = 1108;
  static constexpr std::size_t kUserLimit = 15;

  // The list opens on the entry whose path is the current port, else on
  // the first entry.
  ComPortForm(std::vector<PortChoice> ports, std::string_view currentPort);

  std::string_view dialogTitle() const override { return "Set COM port"; }
  static constexpr std::string_view listLabel() { return "Select from &Registry"; }
  static constexpr std::string_view userLabel() { return "&User select"; }

  const std::vector<PortChoice>& ports() const { return ports_; }

  // "No COM ports available" when there is no port to list: the dialog
  // does not open.
  std::optional<ui::Message> openingRefusal() const;

  // The list's selection (-1: none) and the "&User select" field (digits).
  int selected = -1;
  std::string user;

  // OK: a number in the user field picks the port of that position (1 to
  // 20; else "User port out of range (1-20)"; a position beyond the list
  // names how many ports there are); an empty or unreadable field takes
  // the list's selection ("Dialog box error" without one).
  std::optional<ui::Message> accept() override;

  // The port chosen by the last accepted OK.
  const std::string& chosenPort() const { return chosen_; }

 private:
  std::vector<PortChoice> ports_;
  std::string chosen_;
};

}  // namespace logvane::shell
