// What the Flytec track download costs beyond the line. A 5-hour flight
// with a fix every second (18000 B records) comes over a pseudo-terminal
// paced at 57600 baud, as a real instrument sends it. The download can
// never be faster than the wire time of its bytes plus the pauses and
// silences the protocol prescribes (the 200 ms settling of the port, the
// 1 s after the product data, the 2 s of silence that ends the track);
// what it takes beyond that is the routine's own cost, reported as a
// fraction of the wire time (it must stay under 2 %). The worker thread's
// CPU time, from its start to the end of the routine, is reported the same
// way (a laptop's core: it must stay under 1 %) and per byte of the line.
// The unpaced benchmark shows the receiver's throughput on its own.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "bench/support/TimedDownload.h"
#include "protocols/flytec/IgcReceiver.h"
#include "protocols/flytec/Sentences.h"
#include "protocols/flytec/TrackDownload.h"
#include "sim/flytec/FlytecInstrument.h"
#include "sim/flytec/FlytecSim.h"
#include "sim/flytec/SyntheticFlight.h"
#include "sim/harness/VirtualInstrument.h"

using namespace logvane;
namespace proto = logvane::protocols::flytec;
namespace simf = logvane::sim::flytec;

namespace {

constexpr std::uint32_t kFixes = 5 * 3600;  // 5 h at 1 s
constexpr double kPrescribedSeconds = 0.2 + 1.0 + 2.0;  // settle, after product data, end silence

const std::string& LongFlight() {
  static const std::string igc = [] {
    simf::SyntheticFlightPlan plan;
    plan.fixes = kFixes;
    plan.startSecondOfDay = 9 * 3600;
    return simf::SyntheticIgcFlight(plan);
  }();
  return igc;
}

simf::InstrumentConfig Instrument() {
  simf::InstrumentConfig c;
  c.model = "COMPETINO";  // reads the latest track: no list, no pause before the request
  c.version = "1.13";
  c.pilot = "BENCH PILOT";
  c.serial = "12345";
  c.tracks.push_back(*simf::StoredTrackFromIgc(LongFlight()));
  return c;
}

void BM_PacedLongFlightDownload(benchmark::State& state) {
  const simf::InstrumentConfig config = Instrument();
  const std::size_t lineBytes =
      proto::ProductDataRequest().size() +
      simf::FlytecInstrument(config).receive(proto::ProductDataRequest()).size() +
      proto::LatestTrackRequest().size() + LongFlight().size();
  const double wireSeconds = static_cast<double>(lineBytes) * 10.0 / simf::kFlytecLineBaud;

  double wall = 0.0;
  double cpu = 0.0;
  std::int32_t points = 0;
  for (auto _ : state) {
    sim::InstrumentOptions line;
    line.baud = simf::kFlytecLineBaud;
    line.recordInput = false;
    auto device = sim::VirtualInstrument::Start(simf::MakeFlytecInstrument(config), line);
    if (!device) {
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    double workerCpu = 0.0;
    const bench::TimedDownload run = bench::RunTimedDownload(
        access::AccessType::DownloadTrackLog, core::ProtocolType::FlytecIq, device->path(),
        [&workerCpu](access::AccessBlock& block) {
          proto::RunFlytecTrackDownload(block, {});
          // The worker is a thread of its own: its clock started with it.
          workerCpu = bench::ThreadCpuSeconds();
        });
    if (!run.started) {
      state.SkipWithError("access did not start");
      return;
    }
    if (run.result.result != 1) {
      state.SkipWithError("download failed");
      return;
    }
    wall = run.wallSeconds;
    cpu = workerCpu;
    points = run.result.count;
    state.SetIterationTime(wall);
  }
  const double overhead = wall - wireSeconds - kPrescribedSeconds;
  state.counters["points"] = points;
  state.counters["line_bytes"] = static_cast<double>(lineBytes);
  state.counters["wire_s"] = wireSeconds;
  state.counters["prescribed_s"] = kPrescribedSeconds;
  state.counters["wall_s"] = wall;
  state.counters["beyond_wire_s"] = overhead;
  state.counters["beyond_wire_pct"] = 100.0 * overhead / wireSeconds;
  state.counters["worker_cpu_s"] = cpu;
  state.counters["worker_cpu_pct"] = 100.0 * cpu / wireSeconds;
  state.counters["worker_cpu_us_per_byte"] = 1e6 * cpu / static_cast<double>(lineBytes);
}
BENCHMARK(BM_PacedLongFlightDownload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The receiver alone: the long flight in the 100-byte chunks the routine
// reads, with a point callback as the routine has.
void BM_ReceiveLongFlightUnpaced(benchmark::State& state) {
  const std::string& igc = LongFlight();
  std::int64_t points = 0;
  for (auto _ : state) {
    proto::IgcTrackReceiver receiver;
    receiver.beginTrack();
    std::int32_t last = 0;
    for (std::size_t at = 0; at < igc.size(); at += 100) {
      const proto::IgcFault fault = receiver.feed(
          std::string_view(igc).substr(at, 100),
          [&last](const core::TrackPoint&, std::int32_t count) { last = count; });
      if (fault) {
        state.SkipWithError("receive failed");
        return;
      }
    }
    points = last;
    benchmark::DoNotOptimize(receiver.track().points.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(igc.size()));
  state.counters["points"] = static_cast<double>(points);
  // Time per download as a percentage of the wire time of its bytes.
  state.counters["pct_of_wire"] = benchmark::Counter(
      static_cast<double>(igc.size()) * 10.0 / simf::kFlytecLineBaud / 100.0,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReceiveLongFlightUnpaced)->Unit(benchmark::kMillisecond);

}  // namespace
