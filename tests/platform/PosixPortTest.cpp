#include <gtest/gtest.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>

#include "platform/PosixPort.h"
#include "sim/harness/PseudoTerminal.h"

using namespace logvane;
using platform::LineSettings;
using platform::PosixPort;
using namespace std::chrono_literals;

namespace {

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class PosixPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pty.open(), 0) << pty.error();
    ASSERT_EQ(port.open(pty.path()), 0) << port.lastError();
    ASSERT_EQ(port.readLineState(), 0);
    ASSERT_EQ(port.applyLineSettings(LineSettings{9600, false}), 0) << port.lastError();
  }

  std::string readAll(std::chrono::milliseconds timeout) {
    std::array<std::uint8_t, 256> buffer;
    std::string got;
    for (;;) {
      const int n = port.read(buffer, timeout);
      if (n <= 0) return got;
      got.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    }
  }

  sim::PseudoTerminal pty;
  PosixPort port;
};

TEST_F(PosixPortTest, MovesBytesBothWaysUnchanged) {
  // Bytes a cooked terminal would change: CR, LF, DEL, ^C, 0xFF.
  const std::string binary("\r\n\x7f\x03\xff\x00 ok", 9);
  ASSERT_EQ(port.write(Bytes(binary), 100ms), 0);
  EXPECT_EQ(pty.readMaster(100ms), binary);
  ASSERT_TRUE(pty.writeMaster(binary));
  EXPECT_EQ(readAll(100ms), binary);
}

TEST_F(PosixPortTest, ReadWithNothingArrivingReturnsZeroAfterTheTimeout) {
  std::array<std::uint8_t, 100> buffer;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(port.read(buffer, 50ms), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - before, 40ms);
}

TEST_F(PosixPortTest, WritingNothingSucceeds) {
  EXPECT_EQ(port.write({}, 0ms), 0);
  EXPECT_EQ(pty.readMaster(50ms), "");
}

TEST_F(PosixPortTest, IsExclusive) {
  PosixPort second;
  EXPECT_EQ(second.open(pty.path()), -1);
  EXPECT_EQ(second.lastError(), EBUSY);
  port.close();
  EXPECT_EQ(second.open(pty.path()), 0) << second.lastError();
}

TEST_F(PosixPortTest, AppliesRaw8N1WithTheSpeedAndFlowControl) {
  struct Case {
    std::uint32_t baud;
    speed_t speed;
    bool xonXoff;
  };
  for (const Case c :
       {Case{4800, B4800, false}, Case{57600, B57600, true}, Case{115200, B115200, false}}) {
    SCOPED_TRACE(c.baud);
    ASSERT_EQ(port.applyLineSettings(LineSettings{c.baud, c.xonXoff}), 0);
    termios t{};
    ASSERT_EQ(tcgetattr(pty.terminalFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | ISTRIP | INPCK), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonXoff);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonXoff);
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
  }
}

TEST_F(PosixPortTest, RefusesASpeedItCannotSet) {
  EXPECT_EQ(port.applyLineSettings(LineSettings{12345, false}), -1);
  EXPECT_EQ(port.lastError(), EINVAL);
}

TEST_F(PosixPortTest, PurgeDiscardsWhatWaits) {
  ASSERT_TRUE(pty.writeMaster("stale"));
  pty.readMaster(20ms);  // let it arrive
  ASSERT_EQ(port.purge(), 0);
  ASSERT_TRUE(pty.writeMaster("fresh"));
  EXPECT_EQ(readAll(50ms), "fresh");
}

TEST_F(PosixPortTest, ReadFailsWhenTheDeviceHangsUp) {
  pty.closeMaster();
  std::array<std::uint8_t, 16> buffer;
  EXPECT_EQ(port.read(buffer, 50ms), -1);
  EXPECT_EQ(port.lastError(), EIO);
}

TEST(PosixPort, MissingDeviceAndNonTerminal) {
  PosixPort port;
  EXPECT_EQ(port.open("/dev/logvane-no-such-port"), -1);
  EXPECT_EQ(port.lastError(), ENOENT);
  EXPECT_FALSE(port.isOpen());

  ASSERT_EQ(port.open("/dev/null"), 0);
  EXPECT_EQ(port.readLineState(), -1);
  EXPECT_EQ(port.lastError(), ENOTTY);
}

}  // namespace
