#pragma once
// The coarse searches of the optimiser over the distance matrix, in sample
// numbers. Equal candidates: the last met in the search's loop order wins.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "analysis/DistanceMatrix.h"

namespace logvane::analysis {

// A, B (two points) up to A..E (five points); the unused ones 0. A set
// stop flag, read for each middle sample of the five-point search, ends
// it early (the caller then drops the result).
std::array<std::int32_t, 5> SearchFreeDistance(const DistanceMatrix& m, int k,
                                               const std::atomic<bool>* stop = nullptr);

struct CoarseOutAndReturn {
  std::int64_t score = -999999999;  // 2 d(start, turn) - d(start, finish); negative: none
  std::array<std::int32_t, 3> samples{};  // start, turn point, finish
};

// Start i, finish k with d(i, k) below the gap, the turn point between.
CoarseOutAndReturn SearchOutAndReturn(const DistanceMatrix& m, std::int32_t gap);

struct CoarseTriangle {
  std::int32_t score = -1;  // perimeter - closing distance; -1: none
  std::array<std::int32_t, 5> samples{};  // start, T1, T2, T3, finish
};

struct CoarseTriangles {
  CoarseTriangle flat;
  CoarseTriangle fai;
  bool halted = false;  // the stop flag ended the search
  std::uint64_t scanned = 0;  // candidates not skipped by a bound
};

// The best triangles of one first corner: score (-1 none), second
// corner j, third corner k.
struct CornerTriangle {
  std::int32_t score = -1;
  std::int32_t j = 0;
  std::int32_t k = 0;
};
struct CornerTriangles {
  CornerTriangle flat;
  CornerTriangle fai;
};

// The bests of every first corner (in first-corner order) merged as the
// single loop meets them, later equal scores replacing earlier ones, with
// start and finish from the closing pairs.
CoarseTriangles MergeCornerTriangles(const DistanceMatrix& m, std::span<const CornerTriangles> corners);

// The triangle search over the closing tables; the first corners are
// shared by `threads` workers (at least 1) and merged so that the result
// is the single loop's. A set stop flag leaves both triangles at none.
CoarseTriangles SearchTriangles(const DistanceMatrix& m, std::int32_t gap, const std::atomic<bool>* stop,
                                int threads);

}  // namespace logvane::analysis
