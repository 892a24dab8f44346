#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/PortEnumeration.h"

using namespace logvane::platform;
namespace fs = std::filesystem;

namespace {

class FakeTree {
 public:
  FakeTree() {
    char pattern[] = "/tmp/logvane-ports-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "dev" / "serial" / "by-id");
    fs::create_directories(root_ / "sys" / "class" / "tty");
  }
  ~FakeTree() { fs::remove_all(root_); }

  // A terminal of /sys/class/tty; type < 0: not a UART port (no type file).
  void tty(const std::string& name, bool device, int type = -1) {
    const fs::path dir = root_ / "sys" / "class" / "tty" / name;
    fs::create_directories(dir);
    if (device) fs::create_directories(dir / "device");
    if (type >= 0) std::ofstream(dir / "type") << type << "\n";
  }
  void byId(const std::string& link, const std::string& target) {
    fs::create_symlink(target, root_ / "dev" / "serial" / "by-id" / link);
  }
  PortRoots roots() const { return {(root_ / "dev").string(), (root_ / "sys").string()}; }
  std::string dev(const std::string& name) const { return (root_ / "dev" / name).string(); }

 private:
  fs::path root_;
};

TEST(PortEnumeration, ListsRealDevicesInNaturalOrderWithTheirByIdNames) {
  FakeTree tree;
  tree.tty("tty0", false);  // a virtual console
  tree.tty("console", false);
  tree.tty("ttyS0", true, 4);  // a 16550A
  tree.tty("ttyS1", true, 0);  // an unused legacy port
  tree.tty("ttyUSB10", true);
  tree.tty("ttyUSB2", true);
  tree.tty("ttyACM0", true);
  tree.byId("usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0", "../../ttyUSB2");
  tree.byId("usb-Prolific-if00", "/dev/ttyUSB3");  // not (yet) in sysfs

  const std::vector<PortEntry> expected = {
      {tree.dev("ttyACM0"), ""},
      {tree.dev("ttyS0"), ""},
      {tree.dev("ttyUSB2"), "usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0"},
      {tree.dev("ttyUSB3"), "usb-Prolific-if00"},
      {tree.dev("ttyUSB10"), ""},
  };
  EXPECT_EQ(EnumeratePorts(tree.roots()), expected);
}

TEST(PortEnumeration, KeepsAtMostTwenty) {
  FakeTree tree;
  for (int i = 0; i < 25; ++i) tree.tty("ttyUSB" + std::to_string(i), true);
  const std::vector<PortEntry> ports = EnumeratePorts(tree.roots());
  ASSERT_EQ(ports.size(), kMaxPorts);
  EXPECT_EQ(ports.front().path, tree.dev("ttyUSB0"));
  EXPECT_EQ(ports.back().path, tree.dev("ttyUSB19"));
}

TEST(PortEnumeration, EmptyWithoutTheTrees) {
  EXPECT_TRUE(EnumeratePorts({"/nonexistent/dev", "/nonexistent/sys"}).empty());
}

TEST(PortEnumeration, NaturalOrder) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  for (const Case c : {Case{"ttyUSB2", "ttyUSB10", true}, Case{"ttyUSB10", "ttyUSB2", false},
                       Case{"ttyS0", "ttyUSB0", true}, Case{"ttyUSB02", "ttyUSB2", false},
                       Case{"ttyUSB", "ttyUSB0", true}, Case{"ttyACM9", "ttyACM9", false}}) {
    EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
  }
}

}  // namespace

namespace {

// A device reached through a by-id link has that link as its stable name;
// others, and names outside the device folder, have none.
TEST(PortEnumeration, ByIdPathNamesTheLinkToTheDevice) {
  FakeTree tree;
  tree.byId("usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0", "../../ttyUSB2");
  tree.byId("usb-Prolific-if00", "/dev/ttyUSB3");
  const PortRoots roots = tree.roots();
  EXPECT_EQ(ByIdPath(tree.dev("ttyUSB2"), roots),
            roots.dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0");
  EXPECT_EQ(ByIdPath(tree.dev("ttyUSB3"), roots), roots.dev + "/serial/by-id/usb-Prolific-if00");
  EXPECT_EQ(ByIdPath(tree.dev("ttyUSB0"), roots), "");
  EXPECT_EQ(ByIdPath(roots.dev + "/serial/by-id/usb-Prolific-if00", roots), "");
  EXPECT_EQ(ByIdPath("/tmp/ttyUSB2", roots), "");
  EXPECT_EQ(ByIdPath("", roots), "");
}

}  // namespace
