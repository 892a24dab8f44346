#include "analysis/OlcSearch.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "analysis/SearchKernels.h"
#include "analysis/Workers.h"

namespace logvane::analysis {

namespace {

// The best return of one start: score (-1 none), turn point j, finish k.
struct Found {
  std::int32_t score = -1;
  std::int32_t j = 0;
  std::int32_t k = 0;
};

// The returns of one start i as the single loop meets them, except those
// whose bound lies below a score already found (here or by another
// worker): they cannot be the search's result.
Found SearchReturnsFrom(const DistanceMatrix& m, std::int32_t i, std::atomic<std::int32_t>& shared) {
  const std::int32_t n = m.size();
  const std::int32_t* row = m.row(i);
  Found best;
  std::int32_t prefixMax = 0;  // the largest d(i, j) for j in (i, k)
  for (std::int32_t k = i + 2; k < n; ++k) {
    prefixMax = std::max(prefixMax, row[k - 1]);
    const std::int32_t c = row[k];
    if (c >= kOlcReturnDistance) continue;
    // d(j, k) <= d(i, j) + d(i, k) + 1 for distances rounded to metres.
    const std::int32_t bound = 2 * prefixMax + c + 1;
    const std::int32_t floor = std::max(best.score, shared.load(std::memory_order_relaxed));
    if (bound < floor) continue;
    const std::int32_t* col = m.column(k);
    const std::int32_t value = MaxOfSums(row, col, i + 1, k);
    if (value < 0 || value < floor) continue;
    best = {value, LastIndexOfSum(row, col, i + 1, k, value), k};
  }
  RaiseAtomicTo(shared, best.score);
  return best;
}

}  // namespace

OlcCoarseOutAndReturn SearchOlcOutAndReturn(const DistanceMatrix& m, const std::atomic<bool>& stop, int threads) {
  const std::int32_t starts = std::max(m.size() - 2, 0);
  std::vector<Found> results(static_cast<std::size_t>(starts));
  std::atomic<std::int32_t> shared{-1};
  OlcCoarseOutAndReturn found;
  if (!ForEachIndexOnWorkersUntil(threads, starts, stop, [&](std::int32_t i) {
        results[static_cast<std::size_t>(i)] = SearchReturnsFrom(m, i, shared);
      })) {
    found.halted = true;
    return found;
  }
  for (std::int32_t i = 0; i < starts; ++i) {
    const Found& r = results[static_cast<std::size_t>(i)];
    if (r.score >= 0 && r.score >= found.score) {
      found.score = r.score;
      found.samples = {i, r.j, r.k};
    }
  }
  return found;
}

std::int64_t OlcTriangleSteps(std::int32_t n) {
  const std::int64_t size = n;
  return size < 3 ? 0 : size * (size - 1) * (size - 2) / 6;
}

namespace {

// Reports new bests to the progress's receiver, one at a time, when they
// beat the one shown before by more than a sixteenth.
class Improvements {
 public:
  Improvements(const DistanceMatrix& m, const OlcTriangleProgress& progress) : m_(m), progress_(progress) {}

  void offer(bool fai, std::int32_t i, const CornerTriangle& found) {
    if (!progress_.improved) return;
    std::atomic<std::int32_t>& shown = fai ? shownFai_ : shownFlat_;
    std::int32_t before = shown.load(std::memory_order_relaxed);
    if (found.score - before <= (before >> 4)) return;
    std::lock_guard lock(mutex_);
    before = shown.load(std::memory_order_relaxed);
    if (found.score - before <= (before >> 4)) return;
    shown.store(found.score, std::memory_order_relaxed);
    const std::int32_t pair = m_.closingPair(i, found.k);
    progress_.improved(fai, found.score, {pair / 65536, i, found.j, found.k, pair % 65536});
  }

 private:
  const DistanceMatrix& m_;
  const OlcTriangleProgress& progress_;
  std::mutex mutex_;
  std::atomic<std::int32_t> shownFlat_{0};
  std::atomic<std::int32_t> shownFai_{0};
};

// The triangles of one first corner i, exactly as the single loop meets
// them, except candidates whose bound lies below a score already found.
CornerTriangles SearchOlcCorner(const DistanceMatrix& m, std::int32_t i, std::atomic<std::int32_t>& sharedFlat,
                             std::atomic<std::int32_t>& sharedFai, Improvements& improvements) {
  const std::int32_t n = m.size();
  const std::int32_t* row = m.row(i);
  const std::int32_t* closing = m.minClosingRow(i);
  CornerTriangles r;
  std::int32_t prefixMax = 0;  // the largest d(i, j) for j in (i, k)
  for (std::int32_t k = i + 2; k < n; ++k) {
    prefixMax = std::max(prefixMax, row[k - 1]);
    const std::int32_t mc = closing[k];
    const std::int32_t c = row[k];
    // The largest perimeter any second corner can give, and the largest
    // of an FAI triangle (at most (25 c + 24) / 7).
    const std::int32_t top = prefixMax + m.colMax(k) + c;
    if (top <= 5 * mc) continue;
    const std::int32_t faiTop = std::min(top, (25 * c + 24) / 7);
    const std::int32_t flatBound = top - mc;
    const std::int32_t faiBound = faiTop > 5 * mc ? faiTop - mc : -1;
    const std::int32_t flatFloor = std::max(r.flat.score, sharedFlat.load(std::memory_order_relaxed));
    const std::int32_t faiFloor = std::max(r.fai.score, sharedFai.load(std::memory_order_relaxed));
    if (flatBound < flatFloor && faiBound < faiFloor) continue;
    const std::int32_t* col = m.column(k);
    const SecondCornerMaxima maxima = ScanSecondCorners(row, col, i + 1, k, c);
    // The best second corner closes when any does: the closing rule and
    // the score both grow with a + b.
    if (maxima.flat >= 0 && maxima.flat + c > 5 * mc && maxima.flat + c - mc >= flatFloor) {
      r.flat = {maxima.flat + c - mc, LastSecondCorner(row, col, i + 1, k, c, maxima.flat, false), k};
      improvements.offer(false, i, r.flat);
    }
    if (maxima.fai >= 0 && maxima.fai + c > 5 * mc && maxima.fai + c - mc >= faiFloor) {
      r.fai = {maxima.fai + c - mc, LastSecondCorner(row, col, i + 1, k, c, maxima.fai, true), k};
      improvements.offer(true, i, r.fai);
    }
  }
  RaiseAtomicTo(sharedFlat, r.flat.score);
  RaiseAtomicTo(sharedFai, r.fai.score);
  return r;
}

}  // namespace

CoarseTriangles SearchOlcTriangles(const DistanceMatrix& m, const std::atomic<bool>& stop, int threads,
                                   const OlcTriangleProgress& progress) {
  const std::int32_t n = m.size();
  const std::int32_t corners = std::max(n - 2, 0);
  std::vector<CornerTriangles> results(static_cast<std::size_t>(corners));
  std::atomic<std::int32_t> sharedFlat{-1};
  std::atomic<std::int32_t> sharedFai{-1};
  Improvements improvements(m, progress);
  const bool complete = ForEachIndexOnWorkersUntil(threads, corners, stop, [&](std::int32_t i) {
    results[static_cast<std::size_t>(i)] = SearchOlcCorner(m, i, sharedFlat, sharedFai, improvements);
    if (progress.innerSteps != nullptr) {
      const std::int64_t after = n - i - 2;
      progress.innerSteps->fetch_add(after * (after + 1) / 2, std::memory_order_relaxed);
    }
  });
  CoarseTriangles found;
  if (complete) found = MergeCornerTriangles(m, results);
  found.halted = !complete;
  return found;
}

}  // namespace logvane::analysis
