/*
 * Turns the fixes into earth-centred coordinates, derives the chord bounds from their extent, and
 * runs the enabled searches one after another on one shared context. That context carries the
 * coordinates, the bounds, the stop flag, the progress reporter and the tally of ellipsoid
 * measurements. The overload for track points only converts them to radians and hands over to the
 * other.
 */
#include "analysis/ExactOptimiser.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

#include "analysis/ExactSearch.h"

namespace logvane::analysis {

// Height is left out, so every point lies on the ellipsoid surface, as the chord bounds require.
// Angles are in radians.
EarthPoints ToEarthCentred(std::span<const core::GeoPosition> positions) {
  EarthPoints earth;
  earth.x.reserve(positions.size());
  earth.y.reserve(positions.size());
  earth.z.reserve(positions.size());
  for (const core::GeoPosition& p : positions) {
    const double sinLat = std::sin(p.latitude);
    const double cosLat = std::cos(p.latitude);
    const double n = core::wgs84::kA / std::sqrt(1.0 - core::wgs84::kE2 * sinLat * sinLat);
    earth.x.push_back(n * cosLat * std::cos(p.longitude));
    earth.y.push_back(n * cosLat * std::sin(p.longitude));
    // The factor brings the pole to n (1 - e^2) = a sqrt(1 - e^2), the semi-minor axis, while a
    // point on the equator gets z = 0.
    earth.z.push_back(n * (1.0 - core::wgs84::kE2) * sinLat);
  }
  return earth;
}

double MaximumChord(const EarthPoints& earth) {
  // Without points minmax_element returns end iterators, which must not be dereferenced.
  if (earth.x.empty()) return 0.0;
  auto extent = [](const std::vector<double>& v) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
  };
  const double dx = extent(earth.x);
  const double dy = extent(earth.y);
  const double dz = extent(earth.z);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

ChordBounds::ChordBounds(double maxChord) {
  // 2R asin(c / 2R) = c g(z) with z = c / 2R and g(z) = asin(z) / z; since
  // (g(z) - 1) / z^2 grows with z, g(z) <= 1 + q z^2 for every z up to the
  // largest, with q taken there.
  const double z = std::clamp(maxChord / (2.0 * kLeastRadius), 1e-3, 1.0);
  // For z = 0.5: asin(z) / z = 1.0472, so q = 0.0472 / 0.25 = 0.189; towards z = 0 it tends to
  // 1/6.
  const double q = (std::asin(z) / z - 1.0) / (z * z);
  scale_ = 1.0 + kRelative;
  // With z^2 = c^2 / 4R^2, the term c q z^2 becomes q / 4R^2 times c^3. The last factor widens the
  // bound against rounding.
  cubic_ = q / (4.0 * kLeastRadius * kLeastRadius) * (1.0 + 1e-9);
}

void ProgressReporter::report(std::string_view stage, double fraction) {
  if (!callback_) return;
  const auto now = std::chrono::steady_clock::now();
  // A worker that finds the lock taken drops its report instead of waiting. The callback runs
  // under this lock, so it must not lead back into report.
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  // A new stage passes at once. Within a stage, after a report at 0 ms one at 60 ms is dropped and
  // one at 120 ms passes.
  if (stage == lastStage_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  lastStage_ = stage;
  callback_(ExactProgress{stage, std::clamp(fraction, 0.0, 1.0)});
}

// Members are initialised in declaration order: bounds reads earth, so earth must stay declared
// before it. The positions are only viewed and must outlive the context.
ExactContext::ExactContext(std::span<const core::GeoPosition> positions, int threads, const std::atomic<bool>* stop,
                           ProgressReporter& progress)
    : positions(positions),
      earth(ToEarthCentred(positions)),
      bounds(MaximumChord(earth)),
      threads(threads),
      stop(stop),
      progress(progress) {}

double ExactContext::distance(std::int32_t i, std::int32_t j) {
  ellipsoidDistances.fetch_add(1, std::memory_order_relaxed);
  return FixDistance(positions, i, j);
}

double ExactContext::chord(std::int32_t i, std::int32_t j) const {
  const auto a = static_cast<std::size_t>(i);
  const auto b = static_cast<std::size_t>(j);
  const double dx = earth.x[a] - earth.x[b];
  const double dy = earth.y[a] - earth.y[b];
  const double dz = earth.z[a] - earth.z[b];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double FixDistance(std::span<const core::GeoPosition> positions, std::int32_t i, std::int32_t j) {
  return core::GeodesicDistanceOrZero(positions[static_cast<std::size_t>(i)], positions[static_cast<std::size_t>(j)]);
}

namespace {

int ThreadCount(int requested) {
  if (requested > 0) return requested;
  // The standard allows 0 here when the number of cores is unknown.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace

int OptimiseExact(std::span<const core::GeoPosition> positions, const ExactRules& rules, ExactResults& results,
                  const DistanceResults* seed, const std::atomic<bool>* stop, const ExactProgressCallback& progress) {
  if (positions.size() < 5) return -1;
  const auto start = std::chrono::steady_clock::now();
  try {
    ProgressReporter reporter(progress);
    ExactContext context(positions, ThreadCount(rules.threads), stop, reporter);
    // Filled apart from the caller's results, so that a failed allocation on the way leaves those
    // unchanged.
    ExactResults found;
    bool complete = true;
    if (rules.freeDistances) {
      FreeDistance* free[4] = {&found.distances.free2, &found.distances.free3, &found.distances.free4,
                               &found.distances.free5};
      complete = SearchExactFreeDistances(context, seed, free) && complete;
    }
    // A stopped run skips the searches still to come (their results are
    // the seeds').
    if (rules.outAndReturn && rules.gap != 0) {
      // The call stands before complete on purpose: the other way round, an earlier stop would
      // short-circuit it and the seed would never reach the result.
      complete = SearchExactOutAndReturn(context, static_cast<double>(rules.gap), seed, found.distances.outAndReturn) &&
                 complete;
    }
    // One closing rule is enough: gap 0 with closingFraction 0.2 skips the out-and-return but
    // still searches triangles.
    if (rules.triangles && (rules.gap != 0 || rules.closingFraction > 0.0)) {
      complete = SearchExactTriangles(context, rules, seed, found.distances.flatTriangle,
                                      found.distances.faiTriangle) &&
                 complete;
    }
    found.halted = !complete || context.stopped();
    // The box diagonal can exceed the true span, so a track just under the limit may stay
    // unproven.
    found.proven = !found.halted && MaximumChord(context.earth) <= kExactMaximumSpan;
    found.ellipsoidDistances = context.ellipsoidDistances.load();
    found.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    results = found;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

int OptimiseExact(std::span<const core::TrackPoint> points, const ExactRules& rules, ExactResults& results,
                  const DistanceResults* seed, const std::atomic<bool>* stop, const ExactProgressCallback& progress) {
  // Must live until the call below returns, since the context there keeps a view of it.
  std::vector<core::GeoPosition> positions;
  try {
    positions.reserve(points.size());
    for (const core::TrackPoint& p : points) positions.push_back(core::SemicirclesToRadians({p.latitude, p.longitude}));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return OptimiseExact(positions, rules, results, seed, stop, progress);
}

}  // namespace logvane::analysis
