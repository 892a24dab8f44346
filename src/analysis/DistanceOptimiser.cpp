#include "analysis/DistanceOptimiser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "analysis/CoarseSearch.h"
#include "analysis/DistanceMatrix.h"
#include "analysis/Refinement.h"
#include "analysis/Workers.h"

namespace logvane::analysis {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Measures the stages of one run into the caller's record, if any.
class StageClock {
 public:
  explicit StageClock(OptimiserTimes* times) : times_(times), start_(Clock::now()), last_(start_) {}
  void lap(double OptimiserTimes::*stage) {
    const Clock::time_point now = Clock::now();
    if (times_ != nullptr) times_->*stage += Seconds(last_, now);
    last_ = now;
  }
  Clock::time_point start() const { return start_; }

 private:
  OptimiserTimes* times_;
  Clock::time_point start_;
  Clock::time_point last_;
};

void Show(const StatusText& status, std::string_view text) {
  if (status) status(text);
}

}  // namespace

int OptimiseDistances(std::span<const core::TrackPoint> points, std::uint32_t gap, DistanceResults& results,
                      const StatusText& status, const std::atomic<bool>* stop, const OptimiserOptions& options) {
  if (points.size() < static_cast<std::size_t>(kMinOptimiserPositions)) return -1;
  StageClock clock(options.times);
  const int threads = WorkerCount(options.threads);
  if (options.times != nullptr) options.times->threads = threads;

  std::vector<core::GeoPosition> positions;
  std::unique_ptr<DistanceMatrix> matrix;
  try {
    positions.reserve(points.size());
    for (const core::TrackPoint& p : points) positions.push_back(core::SemicirclesToRadians({p.latitude, p.longitude}));
    std::vector<Sample> samples = ProjectSamples(points);
    clock.lap(&OptimiserTimes::sampling);
    matrix = std::make_unique<DistanceMatrix>(std::move(samples));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  DistanceMatrix& m = *matrix;
  const std::int32_t n = m.size();
  if (options.times != nullptr) {
    options.times->samples = n;
    options.times->triangleCandidates = static_cast<std::uint64_t>(n) * (n - 1) * (n - 2) / 6;
  }

  results.outAndReturn = {};
  results.flatTriangle = {};
  results.faiTriangle = {};

  Show(status, "Computing distance matrix");
  m.computeDistances(threads);
  clock.lap(&OptimiserTimes::matrix);

  static constexpr const char* kFreeTexts[] = {
      "Computing greatest distance (2 points)", "Computing greatest distance (3 points)",
      "Computing greatest distance (4 points)", "Computing greatest distance (5 points)"};
  FreeDistance* const free[] = {&results.free2, &results.free3, &results.free4, &results.free5};
  for (int k = 2; k <= 5; ++k) {
    Show(status, kFreeTexts[k - 2]);
    const std::array<std::int32_t, 5> coarse = ToPositions(m, SearchFreeDistance(m, k));
    *free[k - 2] = MakeFreeDistance(positions, RefineFreeDistance(positions, coarse, k), k);
  }
  clock.lap(&OptimiserTimes::freeDistances);

  if (gap != 0) {
    // A gap beyond every plane distance acts like the longest one.
    const auto planeGap = static_cast<std::int32_t>(std::min<std::uint32_t>(gap, kMaxPlaneDistance + 1u));
    const double ellipsoidGap = static_cast<double>(gap);

    Show(status, "Computing out-and-return distance");
    const CoarseOutAndReturn outAndReturn = SearchOutAndReturn(m, planeGap);
    if (outAndReturn.score >= 0) {
      const std::array<std::int32_t, 3> coarse = ToPositions(m, outAndReturn.samples);
      results.outAndReturn = MakeOutAndReturn(positions, RefineOutAndReturn(positions, coarse, ellipsoidGap));
    }
    clock.lap(&OptimiserTimes::outAndReturn);

    Show(status, "Computing triangle distance");
    m.computeClosingTables();
    clock.lap(&OptimiserTimes::closingTables);
    const CoarseTriangles triangles = SearchTriangles(m, planeGap, stop, threads);
    if (options.times != nullptr) options.times->triangleCandidatesScanned = triangles.scanned;
    clock.lap(&OptimiserTimes::triangleSearch);
    if (!triangles.halted) {
      if (triangles.flat.score >= 0) {
        const std::array<std::int32_t, 5> coarse = ToPositions(m, triangles.flat.samples);
        results.flatTriangle = MakeTriangle(positions, RefineTriangle(positions, coarse, ellipsoidGap, false));
      }
      if (triangles.fai.score >= 0) {
        const std::array<std::int32_t, 5> coarse = ToPositions(m, triangles.fai.samples);
        results.faiTriangle = MakeTriangle(positions, RefineTriangle(positions, coarse, ellipsoidGap, true));
      }
    }
    clock.lap(&OptimiserTimes::triangleRefinement);
  }

  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clock.start()).count();
  if (options.times != nullptr) options.times->total = Seconds(clock.start(), Clock::now());
  char text[64];
  std::snprintf(text, sizeof text, "Computing completed (%d.%03d secs)", static_cast<int>(elapsed / 1000),
                static_cast<int>(elapsed % 1000));
  Show(status, text);
  return 0;
}

}  // namespace logvane::analysis
