#pragma once
// The exact optimiser: the same distances as the sampled optimiser (free
// distance over 2 to 5 positions in time order, out-and-return, flat and
// FAI triangles closed within a gap), searched over every fix of the track
// and measured with GeodesicDistance, the ellipsoid distance.
//
// How it proves its results: for two fixes with chord c (the straight line
// between their places on the ellipsoid, in earth-centred coordinates) the
// ellipsoid distance s satisfies c <= s <= 2R asin(c / 2R), R = b^2 / a the
// smallest radius of curvature of the ellipsoid (a straight line is the
// shortest path; and a geodesic bends no more than a circle of radius R, so
// by Schur's comparison theorem its chord is at least that circle's). The
// searches bound every candidate with these limits, widened by 1 mm for
// the accuracy of Vincenty's formula, discard only candidates whose upper
// bound is below a result already measured on the ellipsoid, and measure
// the rest with GeodesicDistance:
// - free distances: dynamic programming over every fix with the upper
//   bounds (the best bound of a path of m legs ending, and starting, at
//   each fix), then the same programming with ellipsoid distances over the
//   fixes whose bounds can still reach the best result;
// - out-and-return: per start, the chords to every later fix and their
//   minima from the end (the closest possible finish after a turn point);
// - triangles: branch and bound over time-contiguous blocks of fixes with
//   bounding boxes (upper bounds of the sides per block pair, lower bounds
//   of the closing distance per block pair), then every fix of the blocks
//   that can still win.
// The closing distance of a triangle is the ellipsoid distance of the pair
// (start, finish) with the shortest chord; the true shortest closing can
// be shorter only by the width of the bounds at that distance (below 1 mm
// for closings up to 10 km), so a result is never more than that below the
// optimum. Free distances and out-and-return are exact.
//
// Equal candidates: the searches keep one of them, not necessarily the last
// in loop order.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "analysis/DistanceResults.h"
#include "core/Geodesy.h"
#include "core/TrackLog.h"

namespace logvane::analysis {

// How a triangle must close: its start-finish distance below a fixed gap
// (the LoopFlightGap rule), or at most a share of its perimeter, or both
// when both are set.
struct ExactRules {
  // Metres; 0 switches the out-and-return and gap rule off. The
  // out-and-return's start-finish may equal it, a triangle's must be below.
  std::uint32_t gap = 800;
  // 0, or the largest start-finish distance as a share of the perimeter
  // (0.2 for a closing below 20 % of the perimeter).
  double closingFraction = 0.0;
  // Each side of an FAI triangle is at least this share of the perimeter.
  double faiMinimumFraction = 0.28;
  // Which searches run.
  bool freeDistances = true;
  bool outAndReturn = true;
  bool triangles = true;
  // Workers; 0: one per core.
  int threads = 0;
};

// Reported from the engine's threads, one call at a time, at most every
// 100 ms: the running search and its share done (0..1).
struct ExactProgress {
  std::string_view stage;  // "Free distances", "Out-and-return", "Triangles"
  double fraction = 0.0;
};
using ExactProgressCallback = std::function<void(const ExactProgress&)>;

struct ExactResults {
  DistanceResults distances;
  // Every search ran to its end and the bounds hold (tracks less than
  // 10000 km across): the results are the optimum.
  bool proven = false;
  bool halted = false;  // the stop flag ended the run early
  std::uint64_t ellipsoidDistances = 0;  // GeodesicDistance calls of the searches
  double seconds = 0.0;
};

// The track spans at most this chord for the bounds to hold (metres).
inline constexpr double kExactMaximumSpan = 10.0e6;

// Searches the positions (at least 5) under the rules. seed, when given, is
// a result to start from (the sampled optimiser's): the exact results are
// never below it where it meets the rules. stop is read at least every few
// milliseconds; once set, the run ends with the best results found so far
// (halted, not proven). Returns 0, or -1 for fewer than 5 positions or
// tables that cannot be allocated (results untouched).
int OptimiseExact(std::span<const core::GeoPosition> positions, const ExactRules& rules, ExactResults& results,
                  const DistanceResults* seed = nullptr, const std::atomic<bool>* stop = nullptr,
                  const ExactProgressCallback& progress = nullptr);

// The same from track points.
int OptimiseExact(std::span<const core::TrackPoint> points, const ExactRules& rules, ExactResults& results,
                  const DistanceResults* seed = nullptr, const std::atomic<bool>* stop = nullptr,
                  const ExactProgressCallback& progress = nullptr);

}  // namespace logvane::analysis
