#include <gtest/gtest.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>

#include "access/Port.h"
#include "platform/PosixPort.h"
#include "sim/harness/FastClock.h"
#include "sim/harness/PseudoTerminal.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using namespace logvane::access;
using namespace std::chrono_literals;

namespace {

// What a failed open says beside the system's reason.
constexpr char kPortHint[] =
    "\nThe port is the PortName setting; choose another one with \"Set COM port\".";

class PortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pty.open(), 0) << pty.error(); }

  int open(ProtocolType protocol, AccessType access = AccessType::DownloadTrackLog) {
    return port.open(std::make_unique<platform::PosixPort>(), pty.path(), protocol, access);
  }
  std::string traced() const {
    const std::vector<std::uint8_t> bytes = trace.snapshot();
    return std::string(bytes.begin(), bytes.end());
  }
  termios terminalState() const {
    termios t{};
    tcgetattr(pty.terminalFd(), &t);
    return t;
  }

  sim::PseudoTerminal pty;
  std::ostringstream printed;
  ui::headless::HeadlessUi ui{printed};
  DebugTrace trace;
  sim::FastClock clock;
  Port port{PortServices{&ui, &trace, &clock}};
};

TEST(PortSettings, SpeedAndFlowControlByProtocol) {
  struct Case {
    ProtocolType protocol;
    std::uint32_t trackLogBaud;
    std::uint32_t otherBaud;
    bool xonXoff;
  };
  const Case cases[] = {
      {ProtocolType::GarminSerial, 9600, 9600, false},
      {ProtocolType::Mlr, 4800, 4800, false},
      {ProtocolType::TopNavigator, 9600, 9600, false},
      {ProtocolType::LogIt, 4800, 4800, false},
      {ProtocolType::FlytecIq, 57600, 57600, true},
      {ProtocolType::Graviter, 4800, 4800, false},
      {ProtocolType::Magellan, 4800, 4800, false},
      {ProtocolType::XcTrainer, 57600, 9600, true},
      {ProtocolType::TopNavPwc2002, 57600, 9600, false},
      {ProtocolType::XcTrainerMxp, 57600, 9600, true},
      {ProtocolType::FlytecIqSeveralTracks, 57600, 57600, true},
      {ProtocolType::Flymaster, 57600, 57600, false},
      {ProtocolType::Dsx, 9600, 9600, false},
      {ProtocolType::MlrFastWaypoints, 4800, 4800, false},
      {ProtocolType::Mtk, 115200, 115200, false},
      {ProtocolType::IqBasic, 57600, 57600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.protocol));
    EXPECT_EQ(PortSettingsFor(c.protocol, AccessType::DownloadTrackLog),
              (PortSettings{c.trackLogBaud, c.xonXoff}));
    EXPECT_EQ(PortSettingsFor(c.protocol, AccessType::UploadWaypoints),
              (PortSettings{c.otherBaud, c.xonXoff}));
  }
  EXPECT_FALSE(PortSettingsFor(ProtocolType::GarminUsb, AccessType::DownloadTrackLog));
}

TEST_F(PortTest, WriteTimeOutIsThreeMillisecondsPerByteAt4800Only) {
  ASSERT_EQ(open(ProtocolType::Mlr), 0);
  EXPECT_EQ(port.speed(), 4800u);
  EXPECT_EQ(port.timeouts().writePerByteMs, 3u);
  EXPECT_EQ(port.timeouts().readTotalMs, 50u);
  for (std::uint32_t baud : {9600u, 38400u, 57600u, 115200u}) {
    ASSERT_EQ(port.configure(baud), 0);
    EXPECT_EQ(port.timeouts().writePerByteMs, 2u) << baud;
    const termios t = terminalState();
    speed_t expected;
    ASSERT_TRUE(platform::BaudToSpeed(baud, expected));
    EXPECT_EQ(cfgetospeed(&t), expected);
  }
  ASSERT_EQ(port.configure(4800), 0);
  EXPECT_EQ(port.timeouts().writePerByteMs, 3u);
}

TEST_F(PortTest, TopNavigatorPwc2002RunsWithoutXonXoffAndXcTrainerMxpWithIt) {
  ASSERT_EQ(open(ProtocolType::TopNavPwc2002), 0);
  termios t = terminalState();
  EXPECT_FALSE(port.xonXoff());
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B57600));
  port.close();

  ASSERT_EQ(open(ProtocolType::XcTrainerMxp), 0);
  t = terminalState();
  EXPECT_TRUE(port.xonXoff());
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  // A later speed change keeps the flow control.
  ASSERT_EQ(port.configure(9600), 0);
  EXPECT_NE(terminalState().c_iflag & IXON, 0u);
}

TEST_F(PortTest, ConfigurePausesTwoHundredMilliseconds) {
  ASSERT_EQ(open(ProtocolType::Dsx), 0);
  EXPECT_EQ(clock.skippedMs(), 200u);
  ASSERT_EQ(port.configure(38400), 0);
  EXPECT_EQ(clock.skippedMs(), 400u);
}

TEST_F(PortTest, OpeningAPortThatDoesNotExistIsReported) {
  EXPECT_EQ(port.open(std::make_unique<platform::PosixPort>(), "/dev/logvane-missing",
                      ProtocolType::FlytecIq, AccessType::DownloadTrackLog),
            -1);
  EXPECT_FALSE(port.isOpen());
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].caption, "Opening COM port \"/dev/logvane-missing\"");
  EXPECT_EQ(ui.messages()[0].text, "No such file or directory" + std::string(kPortHint));
}

TEST_F(PortTest, OpeningAPortInUseIsReported) {
  platform::PosixPort other;
  ASSERT_EQ(other.open(pty.path()), 0);
  EXPECT_EQ(open(ProtocolType::FlytecIq), -1);
  EXPECT_FALSE(port.isOpen());
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].caption, "Opening COM port \"" + pty.path() + "\"");
  EXPECT_EQ(ui.messages()[0].text, "Device or resource busy" + std::string(kPortHint));
}

TEST_F(PortTest, SetUpFailuresNameTheirStep) {
  // Not a terminal: its line state cannot be read.
  EXPECT_EQ(port.open(std::make_unique<platform::PosixPort>(), "/dev/null", ProtocolType::Dsx,
                      AccessType::DownloadTrackLog),
            -1);
  EXPECT_FALSE(port.isOpen());
  ASSERT_EQ(open(ProtocolType::Dsx), 0);
  EXPECT_EQ(port.configure(12345), -1);
  const std::vector<ui::Message> m = ui.messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].caption, "Getting COM port state");
  EXPECT_EQ(m[0].text, "Inappropriate ioctl for device");
  EXPECT_EQ(m[1].caption, "Setting COM port state");
  EXPECT_EQ(m[1].text, "Invalid argument");
  EXPECT_EQ(m[1].icon, ui::Icon::Information);
}

TEST_F(PortTest, EveryByteSentAndReceivedIsTraced) {
  ASSERT_EQ(open(ProtocolType::FlytecIq), 0);
  ASSERT_EQ(port.writeText("\x11$PBRSNP,*21\r\n"), 0);
  EXPECT_EQ(pty.readMaster(50ms), "\x11$PBRSNP,*21\r\n");
  ASSERT_TRUE(pty.writeMaster("$PBRSNP,COMPEO*00\r\n"));
  std::array<std::uint8_t, 100> buffer;
  std::string got;
  for (int n; (n = port.readChunk(buffer)) > 0;) {
    got.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, "$PBRSNP,COMPEO*00\r\n");
  EXPECT_EQ(traced(), "\x11$PBRSNP,*21\r\n$PBRSNP,COMPEO*00\r\n");

  // The untraced read leaves the trace alone.
  ASSERT_TRUE(pty.writeMaster("B1234"));
  EXPECT_EQ(port.readChunkUntraced(buffer), 5);
  EXPECT_EQ(traced(), "\x11$PBRSNP,*21\r\n$PBRSNP,COMPEO*00\r\n");
}

TEST_F(PortTest, WritingAnEmptyTextSendsNothing) {
  ASSERT_EQ(open(ProtocolType::GarminSerial), 0);
  EXPECT_EQ(port.writeText(""), 0);
  EXPECT_EQ(port.writeText(std::string_view("\0abc", 4)), 0);  // ends at its terminator
  EXPECT_EQ(pty.readMaster(50ms), "");
  EXPECT_EQ(trace.length(), 0);
}

TEST_F(PortTest, AReadWithNothingArrivingReturnsZeroAfterAbout50Ms) {
  ASSERT_EQ(open(ProtocolType::GarminSerial), 0);
  std::array<std::uint8_t, 100> buffer;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(port.readChunk(buffer), 0);
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_GE(took, 40ms);
  EXPECT_LT(took, 5s);
}

TEST_F(PortTest, AReadFailsWhenTheDeviceHangsUp) {
  ASSERT_EQ(open(ProtocolType::GarminSerial), 0);
  pty.closeMaster();
  std::array<std::uint8_t, 100> buffer;
  EXPECT_EQ(port.readChunk(buffer), -1);
  EXPECT_EQ(port.lastError(), EIO);
  EXPECT_TRUE(ui.messages().empty());  // the protocol reports read failures
}

TEST_F(PortTest, CloseReleasesThePortForTheNextOpener) {
  ASSERT_EQ(open(ProtocolType::GarminSerial), 0);
  port.close();
  EXPECT_FALSE(port.isOpen());
  platform::PosixPort next;
  EXPECT_EQ(next.open(pty.path()), 0) << next.lastError();
}

}  // namespace
