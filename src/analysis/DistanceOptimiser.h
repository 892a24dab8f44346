#pragma once
// The distance optimiser: a coarse search over at most 2000 samples
// projected onto a plane, with integer distances, followed by a refinement
// that tries the two neighbours before and after each chosen position on
// the full track with the ellipsoid distance. Equal candidates: the last
// met in loop order wins, in every search.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "analysis/DistanceResults.h"
#include "core/TrackLog.h"

namespace logvane::analysis {

// The default loop flight gap in metres (the LoopFlightGap setting).
inline constexpr std::uint32_t kDefaultLoopFlightGap = 800;

// The optimiser needs at least this many positions.
inline constexpr std::int32_t kMinOptimiserPositions = 5;

// Receives the progress texts ("Computing distance matrix", ...).
using StatusText = std::function<void(std::string_view text)>;

// Where the time of one run went, in seconds, and how many candidate
// triangles the plain search would have scored.
struct OptimiserTimes {
  double sampling = 0.0;  // sampling and projection
  double matrix = 0.0;  // allocation, distances, row and column maxima
  double freeDistances = 0.0;  // two to five points with their refinement
  double outAndReturn = 0.0;
  double closingTables = 0.0;
  double triangleSearch = 0.0;  // the coarse triangle search
  double triangleRefinement = 0.0;
  double total = 0.0;
  std::uint64_t triangleCandidates = 0;  // (i, j, k) triples of the search
  std::uint64_t triangleCandidatesScanned = 0;  // those not skipped by a bound
  std::int32_t samples = 0;
  std::int32_t threads = 0;
};

struct OptimiserOptions {
  // Workers sharing the triangle search's first corners; 0: one per core.
  int threads = 0;
  OptimiserTimes* times = nullptr;
};

// Fills results from the positions (at least 5) with the loop flight gap
// in metres (0 switches the out-and-return and triangle searches off).
// status, when set, gets the progress texts; stop, when set, is read once
// per first corner of the triangle search and, once set, leaves both
// triangles zero. Returns 0, or -1 when the tables cannot be allocated
// (no search ran, results untouched).
int OptimiseDistances(std::span<const core::TrackPoint> points, std::uint32_t gap, DistanceResults& results,
                      const StatusText& status = nullptr, const std::atomic<bool>* stop = nullptr,
                      const OptimiserOptions& options = {});

}  // namespace logvane::analysis
