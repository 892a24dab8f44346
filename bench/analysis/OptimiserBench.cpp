// The distance optimiser and the OLC scoring on real flights (2000 samples
// each), on one core and on all cores. Each optimiser run reports the time
// of every stage and the triangle search's rate: the candidate triangles
// of the plain search per second, and the share of them the bounds left to
// be scanned.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/DistanceOptimiser.h"
#include "analysis/OlcScoring.h"
#include "formats/igc/IgcReader.h"

namespace {

using logvane::analysis::OptimiserOptions;
using logvane::analysis::OptimiserTimes;

const char* const kFlights[] = {"tri.igc", "fai.igc", "flat-xcontest-100.59.igc", "lunch-break.igc",
                                "curvature-of-earth-triangle.igc", "MurphyJ-2022-03-26.igc"};

std::vector<logvane::core::TrackPoint> Flight(int which) {
  std::ifstream in(std::string(LOGVANE_SHARED_DATA) + "/igc/" + kFlights[which], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  logvane::formats::igc::IgcParseResult parsed;
  logvane::formats::igc::ParseIgcText(text.str(), parsed);
  return parsed.points;
}

void Optimise(benchmark::State& state) {
  const std::vector<logvane::core::TrackPoint> points = Flight(static_cast<int>(state.range(0)));
  const int threads = state.range(1) == 0 ? static_cast<int>(std::thread::hardware_concurrency()) : 1;
  if (points.size() < 5) {
    state.SkipWithError("flight not readable");
    return;
  }
  OptimiserTimes sum;
  for (auto _ : state) {
    OptimiserTimes times;
    logvane::analysis::DistanceResults results;
    logvane::analysis::OptimiseDistances(points, 800, results, nullptr, nullptr, OptimiserOptions{threads, &times});
    benchmark::DoNotOptimize(results);
    sum.sampling += times.sampling;
    sum.matrix += times.matrix;
    sum.freeDistances += times.freeDistances;
    sum.outAndReturn += times.outAndReturn;
    sum.closingTables += times.closingTables;
    sum.triangleSearch += times.triangleSearch;
    sum.triangleRefinement += times.triangleRefinement;
    sum.total += times.total;
    sum.triangleCandidates += times.triangleCandidates;
    sum.triangleCandidatesScanned += times.triangleCandidatesScanned;
    sum.samples = times.samples;
  }
  const double runs = static_cast<double>(state.iterations());
  auto ms = [&](double seconds) { return benchmark::Counter(seconds / runs * 1e3); };
  state.SetLabel(std::string(kFlights[state.range(0)]) + (threads == 1 ? ", 1 core" : ", all cores"));
  state.counters["samples"] = sum.samples;
  state.counters["threads"] = threads;
  state.counters["sampling_ms"] = ms(sum.sampling);
  state.counters["matrix_ms"] = ms(sum.matrix);
  state.counters["free_ms"] = ms(sum.freeDistances);
  state.counters["oar_ms"] = ms(sum.outAndReturn);
  state.counters["closing_ms"] = ms(sum.closingTables);
  state.counters["triangles_ms"] = ms(sum.triangleSearch);
  state.counters["refine_ms"] = ms(sum.triangleRefinement);
  state.counters["total_ms"] = ms(sum.total);
  state.counters["candidates_per_s"] =
      sum.triangleSearch > 0 ? static_cast<double>(sum.triangleCandidates) / sum.triangleSearch : 0.0;
  state.counters["scanned_share"] =
      sum.triangleCandidates > 0
          ? static_cast<double>(sum.triangleCandidatesScanned) / static_cast<double>(sum.triangleCandidates)
          : 0.0;
}

void Flights(benchmark::internal::Benchmark* b) {
  for (int f = 0; f < static_cast<int>(std::size(kFlights)); ++f) {
    b->Args({f, 1});
    b->Args({f, 0});
  }
}

BENCHMARK(Optimise)->Apply(Flights)->Unit(benchmark::kMillisecond)->UseRealTime();

// The OLC scoring of the same flights: matrix, greatest distances,
// out-and-return and triangles under the contest's closing rule.
void ScoreOlc(benchmark::State& state) {
  const std::vector<logvane::core::TrackPoint> points = Flight(static_cast<int>(state.range(0)));
  const int threads = state.range(1) == 0 ? static_cast<int>(std::thread::hardware_concurrency()) : 1;
  if (points.size() < 5) {
    state.SkipWithError("flight not readable");
    return;
  }
  std::int32_t samples = 0;
  for (auto _ : state) {
    logvane::analysis::OlcResults results;
    logvane::analysis::ScoreOlc(points, results, samples, threads);
    benchmark::DoNotOptimize(results);
  }
  state.SetLabel(std::string(kFlights[state.range(0)]) + (threads == 1 ? ", 1 core" : ", all cores"));
  state.counters["samples"] = samples;
  state.counters["threads"] = threads;
}

BENCHMARK(ScoreOlc)->Apply(Flights)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
