// The exact out-and-return: start s, turn point t, finish f in time order
// with start-finish at most the gap, scored 2 st - sf.
//
// Per start (shared by the workers): the chords to every later fix, and
// from the end their running minimum, the closest chord of a finish after
// each turn point. The bound of a turn point is 2 upper(st) minus the
// lower bound of that closest finish; a start whose best bound is below
// the best result measured so far is done. The turn points that can still
// win are measured on the ellipsoid, with the finishes whose chords can
// still be the closest.

#include <algorithm>
#include <mutex>
#include <vector>

#include "analysis/ExactSearch.h"
#include "analysis/Refinement.h"
#include "analysis/Workers.h"

namespace logvane::analysis {

namespace {

struct Best {
  std::mutex mutex;
  std::atomic<double> score{kNoBound};
  std::array<std::int32_t, 3> fixes{};

  void offer(double value, const std::array<std::int32_t, 3>& candidate) {
    std::lock_guard lock(mutex);
    const double current = score.load(std::memory_order_relaxed);
    if (value > current || (value == current && candidate > fixes)) {
      score.store(value, std::memory_order_relaxed);
      fixes = candidate;
    }
  }
};

// The rows of one worker, reused from start to start.
struct Rows {
  std::vector<double> chord;
  std::vector<double> closest;  // closest[t]: the least chord to a fix after t
  std::vector<double> distance;  // ellipsoid distances measured for this start, or -1
  std::vector<std::int32_t> measured;
};

void SearchStart(ExactContext& context, double gap, std::int32_t s, Rows& rows, Best& best) {
  const std::int32_t n = context.size();
  const ChordBounds& bounds = context.bounds;
  ChordsFrom(context.earth.arrays(), s, s + 1, n, rows.chord.data());
  double least = 1e300;
  for (std::int32_t t = n - 1; t > s; --t) {
    rows.closest[static_cast<std::size_t>(t)] = least;
    least = std::min(least, rows.chord[static_cast<std::size_t>(t)]);
  }
  const double top = MaxOutAndReturnBound(rows.chord.data(), rows.closest.data(), s + 1, n - 1, bounds.scale(),
                                          bounds.cubic(), ChordBounds::kMargin, gap);
  if (top + 2.0 * ChordBounds::kMargin < best.score.load(std::memory_order_relaxed)) return;

  auto measure = [&](std::int32_t f) {
    double& d = rows.distance[static_cast<std::size_t>(f)];
    if (d < 0.0) {
      d = context.distance(s, f);
      rows.measured.push_back(f);
    }
    return d;
  };
  for (std::int32_t t = s + 1; t < n - 1; ++t) {
    const double closest = rows.closest[static_cast<std::size_t>(t)];
    const double closestLower = bounds.lower(closest);
    if (closestLower > gap) break;  // no finish after t or later comes back
    const double floor = best.score.load(std::memory_order_relaxed);
    const double bound = 2.0 * bounds.upper(rows.chord[static_cast<std::size_t>(t)]) - std::max(0.0, closestLower);
    if (bound < floor) continue;
    const double out = measure(t);
    if (2.0 * out - std::max(0.0, closestLower) < floor) continue;
    // The closest finish on the ellipsoid is among those whose chord's
    // lower bound is within the closest chord's upper bound, or the gap:
    // if that upper bound is below the gap, the closest chord's finish is
    // within the gap and no finish beyond its upper bound can be closer.
    const double reach = std::min(gap, bounds.upper(closest));
    double finishDistance = 1e300;
    std::int32_t finish = -1;
    for (std::int32_t f = t + 1; f < n; ++f) {
      if (bounds.lower(rows.chord[static_cast<std::size_t>(f)]) > reach) continue;
      const double d = measure(f);
      if (d <= gap && d <= finishDistance) {
        finishDistance = d;
        finish = f;
      }
    }
    if (finish < 0) continue;
    best.offer(2.0 * out - finishDistance, {s, t, finish});
  }
  for (const std::int32_t f : rows.measured) rows.distance[static_cast<std::size_t>(f)] = -1.0;
  rows.measured.clear();
}

}  // namespace

bool SearchExactOutAndReturn(ExactContext& context, double gap, const DistanceResults* seed, OutAndReturn& out) {
  const std::int32_t n = context.size();
  Best best;
  if (seed != nullptr) {
    const auto& f = seed->outAndReturn.indexes;
    if (f[0] >= 0 && f[0] < f[1] && f[1] < f[2] && f[2] < n) {
      const double closing = FixDistance(context.positions, f[0], f[2]);
      if (closing <= gap) best.offer(2.0 * FixDistance(context.positions, f[0], f[1]) - closing, f);
    }
  }
  if (context.stopped()) {
    out = best.score.load() > kNoBound ? MakeOutAndReturn(context.positions, best.fixes) : OutAndReturn{};
    return false;
  }
  std::atomic<std::int32_t> finished{0};
  // Late starts have short rows: hand out the starts from the first on.
  RunOnWorkers(context.threads, [&] {
    Rows rows;
    rows.chord.assign(static_cast<std::size_t>(n), 0.0);
    rows.closest.assign(static_cast<std::size_t>(n), 0.0);
    rows.distance.assign(static_cast<std::size_t>(n), -1.0);
    for (std::int32_t s = finished.fetch_add(1, std::memory_order_relaxed); s < n - 2;
         s = finished.fetch_add(1, std::memory_order_relaxed)) {
      if (context.stopped()) return;
      SearchStart(context, gap, s, rows, best);
      context.progress.report("Out-and-return", 1.0 - (double(n - s) * (n - s)) / (double(n) * n));
    }
  });
  out = best.score.load() > kNoBound ? MakeOutAndReturn(context.positions, best.fixes) : OutAndReturn{};
  return !context.stopped();
}

}  // namespace logvane::analysis
