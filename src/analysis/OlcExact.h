#pragma once
// The OLC scoring by the exact engine: the free distance and the free and
// FAI triangles (and the greatest distance over two positions) searched
// over every fix on the ellipsoid under the contest's rules (a triangle
// closes within 20 % of its perimeter, an FAI triangle's sides are each at
// least 28 % of it), starting from the sampled scoring's results, so that
// they are never below them. The out-and-return, which gets no points,
// stays the sampled one.

#include <atomic>
#include <span>

#include "analysis/ExactOptimiser.h"
#include "analysis/OlcScoring.h"
#include "core/TrackLog.h"

namespace logvane::analysis {

struct OlcExactRun {
  bool proven = false;  // every search ran to its end: the results are the optimum
  bool halted = false;  // stop ended the run (the best results found so far)
  double seconds = 0.0;
};

// exact gets sampled with the exact engine's results, their points and the
// claim chosen from them. Returns 0, or -1 when the engine's tables cannot
// be had (exact untouched).
// stop and progress as the engine takes them.
int ScoreOlcExact(std::span<const core::TrackPoint> points, const OlcResults& sampled, OlcResults& exact,
                  OlcExactRun& run, const std::atomic<bool>* stop = nullptr,
                  const ExactProgressCallback& progress = nullptr, int threads = 0);

}  // namespace logvane::analysis
