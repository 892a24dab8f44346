/*
 * Drives virtual instruments through a real PosixPort and checks what comes back, with a sound
 * line and with planned faults. Line starts an echo instrument and opens the port on its path; a
 * test then writes, lets Collect read until the line falls quiet, and compares. Options and faults
 * are handed over when the instrument starts, so they have to be filled in before a Line is built.
 * The last test replaces the echo with a function that chooses the reply.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>

#include "platform/PosixPort.h"
#include "sim/harness/BasicInstruments.h"
#include "sim/harness/VirtualInstrument.h"

using namespace logvane;
using namespace std::chrono_literals;

namespace {

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// What the port receives until 100 ms pass without a byte; hungUp tells
// whether a read failed.
std::string Collect(platform::PosixPort& port, bool* hungUp = nullptr) {
  std::array<std::uint8_t, 256> buffer;
  std::string got;
  for (;;) {
    // The flag is set anew at each read, so it tells about the last one: 0 is a quiet line, a
    // negative value a failed read.
    const int n = port.read(buffer, 100ms);
    if (hungUp) *hungUp = n < 0;
    if (n <= 0) return got;
    got.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
  }
}

struct Line {
  // Declared before the port, so the port is closed first and the instrument goes after it.
  std::unique_ptr<sim::VirtualInstrument> instrument;
  platform::PosixPort port;

  // Failures are not reported from here: the instrument stays null or the port closed, and each
  // test asserts that before it goes on.
  explicit Line(sim::InstrumentOptions options = {}) {
    instrument = sim::VirtualInstrument::Start(sim::MakeEchoInstrument(), options);
    if (!instrument) return;
    if (port.open(instrument->path()) == 0) port.applyLineSettings({57600, false});
  }
};

TEST(VirtualInstrument, EchoesThroughTheRealPort) {
  Line line;
  ASSERT_TRUE(line.instrument);
  ASSERT_TRUE(line.port.isOpen()) << line.port.lastError();
  ASSERT_EQ(line.port.write(Bytes("$PBRSNP,*21\r\n"), 100ms), 0);
  EXPECT_EQ(Collect(line.port), "$PBRSNP,*21\r\n");
  EXPECT_EQ(line.instrument->bytesSent(), 13);
  const std::vector<std::uint8_t> received = line.instrument->received();
  EXPECT_EQ(std::string(received.begin(), received.end()), "$PBRSNP,*21\r\n");
}

TEST(VirtualInstrument, ServesTheNextSessionAfterThePortCloses) {
  Line line;
  ASSERT_TRUE(line.port.isOpen());
  line.port.close();
  // The instrument has to outlive a client that leaves, and stay reachable at the same path.
  ASSERT_EQ(line.port.open(line.instrument->path()), 0);
  ASSERT_EQ(line.port.applyLineSettings({9600, false}), 0);
  ASSERT_EQ(line.port.write(Bytes("again"), 100ms), 0);
  EXPECT_EQ(Collect(line.port), "again");
}

TEST(VirtualInstrument, FaultsOfACable) {
  struct Case {
    const char* what;
    sim::FaultPlan faults;
    std::string first;   // what comes back for "hello"
    std::string second;  // ... and for "world" afterwards
    bool hungUp;
  };
  // Starts from a plan without faults and sets only what the row names.
  auto plan = [](auto&& fill) {
    sim::FaultPlan p;
    fill(p);
    return p;
  };
  // Byte positions run on over both replies and start at 0: "hello" takes 0 to 4, so byte 6 is the
  // "o" of "world", which comes back as "n". The strings with a zero byte need their length given,
  // 3 for the noise and 8 with "hello", or they would end at that byte.
  const std::vector<Case> cases = {
      {"noise before the first reply", plan([](auto& p) { p.noise = std::string("\x00\xff~", 3); }),
       std::string("\x00\xff~hello", 8), "world", false},
      {"noise before every reply", plan([](auto& p) {
         p.noise = "#";
         // -1 stands for every reply; left alone, the noise comes before the first one only.
         p.noiseAtReply = -1;
       }),
       "#hello", "#world", false},
      {"silence", plan([](auto& p) { p.silent = true; }), "", "", false},
      {"cut off in the middle", plan([](auto& p) { p.cutAfterBytes = 3; }), "hel", "", false},
      {"a flipped byte", plan([](auto& p) { p.flipByteAt = 6; }), "hello", "wnrld", false},
      {"the device hangs up", plan([](auto& p) { p.closeAfterBytes = 2; }), "he", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::InstrumentOptions options;
    options.faults = c.faults;
    Line line(options);
    ASSERT_TRUE(line.port.isOpen());
    ASSERT_EQ(line.port.write(Bytes("hello"), 100ms), 0);
    bool hungUp = false;
    EXPECT_EQ(Collect(line.port, &hungUp), c.first);
    // After a hang-up there is nobody to answer "world", so the second exchange is left out.
    if (!c.hungUp) {
      ASSERT_EQ(line.port.write(Bytes("world"), 100ms), 0);
      EXPECT_EQ(Collect(line.port, &hungUp), c.second);
    }
    EXPECT_EQ(hungUp, c.hungUp);
  }
}

TEST(VirtualInstrument, HangUpOnRequest) {
  Line line;
  ASSERT_TRUE(line.port.isOpen());
  line.instrument->hangUp();
  std::array<std::uint8_t, 16> buffer;
  int n = 0;
  // The hang-up may take a moment to reach the port, so quiet reads are repeated for up to 20
  // times 50 ms, until one gives something other than 0.
  for (int i = 0; i < 20 && n == 0; ++i) n = line.port.read(buffer, 50ms);
  EXPECT_EQ(n, -1);
}

TEST(VirtualInstrument, PacedOutputTakesTheLineTime) {
  sim::InstrumentOptions options;
  options.baud = 9600;  // 960 bytes per second
  Line line(options);
  ASSERT_TRUE(line.port.isOpen());
  // With start and stop bit a byte takes ten bits, so 96 bytes are 960 bits, a tenth of a second
  // at 9600 baud.
  const std::string block(96, 'x');
  const auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(line.port.write(Bytes(block), 500ms), 0);
  EXPECT_EQ(Collect(line.port), block);
  // 96 bytes at 9600 baud cannot arrive in less than about 100 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - before, 90ms);
}

TEST(VirtualInstrument, DropsFlowControlBytesWhenAsked) {
  sim::InstrumentOptions options;
  options.stripFlowControl = true;
  Line line(options);
  ASSERT_TRUE(line.port.isOpen());
  // The literal is split because a hex escape swallows every hex digit after it: "\x11a" would be
  // read as one character. 0x11 and 0x13 are XON and XOFF.
  ASSERT_EQ(line.port.write(Bytes("\x11"
                                  "a\x13"
                                  "b"),
                            100ms),
            0);
  EXPECT_EQ(Collect(line.port), "ab");
}

TEST(ReplyInstrument, AnswersWhatTheMachineReturns) {
  // An empty string from the function means that nothing is sent.
  auto instrument = sim::VirtualInstrument::Start(std::make_unique<sim::ReplyInstrument>(
      [](std::string_view in) { return in == "?" ? std::string("!") : std::string(); }));
  ASSERT_TRUE(instrument);
  platform::PosixPort port;
  ASSERT_EQ(port.open(instrument->path()), 0);
  ASSERT_EQ(port.applyLineSettings({4800, false}), 0);
  ASSERT_EQ(port.write(Bytes("x"), 100ms), 0);
  EXPECT_EQ(Collect(port), "");
  // The answer shows that the function is given the new "?" alone, not joined to the "x" before
  // it.
  ASSERT_EQ(port.write(Bytes("?"), 100ms), 0);
  EXPECT_EQ(Collect(port), "!");
}

}  // namespace
