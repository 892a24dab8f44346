// The exact optimiser on every real flight of the shared data beside the
// sampled one: per flight the time of each mode and the gain of the exact
// results over the sampled ones in metres (never below 0: a negative gain
// fails the run). And the exact searches on flights cut to 20 000 fixes,
// each search alone, on all cores.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/DistanceOptimiser.h"
#include "analysis/ExactOptimiser.h"
#include "formats/igc/IgcReader.h"

namespace {

using logvane::analysis::DistanceResults;
using logvane::analysis::ExactResults;
using logvane::analysis::ExactRules;
using logvane::core::TrackPoint;

std::vector<std::string> FlightNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(LOGVANE_SHARED_DATA) + "/igc")) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    if (extension == ".igc") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<TrackPoint> Flight(const std::string& name) {
  std::ifstream in(std::string(LOGVANE_SHARED_DATA) + "/igc/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  logvane::formats::igc::IgcParseResult parsed;
  logvane::formats::igc::ParseIgcText(text.str(), parsed);
  return parsed.points;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// One flight: the sampled run, then the exact run seeded with it.
void ExactAgainstSampled(benchmark::State& state, const std::string& name) {
  const std::vector<TrackPoint> points = Flight(name);
  if (points.size() < 5) {
    state.SkipWithError("fewer than 5 fixes");
    return;
  }
  double sampledSeconds = 0.0, exactSeconds = 0.0;
  DistanceResults sampled;
  ExactResults exact;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    logvane::analysis::OptimiseDistances(points, 800, sampled);
    sampledSeconds += Seconds(start);
    logvane::analysis::OptimiseExact(points, ExactRules{}, exact, &sampled);
    exactSeconds += exact.seconds;
    benchmark::DoNotOptimize(exact);
  }
  const double runs = static_cast<double>(state.iterations());
  const DistanceResults& e = exact.distances;
  const double gains[] = {e.free2.sum - sampled.free2.sum,
                          e.free5.sum - sampled.free5.sum,
                          e.outAndReturn.result - sampled.outAndReturn.result,
                          e.flatTriangle.result - sampled.flatTriangle.result,
                          e.faiTriangle.result - sampled.faiTriangle.result};
  // A sampled triangle whose refinement found nothing keeps indexes that
  // may not meet the rules on the ellipsoid; free distances always do.
  if (gains[0] < 0.0 || gains[1] < 0.0 || gains[2] < 0.0) state.SkipWithError("exact below sampled");
  if (!exact.proven) state.SkipWithError("not proven");
  state.SetLabel(name);
  state.counters["fixes"] = static_cast<double>(points.size());
  state.counters["sampled_ms"] = sampledSeconds / runs * 1e3;
  state.counters["exact_ms"] = exactSeconds / runs * 1e3;
  state.counters["sampled5_km"] = sampled.free5.sum * 1e-3;
  state.counters["exact5_km"] = e.free5.sum * 1e-3;
  state.counters["gain2_m"] = gains[0];
  state.counters["gain5_m"] = gains[1];
  state.counters["gainOAR_m"] = gains[2];
  state.counters["gainFlat_m"] = gains[3];
  state.counters["gainFAI_m"] = gains[4];
  state.counters["ellipsoid"] = static_cast<double>(exact.ellipsoidDistances);
}

const char* const kLongFlights[] = {"fai.igc", "trifai-xcontest-362.70.igc", "SwansonlowD-2022-07-16.igc",
                                    "goigc_lxnav-lx9070_16-extensions.igc", "goigc_flyskyhy_crosses-midnight.IGC",
                                    "hiking-up.igc"};
constexpr std::size_t kLongFixes = 20000;

// One search of the exact optimiser (0 free distances, 1 out-and-return,
// 2 triangles) on the first 20 000 fixes of a long flight, seeded with
// the sampled results.
void ExactSearch20000(benchmark::State& state) {
  std::vector<TrackPoint> points = Flight(kLongFlights[state.range(0)]);
  if (points.size() < kLongFixes) {
    state.SkipWithError("shorter than 20 000 fixes");
    return;
  }
  points.resize(kLongFixes);
  DistanceResults sampled;
  logvane::analysis::OptimiseDistances(points, 800, sampled);
  ExactRules rules;
  rules.freeDistances = state.range(1) == 0;
  rules.outAndReturn = state.range(1) == 1;
  rules.triangles = state.range(1) == 2;
  ExactResults exact;
  for (auto _ : state) {
    logvane::analysis::OptimiseExact(points, rules, exact, &sampled);
    benchmark::DoNotOptimize(exact);
  }
  static const char* const kSearches[] = {"free distances", "out-and-return", "triangles"};
  state.SetLabel(std::string(kLongFlights[state.range(0)]) + ", " + kSearches[state.range(1)]);
  state.counters["ellipsoid"] = static_cast<double>(exact.ellipsoidDistances);
}

void LongFlights(benchmark::internal::Benchmark* b) {
  for (int f = 0; f < static_cast<int>(std::size(kLongFlights)); ++f) {
    for (int search = 0; search < 3; ++search) b->Args({f, search});
  }
}

BENCHMARK(ExactSearch20000)->Apply(LongFlights)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Registered at start-up, one benchmark per flight found.
const bool kRegistered = [] {
  for (const std::string& name : FlightNames()) {
    benchmark::RegisterBenchmark(("ExactAgainstSampled/" + name).c_str(),
                                 [name](benchmark::State& state) { ExactAgainstSampled(state, name); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
  return true;
}();

}  // namespace
