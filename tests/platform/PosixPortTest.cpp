#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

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

// Run as root the second opener passes the terminal's own refusal; it must
// still be refused, and leave the holder's exclusive flag as it was.
TEST_F(PosixPortTest, ARefusedOpenLeavesTheHoldersExclusiveFlag) {
  int exclusive = 0;
  ASSERT_EQ(ioctl(pty.terminalFd(), TIOCGEXCL, &exclusive), 0);
  ASSERT_NE(exclusive, 0);
  PosixPort second;
  EXPECT_EQ(second.open(pty.path()), -1);
  EXPECT_EQ(second.lastError(), EBUSY);
  ASSERT_EQ(ioctl(pty.terminalFd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_NE(exclusive, 0);
  port.close();
  ASSERT_EQ(ioctl(pty.terminalFd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
}

// A stray XOFF from the line stops the terminal's output until an XON
// comes; configuring and purging the port start it again.
TEST_F(PosixPortTest, StrayXoffStopsOutputOnlyUntilTheNextConfigureOrPurge) {
  for (const bool byPurge : {true, false}) {
    SCOPED_TRACE(byPurge ? "purge" : "configure");
    ASSERT_EQ(port.applyLineSettings(LineSettings{57600, true}), 0);
    ASSERT_TRUE(pty.writeMaster("\x13"));
    EXPECT_EQ(readAll(20ms), "");  // the terminal takes the XOFF itself
    EXPECT_EQ(port.write(Bytes("lost"), 30ms), -1);
    EXPECT_EQ(port.lastError(), ETIMEDOUT);
    if (byPurge) {
      ASSERT_EQ(port.purge(), 0);
    } else {
      ASSERT_EQ(port.applyLineSettings(LineSettings{57600, true}), 0);
      ASSERT_EQ(port.purge(), 0);
    }
    ASSERT_EQ(port.write(Bytes("sent"), 100ms), 0) << port.lastError();
    EXPECT_EQ(pty.readMaster(50ms), "sent");
  }
}

// A paced line brings one byte at a time; a read takes what arrives within
// its time in one call instead of waking for every byte.
TEST_F(PosixPortTest, ReadGathersAPacedLineIntoFewCalls) {
  ASSERT_EQ(port.applyLineSettings(LineSettings{57600, false}), 0);
  constexpr int kBytes = 400;
  std::thread sender([this] {
    // 57600 baud: a byte every 174 us.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBytes; ++i) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(174 * i));
      pty.writeMaster("x");
    }
  });
  std::array<std::uint8_t, 100> buffer;
  int got = 0;
  int calls = 0;
  while (got < kBytes) {
    const int n = port.read(buffer, 50ms);
    if (n <= 0) break;
    got += n;
    ++calls;
  }
  sender.join();
  EXPECT_EQ(got, kBytes);
  // A read per byte before; about four per 100-byte buffer now, many more
  // allowed for a loaded machine.
  EXPECT_LT(calls, kBytes / 4);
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
