// The fault-sweep device on its own, and the sweep the way a protocol test
// runs it: a whole access against a virtual instrument, failing or going
// silent after every byte of the exchange in turn.

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>

#include "access/AccessBlock.h"
#include "platform/PosixPort.h"
#include "sim/harness/AccessRunner.h"
#include "sim/harness/BasicInstruments.h"
#include "sim/harness/FastClock.h"
#include "sim/harness/FaultSweepDevice.h"
#include "sim/harness/PseudoTerminal.h"

using namespace logvane;
using namespace std::chrono_literals;

namespace {

// The span does not own the bytes; the text must live until the call that uses it returns.
std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class FaultSweepDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pty.open(), 0); }

  std::unique_ptr<sim::FaultSweepDevice> open(sim::FaultMode mode, std::int64_t after) {
    // The device wraps a real port on the pseudo-terminal. It shares stats, so the counts stay
    // readable apart from the device, and borrows the clock, which as a fixture member outlives
    // the devices made in the tests.
    auto device = std::make_unique<sim::FaultSweepDevice>(std::make_unique<platform::PosixPort>(),
                                                          mode, after, stats, &clock);
    // Opening and setting up the line move no data bytes, so they do not use up the count given in
    // after. EXPECT is used because ASSERT can only stand in a function that returns void.
    EXPECT_EQ(device->open(pty.path()), 0);
    EXPECT_EQ(device->readLineState(), 0);
    EXPECT_EQ(device->applyLineSettings({9600, false}), 0);
    return device;
  }

  sim::PseudoTerminal pty;
  sim::FastClock clock;
  std::shared_ptr<sim::FaultSweepStats> stats = std::make_shared<sim::FaultSweepStats>();
  std::array<std::uint8_t, 100> buffer{};
};

TEST_F(FaultSweepDeviceTest, FailsEverythingAfterTheNthByte) {
  auto device = open(sim::FaultMode::Fail, 5);
  EXPECT_EQ(device->write(Bytes("abc"), 100ms), 0);
  EXPECT_EQ(device->write(Bytes("defg"), 100ms), -1);  // "de" passes, then the fault
  EXPECT_EQ(device->lastError(), EIO);
  // What passed before the fault really reached the other end: 3 bytes of the first write and 2 of
  // the second make the 5 allowed.
  EXPECT_EQ(pty.readMaster(50ms), "abcde");
  EXPECT_EQ(device->read(buffer, 50ms), -1);
  // Once tripped in Fail mode, calls that carry no data fail as well, as they would on a port that
  // has gone.
  EXPECT_EQ(device->applyLineSettings({4800, false}), -1);
  EXPECT_EQ(device->purge(), -1);
  EXPECT_TRUE(device->tripped());
  EXPECT_EQ(device->bytesPassed(), 5);
  device->close();
  EXPECT_EQ(stats->closes.load(), 1);
}

TEST_F(FaultSweepDeviceTest, ReadsStopAtTheNthByteToo) {
  auto device = open(sim::FaultMode::Fail, 3);
  ASSERT_TRUE(pty.writeMaster("12345"));
  // Five bytes are waiting, but the read is cut to the 3 allowed. Reaching the limit is not yet
  // the fault; the next call trips it.
  EXPECT_EQ(device->read(buffer, 100ms), 3);
  EXPECT_FALSE(device->tripped());
  EXPECT_EQ(device->read(buffer, 100ms), -1);
  EXPECT_TRUE(stats->tripped.load());
}

TEST_F(FaultSweepDeviceTest, GoesSilentAfterTheNthByteWithoutWaiting) {
  auto device = open(sim::FaultMode::Silent, 2);
  EXPECT_EQ(device->write(Bytes("abcd"), 100ms), 0);  // "cd" vanish
  EXPECT_EQ(pty.readMaster(50ms), "ab");
  ASSERT_TRUE(pty.writeMaster("reply"));
  // The skipped time adds up over the life of the clock, so only the difference belongs to this
  // read.
  const std::uint64_t before = clock.skippedMs();
  // The reply is there but is withheld, and the caller sees an ordinary time-out. In Silent mode
  // writes and line settings also keep reporting success.
  EXPECT_EQ(device->read(buffer, 50ms), 0);
  EXPECT_EQ(clock.skippedMs() - before, 50u);  // the time-out passed on the clock
  EXPECT_EQ(device->applyLineSettings({4800, false}), 0);
}

TEST_F(FaultSweepDeviceTest, AnIdleRealReadCanCountSeveralTimesOnTheClock) {
  // Built by hand because open() does not pass the last argument, the factor for idle reads. With
  // 20, a silent 50 ms read counts as 1000 ms: 50 really waited and 950 skipped on the clock.
  auto device = std::make_unique<sim::FaultSweepDevice>(std::make_unique<platform::PosixPort>(),
                                                        sim::FaultMode::Fail, sim::kNoFault, stats,
                                                        &clock, 20);
  ASSERT_EQ(device->open(pty.path()), 0);
  ASSERT_EQ(device->applyLineSettings({9600, false}), 0);
  EXPECT_EQ(device->read(buffer, 50ms), 0);  // 50 ms of real silence
  EXPECT_EQ(clock.skippedMs(), 950u);        // count as a second
  ASSERT_TRUE(pty.writeMaster("x"));
  EXPECT_EQ(device->read(buffer, 50ms), 1);  // bytes that arrive cost nothing extra
  EXPECT_EQ(clock.skippedMs(), 950u);
}

TEST_F(FaultSweepDeviceTest, PassesEverythingWithoutAFault) {
  auto device = open(sim::FaultMode::Fail, sim::kNoFault);
  EXPECT_EQ(device->write(Bytes("ping"), 100ms), 0);
  ASSERT_TRUE(pty.writeMaster("pong"));
  EXPECT_EQ(device->read(buffer, 100ms), 4);
  // Both directions share one count: 4 bytes written and 4 read.
  EXPECT_EQ(stats->bytesPassed.load(), 8);
  EXPECT_FALSE(device->tripped());
}

// A small protocol: send a request, wait for its echo within a silence
// limit on the access's clock, poll the abort flag before each read.
void PingRoutine(access::AccessBlock& b) {
  // Ten bytes, so a complete exchange with the echo is twenty; the sweep below relies on both
  // numbers.
  const std::string request = "$PING*00\r\n";
  if (b.port.writeText(request) != 0) {
    ui::ShowError(b.messages(), "E100 COM port write error", "Ping");
    b.complete(-1);
    return;
  }
  std::string got;
  // The limit is on silence and not on the whole transfer: each chunk that arrives starts it anew.
  std::uint32_t last = b.tickMs();
  std::array<std::uint8_t, 100> buffer;
  while (got.size() < request.size()) {
    if (b.abortRequested()) {
      b.reportStatus("Transfer aborted");
      b.complete(-1);
      return;
    }
    if (b.tickMs() - last > 2000) {
      ui::ShowError(b.messages(), "E101 Timeout", "Ping");
      b.complete(-1);
      return;
    }
    const int n = b.port.readChunk(buffer);
    if (n < 0) {
      ui::ShowError(b.messages(), "E103 COM port read error", "Ping");
      b.complete(-1);
      return;
    }
    if (n > 0) last = b.tickMs();
    // A read that timed out gives 0 and appends nothing, and the loop goes round to the abort and
    // time-out checks. Negative values have returned above; cast to size_t they would become a
    // huge length.
    got.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
  }
  // The result is filled in before complete() hands it over. Every way out of this routine calls
  // complete() exactly once, which the sweep checks through o.completions.
  b.data = got;
  b.count = 1;
  b.complete(got == request ? 0 : -1);
}

TEST(FaultSweep, EveryFaultPointFailsTheAccessCleanly) {
  auto echo = sim::VirtualInstrument::Start(sim::MakeEchoInstrument());
  ASSERT_TRUE(echo);
  access::DispatchTable table;
  // The routine is found by this pair of access and protocol type, so the request below has to
  // name the same two.
  table.set(access::AccessType::DownloadTrackLog, access::ProtocolType::Dsx, &PingRoutine);
  sim::AccessRunner runner(std::move(table));
  auto request = [&] {
    access::AccessRequest r;
    r.accessType = access::AccessType::DownloadTrackLog;
    r.protocolType = access::ProtocolType::Dsx;
    r.portName = echo->path();
    return r;
  };

  // The whole exchange, untouched.
  auto stats = std::make_shared<sim::FaultSweepStats>();
  // A run without a fault first measures the exchange; its byte count then sets the range of the
  // sweep.
  runner.manager().setDeviceFactory(
      sim::FaultSweepFactory(sim::FaultMode::Fail, sim::kNoFault, stats, runner.clock().get()));
  const sim::AccessOutcome clean = runner.run(request());
  ASSERT_TRUE(clean.completed);
  ASSERT_EQ(clean.result.result, 0);
  const std::int64_t total = stats->bytesPassed.load();
  // 10 bytes out and 10 back. Fixing the number also keeps the sweep from passing with no fault
  // points at all.
  ASSERT_EQ(total, 20);

  for (sim::FaultMode mode : {sim::FaultMode::Fail, sim::FaultMode::Silent}) {
    // n stops at 19, since a limit of 20 would let the whole exchange through.
    for (std::int64_t n = 0; n < total; ++n) {
      SCOPED_TRACE(testing::Message()
                   << (mode == sim::FaultMode::Fail ? "fail" : "silent") << " after " << n);
      // Fresh counts for each run, otherwise opens and closes would add up over the sweep. The
      // factory also gets the runner's clock, on which a silent device skips its time-outs instead
      // of waiting.
      stats = std::make_shared<sim::FaultSweepStats>();
      runner.manager().setDeviceFactory(
          sim::FaultSweepFactory(mode, n, stats, runner.clock().get()));
      const sim::AccessOutcome o = runner.run(request());
      ASSERT_EQ(o.started, 0);
      EXPECT_TRUE(o.workerEnded);
      EXPECT_EQ(o.completions, 1);
      EXPECT_EQ(o.result.result, -1);
      EXPECT_FALSE(o.result.data.has_value());
      ASSERT_EQ(o.messages.size(), 1u);
      EXPECT_EQ(o.messages[0].caption, "Ping");
      // With n = 9 the tenth byte of the request fails, a write error; with n = 10 the request is
      // out and the first read fails. A silent device lets the write succeed in either case, so
      // only the time-out can end the access.
      EXPECT_EQ(o.messages[0].text, mode == sim::FaultMode::Silent ? "E101 Timeout"
                                    : n < 10                       ? "E100 COM port write error"
                                                                   : "E103 COM port read error");
      EXPECT_EQ(stats->opens.load(), 1);
      EXPECT_EQ(stats->closes.load(), 1);  // the port was released
      EXPECT_TRUE(o.onMainThread);
    }
  }
}

}  // namespace
