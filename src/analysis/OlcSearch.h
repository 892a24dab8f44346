#pragma once
// The coarse searches of the OLC scoring over the optimiser's distance
// matrix, in sample numbers: the out-and-return that comes back within
// 400 m, and the free and FAI triangles whose start and finish lie closer
// than 20 % of the perimeter. Equal candidates: the last met in loop order
// (start or first corner, then finish or third corner, then the point
// between) wins, as in a single loop; the threads only share the outer
// loop.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "analysis/CoarseSearch.h"
#include "analysis/DistanceMatrix.h"

namespace logvane::analysis {

// The out-and-return closes below this matrix distance (metres).
inline constexpr std::int32_t kOlcReturnDistance = 400;

struct OlcCoarseOutAndReturn {
  std::int64_t score = 0;  // d(start, turn) + d(turn, finish); below 1: none
  std::array<std::int32_t, 3> samples{};  // start, turn point, finish
  bool halted = false;  // stop ended the search
};

// Start i, finish k with d(i, k) below 400 m, the turn point between;
// stop is read before each start.
OlcCoarseOutAndReturn SearchOlcOutAndReturn(const DistanceMatrix& m, const std::atomic<bool>& stop, int threads);

// What the triangle search tells while it runs.
struct OlcTriangleProgress {
  // Inner steps (second corners) gone through, added once per first corner.
  std::atomic<std::int64_t>* innerSteps = nullptr;
  // A new best of the free (fai false) or FAI triangle that beats the one
  // shown before by more than a sixteenth: its score and samples (start,
  // T1, T2, T3, finish). Called from the search's threads, one at a time.
  std::function<void(bool fai, std::int32_t score, const std::array<std::int32_t, 5>& samples)> improved;
};

// The first corners i (stop read before each), third corners k, second
// corners j between: P = d(i, j) + d(j, k) + d(i, k) counts when
// P > 5 minClosing(i, k), scored P - minClosing(i, k); the FAI triangle
// also needs (P * 7) / 25 at most each side. Needs the closing tables.
// None: score -1.
CoarseTriangles SearchOlcTriangles(const DistanceMatrix& m, const std::atomic<bool>& stop, int threads,
                                   const OlcTriangleProgress& progress = {});

// The inner steps of the triangle search over n samples, as the progress
// counts them: n (n - 1) (n - 2) / 6.
std::int64_t OlcTriangleSteps(std::int32_t n);

}  // namespace logvane::analysis
