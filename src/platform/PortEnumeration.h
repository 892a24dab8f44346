#pragma once
// The serial ports of the machine, for the port dialog and for /COM=n: the
// real devices listed under /dev/serial/by-id and /sys/class/tty, in a
// stable order, at most 20.

#include <cstddef>
#include <string>
#include <vector>

namespace logvane::platform {

inline constexpr std::size_t kMaxPorts = 20;

struct PortEntry {
  std::string path;   // the device to open, "/dev/ttyUSB0"
  std::string label;  // the by-id name when there is one, else empty
  friend bool operator==(const PortEntry&, const PortEntry&) = default;
};

// Where the device and system trees are; tests point them at a fake tree.
struct PortRoots {
  std::string dev = "/dev";
  std::string sys = "/sys";
};

// Entries sorted by device path, numbers compared as numbers (ttyUSB2
// before ttyUSB10). A terminal of /sys/class/tty counts when it has a
// device behind it and, for UART ports, a known port type (the many
// unused legacy ttyS ports have type 0).
std::vector<PortEntry> EnumeratePorts(const PortRoots& roots = {});

// The stable name of a device of the device tree: the path of the link
// under /dev/serial/by-id that points at it, or empty when there is none
// (or the device is named by such a link already).
std::string ByIdPath(const std::string& device, const PortRoots& roots = {});

// "a2" < "a10": runs of digits compare by value.
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace logvane::platform
