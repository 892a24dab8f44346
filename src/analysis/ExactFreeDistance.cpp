// The exact greatest distances over 2 to 5 fixes in time order.
//
// 1. Bounds by dynamic programming over every fix: up[m][j], the largest
//    bound of a path of m fixes ending at fix j, and down[m][j], of one
//    starting at j (legs bounded by ChordBounds::upper).
// 2. A lower bound: the better of the seed and the path that the bounds
//    point to, measured on the ellipsoid.
// 3. The candidates for the m-th of k fixes: the fixes j with
//    up[m][j] + down[k - m + 1][j] at least the lower bound; every fix of
//    the optimum is one of them.
// 4. The same programming over the candidates with ellipsoid distances,
//    skipping the pairs through which no path can reach the lower bound.
//    Every pair of the optimum is kept, so the result is the optimum.

#include <algorithm>
#include <array>
#include <vector>

#include "analysis/ExactSearch.h"
#include "analysis/Refinement.h"
#include "analysis/Workers.h"

namespace logvane::analysis {

namespace {

constexpr int kMostFixes = 5;
constexpr std::int32_t kRowsPerTask = 32;

using Table = std::vector<double>;

// Fills table[j] for every j by each(j, scratch), rows shared by the
// workers, each with a scratch row of `scratch` values; false when stopped.
template <typename Each>
bool FillRows(ExactContext& context, std::string_view stage, double done, double share, std::int32_t n,
              std::int32_t scratch, Table& table, Each each) {
  std::atomic<std::int32_t> finished{0};
  std::atomic<std::int32_t> next{0};
  const std::int32_t tasks = (n + kRowsPerTask - 1) / kRowsPerTask;
  RunOnWorkers(std::min(context.threads, tasks), [&] {
    std::vector<double> row(static_cast<std::size_t>(scratch));
    for (std::int32_t task = next.fetch_add(1, std::memory_order_relaxed); task < tasks;
         task = next.fetch_add(1, std::memory_order_relaxed)) {
      if (context.stopped()) return;
      const std::int32_t first = task * kRowsPerTask;
      const std::int32_t last = std::min(n, first + kRowsPerTask);
      for (std::int32_t j = first; j < last; ++j) table[static_cast<std::size_t>(j)] = each(j, row);
      const std::int32_t count = finished.fetch_add(1, std::memory_order_relaxed) + 1;
      context.progress.report(stage, done + share * count / tasks);
    }
  });
  return !context.stopped();
}

struct Bounds {
  std::array<Table, kMostFixes + 1> up;  // up[1..5]
  std::array<Table, kMostFixes + 1> down;
};

// Time-contiguous blocks of fixes with their bounding boxes, so that a
// row of the programming looks only at the blocks whose farthest corner
// can still give the row's maximum.
constexpr std::int32_t kBlock = 64;

class Blocks {
 public:
  explicit Blocks(const EarthPoints& earth) : n_(static_cast<std::int32_t>(earth.x.size())) {
    const std::int32_t count = (n_ + kBlock - 1) / kBlock;
    for (auto* v : {&loX_, &loY_, &loZ_}) v->assign(static_cast<std::size_t>(count), 1e300);
    for (auto* v : {&hiX_, &hiY_, &hiZ_}) v->assign(static_cast<std::size_t>(count), -1e300);
    for (std::int32_t i = 0; i < n_; ++i) {
      const auto b = static_cast<std::size_t>(i / kBlock);
      const auto at = static_cast<std::size_t>(i);
      loX_[b] = std::min(loX_[b], earth.x[at]);
      loY_[b] = std::min(loY_[b], earth.y[at]);
      loZ_[b] = std::min(loZ_[b], earth.z[at]);
      hiX_[b] = std::max(hiX_[b], earth.x[at]);
      hiY_[b] = std::max(hiY_[b], earth.y[at]);
      hiZ_[b] = std::max(hiZ_[b], earth.z[at]);
    }
  }
  std::int32_t count() const { return static_cast<std::int32_t>(loX_.size()); }
  BoxArrays arrays() const {
    return {loX_.data(), loY_.data(), loZ_.data(), hiX_.data(), hiY_.data(), hiZ_.data()};
  }
  // The largest value per block.
  std::vector<double> maxima(const Table& values) const {
    std::vector<double> m(static_cast<std::size_t>(count()), kNoBound);
    for (std::int32_t i = 0; i < n_; ++i) {
      double& v = m[static_cast<std::size_t>(i / kBlock)];
      v = std::max(v, values[static_cast<std::size_t>(i)]);
    }
    return m;
  }

 private:
  std::int32_t n_;
  std::vector<double> loX_, loY_, loZ_, hiX_, hiY_, hiZ_;
};

// max over t in [begin, end) of values[t] + scale c + cubic c^3 (c the
// chord from t to fix `to`): the blocks in the order of their bounds, the
// first scanned whole, the others only when their bound is above the
// maximum so far (which leaves the maximum as it is).
double MaxPathBoundByBlocks(const ExactContext& context, const Blocks& blocks, const std::vector<double>& maxima,
                            const Table& values, std::int32_t to, std::int32_t begin, std::int32_t end,
                            std::vector<double>& bound) {
  if (begin >= end) return kNoBound;
  const EarthArrays earth = context.earth.arrays();
  const double scale = context.bounds.scale();
  const double cubic = context.bounds.cubic();
  const std::int32_t first = begin / kBlock;
  const std::int32_t last = (end - 1) / kBlock;
  BoxPathBounds(blocks.arrays(), maxima.data(), earth.x[to], earth.y[to], earth.z[to], first, last + 1, scale, cubic,
                bound.data());
  std::int32_t top = first;
  for (std::int32_t x = first + 1; x <= last; ++x) {
    if (bound[static_cast<std::size_t>(x)] > bound[static_cast<std::size_t>(top)]) top = x;
  }
  auto scan = [&](std::int32_t x) {
    return MaxPathBound(earth, values.data(), to, std::max(begin, x * kBlock), std::min(end, (x + 1) * kBlock),
                        scale, cubic);
  };
  double best = scan(top);
  for (std::int32_t x = first; x <= last; ++x) {
    if (x != top && bound[static_cast<std::size_t>(x)] > best) best = std::max(best, scan(x));
  }
  return best;
}

bool ComputeBounds(ExactContext& context, Bounds& b) {
  const std::int32_t n = context.size();
  constexpr double margin = ChordBounds::kMargin;
  const Blocks blocks(context.earth);
  b.up[1].assign(static_cast<std::size_t>(n), 0.0);
  b.down[1].assign(static_cast<std::size_t>(n), 0.0);
  constexpr double passes = 2.0 * (kMostFixes - 1);
  int pass = 0;
  for (int m = 2; m <= kMostFixes; ++m) {
    b.up[m].assign(static_cast<std::size_t>(n), kNoBound);
    b.down[m].assign(static_cast<std::size_t>(n), kNoBound);
    const Table& upBefore = b.up[m - 1];
    const Table& downBefore = b.down[m - 1];
    const std::vector<double> upMaxima = blocks.maxima(upBefore);
    const std::vector<double> downMaxima = blocks.maxima(downBefore);
    // A path of m fixes ending at j has its previous fix in [m - 2, j).
    if (!FillRows(context, "Free distances", pass++ / passes, 1.0 / passes, n, blocks.count(), b.up[m],
                  [&](std::int32_t j, std::vector<double>& bound) {
                    if (j < m - 1) return kNoBound;
                    return MaxPathBoundByBlocks(context, blocks, upMaxima, upBefore, j, m - 2, j, bound) + margin;
                  })) {
      return false;
    }
    // One starting at i has its next fix in (i, n - m + 2).
    if (!FillRows(context, "Free distances", pass++ / passes, 1.0 / passes, n, blocks.count(), b.down[m],
                  [&](std::int32_t i, std::vector<double>& bound) {
                    if (i > n - m) return kNoBound;
                    return MaxPathBoundByBlocks(context, blocks, downMaxima, downBefore, i, i + 1, n - m + 2, bound) +
                           margin;
                  })) {
      return false;
    }
  }
  return true;
}

struct Path {
  std::array<std::int32_t, kMostFixes> fixes{};
  double sum = kNoBound;
};

double PathLength(std::span<const core::GeoPosition> positions, const Path& path, int k) {
  double sum = 0.0;
  for (int g = 0; g + 1 < k; ++g) sum += FixDistance(positions, path.fixes[g], path.fixes[g + 1]);
  return sum;
}

// The path the bounds point to: from the fix with the best bound back
// through the best previous fix at each step.
Path BoundedPath(ExactContext& context, const Bounds& b, int k) {
  const std::int32_t n = context.size();
  Path path;
  std::int32_t last = k - 1;
  for (std::int32_t j = k - 1; j < n; ++j) {
    if (b.up[k][static_cast<std::size_t>(j)] >= b.up[k][static_cast<std::size_t>(last)]) last = j;
  }
  path.fixes[static_cast<std::size_t>(k - 1)] = last;
  for (int m = k - 1; m >= 1; --m) {
    const std::int32_t next = path.fixes[static_cast<std::size_t>(m)];
    std::int32_t best = m - 1;
    double bestValue = kNoBound;
    for (std::int32_t t = m - 1; t < next; ++t) {
      const double v = b.up[m][static_cast<std::size_t>(t)] + context.bounds.upper(context.chord(t, next));
      if (v >= bestValue) {
        bestValue = v;
        best = t;
      }
    }
    path.fixes[static_cast<std::size_t>(m - 1)] = best;
  }
  path.sum = PathLength(context.positions, path, k);
  return path;
}

bool ValidSeed(const FreeDistance& seed, int k, std::int32_t n) {
  for (int g = 0; g < k; ++g) {
    const std::int32_t i = seed.indexes[static_cast<std::size_t>(g)];
    if (i < 0 || i >= n) return false;
    if (g > 0 && i <= seed.indexes[static_cast<std::size_t>(g - 1)]) return false;
  }
  return true;
}

// Step 4 for k fixes: false when stopped.
bool SearchCandidates(ExactContext& context, const Bounds& b, int k, Path& best) {
  const std::int32_t n = context.size();
  const double floor = best.sum;
  std::array<std::vector<std::int32_t>, kMostFixes + 1> candidates;
  for (int m = 1; m <= k; ++m) {
    const Table& up = b.up[m];
    const Table& down = b.down[k - m + 1];
    for (std::int32_t j = 0; j < n; ++j) {
      if (up[static_cast<std::size_t>(j)] + down[static_cast<std::size_t>(j)] >= floor) candidates[m].push_back(j);
    }
  }
  // value[m][c]: the longest ellipsoid path of m fixes ending at the c-th
  // candidate of step m; from[m][c] the candidate of step m - 1 before it.
  std::array<std::vector<double>, kMostFixes + 1> value;
  std::array<std::vector<std::int32_t>, kMostFixes + 1> from;
  value[1].assign(candidates[1].size(), 0.0);
  for (int m = 2; m <= k; ++m) {
    const std::vector<std::int32_t>& here = candidates[m];
    const std::vector<std::int32_t>& before = candidates[m - 1];
    const std::vector<double>& valueBefore = value[m - 1];
    const Table& down = b.down[k - m + 1];
    value[m].assign(here.size(), kNoBound);
    from[m].assign(here.size(), -1);
    ForEachIndexOnWorkers(context.threads, static_cast<std::int32_t>(here.size()), [&](std::int32_t c) {
      if (context.stopped()) return;
      const std::int32_t j = here[static_cast<std::size_t>(c)];
      const double rest = down[static_cast<std::size_t>(j)];
      double bestValue = kNoBound;
      std::int32_t bestFrom = -1;
      for (std::size_t p = 0; p < before.size() && before[p] < j; ++p) {
        const double prefix = valueBefore[p];
        if (prefix <= kNoBound) continue;
        const std::int32_t i = before[p];
        if (prefix + context.bounds.upper(context.chord(i, j)) + rest < floor) continue;
        const double v = prefix + context.distance(i, j);
        if (v >= bestValue) {
          bestValue = v;
          bestFrom = static_cast<std::int32_t>(p);
        }
      }
      value[m][static_cast<std::size_t>(c)] = bestValue;
      from[m][static_cast<std::size_t>(c)] = bestFrom;
    });
    if (context.stopped()) return false;
  }
  std::int32_t last = -1;
  for (std::size_t c = 0; c < candidates[k].size(); ++c) {
    if (value[k][c] > kNoBound && (last < 0 || value[k][c] >= value[k][static_cast<std::size_t>(last)])) {
      last = static_cast<std::int32_t>(c);
    }
  }
  if (last < 0) return true;
  Path path;
  std::int32_t c = last;
  for (int m = k; m >= 1; --m) {
    path.fixes[static_cast<std::size_t>(m - 1)] = candidates[m][static_cast<std::size_t>(c)];
    if (m > 1) c = from[m][static_cast<std::size_t>(c)];
  }
  path.sum = PathLength(context.positions, path, k);
  if (path.sum >= best.sum) best = path;
  return true;
}

}  // namespace

bool SearchExactFreeDistances(ExactContext& context, const DistanceResults* seed, FreeDistance* out[4]) {
  const std::int32_t n = context.size();
  const FreeDistance* seeds[4] = {};
  if (seed != nullptr) {
    seeds[0] = &seed->free2;
    seeds[1] = &seed->free3;
    seeds[2] = &seed->free4;
    seeds[3] = &seed->free5;
  }
  std::array<Path, 4> best;
  for (int k = 2; k <= kMostFixes; ++k) {
    const FreeDistance* s = seeds[k - 2];
    if (s != nullptr && ValidSeed(*s, k, n)) {
      Path& p = best[static_cast<std::size_t>(k - 2)];
      for (int g = 0; g < k; ++g) p.fixes[static_cast<std::size_t>(g)] = s->indexes[static_cast<std::size_t>(g)];
      p.sum = PathLength(context.positions, p, k);
    }
  }
  auto publish = [&] {
    for (int k = 2; k <= kMostFixes; ++k) {
      const Path& p = best[static_cast<std::size_t>(k - 2)];
      *out[k - 2] = p.sum > kNoBound ? MakeFreeDistance(context.positions, {p.fixes[0], p.fixes[1], p.fixes[2],
                                                                            p.fixes[3], p.fixes[4]},
                                                        k)
                                     : FreeDistance{};
    }
  };
  Bounds bounds;
  if (context.stopped() || !ComputeBounds(context, bounds)) {
    publish();
    return false;
  }
  for (int k = 2; k <= kMostFixes; ++k) {
    Path& p = best[static_cast<std::size_t>(k - 2)];
    const Path bounded = BoundedPath(context, bounds, k);
    if (bounded.sum > p.sum) p = bounded;
    if (!SearchCandidates(context, bounds, k, p)) {
      publish();
      return false;
    }
  }
  publish();
  return true;
}

}  // namespace logvane::analysis
