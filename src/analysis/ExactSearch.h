#pragma once
// What the exact searches share: the fixes in earth-centred coordinates,
// the bounds of the ellipsoid distance by the chord, the counted ellipsoid
// distance, the stop flag and the progress report. Each search lives in a
// file of its own (ExactFreeDistance, ExactOutAndReturn, ExactTriangles).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/DistanceResults.h"
#include "analysis/ExactKernels.h"
#include "analysis/ExactOptimiser.h"
#include "core/Geodesy.h"

namespace logvane::analysis {

// Positions on the ellipsoid surface in earth-centred coordinates (metres).
struct EarthPoints {
  std::vector<double> x, y, z;
  EarthArrays arrays() const { return {x.data(), y.data(), z.data()}; }
};
EarthPoints ToEarthCentred(std::span<const core::GeoPosition> positions);

// The largest chord between any two of the points: the diagonal of their
// bounding box (an upper bound, metres).
double MaximumChord(const EarthPoints& earth);

// The ellipsoid distance s of two fixes from their chord c (c <= maxChord):
// lower(c) <= s <= upper(c), with a margin for the accuracy of Vincenty's
// formula and of the arithmetic.
class ChordBounds {
 public:
  // The smallest radius of curvature of WGS 84, b^2 / a (at the equator,
  // along the meridian).
  static constexpr double kLeastRadius = core::wgs84::kB * core::wgs84::kB / core::wgs84::kA;
  static constexpr double kMargin = 1e-3;  // metres
  static constexpr double kRelative = 1e-12;

  explicit ChordBounds(double maxChord);

  double upper(double c) const { return c * (scale_ + cubic_ * c * c) + kMargin; }
  double lower(double c) const { return c * (1.0 - kRelative) - kMargin; }
  // upper(c) = scale() * c + cubic() * c^3 + kMargin.
  double scale() const { return scale_; }
  double cubic() const { return cubic_; }

 private:
  double scale_;
  double cubic_;
};

// Calls the caller's progress callback at most every 100 ms, one call at a
// time.
class ProgressReporter {
 public:
  explicit ProgressReporter(const ExactProgressCallback& callback) : callback_(callback) {}
  void report(std::string_view stage, double fraction);

 private:
  const ExactProgressCallback& callback_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_{};
  std::string_view lastStage_;
};

struct ExactContext {
  ExactContext(std::span<const core::GeoPosition> positions, int threads, const std::atomic<bool>* stop,
               ProgressReporter& progress);

  std::span<const core::GeoPosition> positions;
  EarthPoints earth;
  ChordBounds bounds;
  int threads;
  const std::atomic<bool>* stop;
  ProgressReporter& progress;
  std::atomic<std::uint64_t> ellipsoidDistances{0};

  std::int32_t size() const { return static_cast<std::int32_t>(positions.size()); }
  bool stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
  // GeodesicDistanceOrZero of two fixes, counted.
  double distance(std::int32_t i, std::int32_t j);
  double chord(std::int32_t i, std::int32_t j) const;
};

// The ellipsoid distance of two fixes without counting (for the results'
// own figures and the seeds).
double FixDistance(std::span<const core::GeoPosition> positions, std::int32_t i, std::int32_t j);

// The greatest distances over 2 to 5 fixes (out[0] for two, ...). False
// when stopped (out then holds the seeds' or nothing).
bool SearchExactFreeDistances(ExactContext& context, const DistanceResults* seed, FreeDistance* out[4]);

// The best out-and-return with start-finish at most gap metres.
bool SearchExactOutAndReturn(ExactContext& context, double gap, const DistanceResults* seed, OutAndReturn& out);

// The best flat and FAI triangles under the rules.
bool SearchExactTriangles(ExactContext& context, const ExactRules& rules, const DistanceResults* seed,
                          Triangle& flat, Triangle& fai);

}  // namespace logvane::analysis
