// What the Garmin track log download costs beyond the line. A track of
// 10 000 D301 points comes over a pseudo-terminal paced at 9600 baud, as a
// receiver sends it. The download can never be faster than the wire time of
// the receiver's bytes plus the acknowledge turnarounds (the host's
// acknowledge of each packet before the receiver sends the next: its bytes
// on the wire); what it takes beyond that is the routine's own cost,
// reported as a fraction of that time. On the pseudo-terminal only the
// receiver's side is paced: device_wire_s is its bytes' time, and
// turnaround_ms what each acknowledged packet costs beyond it. The worker thread's CPU time is
// reported the same way. The unpaced run shows the routine's throughput.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/TimedDownload.h"
#include "protocols/garmin/Routines.h"
#include "sim/garmin/GarminReceiver.h"
#include "sim/garmin/GarminSim.h"
#include "sim/garmin/ReceiverFiles.h"
#include "sim/harness/VirtualInstrument.h"

using namespace logvane;
namespace sg = logvane::sim::garmin;

namespace {

constexpr double kConfigureSeconds = 0.2;  // the port's settling pause
constexpr std::size_t kAckFrameBytes = 8;

sg::ReceiverConfig Receiver(std::size_t points) {
  sg::ReceiverConfig c;
  sg::ReceiverStore store = sg::BuiltInStore(points);
  c.waypoints = store.waypoints;
  c.tracks = store.tracks;
  return c;
}

// The bytes the receiver puts on the line for the product data exchange and
// the track log, and the number of packets it sends (each acknowledged).
void ReceiverTraffic(const sg::ReceiverConfig& config, std::size_t& bytes, std::size_t& packets) {
  sg::GarminReceiver device(config);
  bytes = 0;
  packets = 0;
  auto frame = [](std::uint8_t id, std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> out = {0x10, id};
    std::uint8_t sum = static_cast<std::uint8_t>(id + data.size());
    auto put = [&out](std::uint8_t b) {
      out.push_back(b);
      if (b == 0x10) out.push_back(b);
    };
    put(static_cast<std::uint8_t>(data.size()));
    for (std::uint8_t b : data) {
      put(b);
      sum = static_cast<std::uint8_t>(sum + b);
    }
    put(static_cast<std::uint8_t>(-sum));
    out.push_back(0x10);
    out.push_back(0x03);
    return out;
  };
  std::vector<std::uint8_t> reply = device.receive(frame(254, {}));
  bytes += reply.size();
  packets += 2;
  reply = device.receive(frame(6, {255, 0}));
  bytes += reply.size();
  reply = device.receive(frame(10, {6, 0}));
  for (;;) {
    bytes += reply.size();
    if (reply.empty()) break;
    // The last packet of the reply is the one waiting for its acknowledge.
    std::size_t at = reply.size() - 2;
    while (at > 0 && !(reply[at - 1] == 0x10 && reply[at] != 0x10 && reply[at] != 0x03 &&
                       (at < 2 || reply[at - 2] != 0x10)))
      --at;
    const std::uint8_t id = reply[at];
    ++packets;
    reply = device.receive(frame(6, {id, 0}));
  }
}

void RunDownload(benchmark::State& state, std::uint32_t baud) {
  const auto points = static_cast<std::size_t>(state.range(0));
  const sg::ReceiverConfig config = Receiver(points);
  std::size_t deviceBytes = 0;
  std::size_t packets = 0;
  ReceiverTraffic(config, deviceBytes, packets);
  const double wire = baud == 0 ? 0.0
                                : static_cast<double>(deviceBytes + packets * kAckFrameBytes) * 10.0 / baud +
                                      kConfigureSeconds;
  double wall = 0.0;
  double cpu = 0.0;
  for (auto _ : state) {
    sim::InstrumentOptions line;
    line.baud = baud;
    line.recordInput = false;
    auto device = sim::VirtualInstrument::Start(
        sg::MakeGarminInstrument(std::make_shared<sg::GarminReceiver>(config)), line);
    if (!device) {
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    double routineCpu = 0.0;
    const bench::TimedDownload run = bench::RunTimedDownload(
        access::AccessType::DownloadTrackLog, core::ProtocolType::GarminSerial, device->path(),
        [&routineCpu](access::AccessBlock& block) {
          const double before = bench::ThreadCpuSeconds();
          protocols::garmin::RunTrackLogDownload(block, {});
          routineCpu = bench::ThreadCpuSeconds() - before;
        });
    if (!run.started) {
      state.SkipWithError("access did not start");
      return;
    }
    if (run.result.result != 0 || run.result.count != static_cast<std::int32_t>(points)) {
      state.SkipWithError("download failed");
      return;
    }
    wall = run.wallSeconds;
    cpu = routineCpu;
    state.SetIterationTime(wall);
  }
  state.counters["points"] = static_cast<double>(points);
  state.counters["wire_s"] = wire;
  // The receiver's own bytes at the line's speed; what the run takes beyond
  // them, per packet, is the turnaround of each acknowledge (its bytes go
  // over the pseudo-terminal unpaced).
  const double deviceWire =
      baud == 0 ? 0.0 : static_cast<double>(deviceBytes) * 10.0 / baud + kConfigureSeconds;
  state.counters["device_wire_s"] = deviceWire;
  state.counters["turnaround_ms"] = 1000.0 * (wall - deviceWire) / static_cast<double>(packets);
  state.counters["wall_s"] = wall;
  state.counters["worker_cpu_s"] = cpu;
  if (wire > 0) {
    state.counters["beyond_wire_pct"] = 100.0 * (wall - wire) / wire;
    state.counters["cpu_of_wire_pct"] = 100.0 * cpu / wire;
  }
}

void BM_PacedTrackLogDownload(benchmark::State& state) { RunDownload(state, 9600); }
void BM_UnpacedTrackLogDownload(benchmark::State& state) { RunDownload(state, 0); }

}  // namespace

BENCHMARK(BM_PacedTrackLogDownload)->Arg(10000)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_UnpacedTrackLogDownload)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
