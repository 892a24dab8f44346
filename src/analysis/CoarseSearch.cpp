/*
 * Searches a filled DistanceMatrix for the best free distance, out and return and triangles, and
 * answers in sample numbers. The free distance search fixes the middle points and takes the outer
 * ones from the matrix's row and column maxima. SearchTriangles spreads the first corners over
 * workers, which share their best scores to skip hopeless candidates, and MergeCornerTriangles
 * then joins the results in corner order. The triangle search also reads the closing tables, so
 * these must have been computed before it. Comparisons with >= let later candidates win ties, and
 * changing one to > changes which samples are reported.
 */
#include "analysis/CoarseSearch.h"

#include <algorithm>
#include <vector>

#include "analysis/SearchKernels.h"
#include "analysis/Workers.h"

namespace logvane::analysis {

namespace {

// The best b in [1, c) by colMax[b] + d(b, c) (the column of c is
// contiguous), ties: later.
struct Choice {
  std::int32_t value = -1;
  std::int32_t index = 0;
};

// Copies the maxima into one contiguous array, the form in which MaxOfSums takes its operands.
std::vector<std::int32_t> ColumnMaxima(const DistanceMatrix& m) {
  std::vector<std::int32_t> result(static_cast<std::size_t>(m.size()));
  for (std::int32_t j = 0; j < m.size(); ++j) result[static_cast<std::size_t>(j)] = m.colMax(j);
  return result;
}

std::vector<std::int32_t> RowMaxima(const DistanceMatrix& m) {
  std::vector<std::int32_t> result(static_cast<std::size_t>(m.size()));
  for (std::int32_t i = 0; i < m.size(); ++i) result[static_cast<std::size_t>(i)] = m.rowMax(i);
  return result;
}

// Works in two passes over [begin, end): the first finds the largest sum, the second the last
// index that reaches it. A negative maximum means no candidate and leaves index at 0.
Choice BestOf(const std::int32_t* x, const std::int32_t* y, std::int32_t begin, std::int32_t end) {
  Choice choice;
  choice.value = MaxOfSums(x, y, begin, end);
  if (choice.value >= 0) choice.index = LastIndexOfSum(x, y, begin, end, choice.value);
  return choice;
}

}  // namespace

// Once the inner points are fixed, the best outer ones are independent of each other, so colArg
// and rowArg supply them without a search. Any k other than 2, 3 or 4 takes the five-point branch.
// The starting indexes assume at least k samples.
std::array<std::int32_t, 5> SearchFreeDistance(const DistanceMatrix& m, int k, const std::atomic<bool>* stop) {
  const std::int32_t n = m.size();
  std::array<std::int32_t, 5> s{};
  if (k == 2) {
    std::int32_t best = 0;
    std::int32_t a = 0;
    for (std::int32_t i = 0; i <= n - 2; ++i) {
      if (m.rowMax(i) >= best) {
        best = m.rowMax(i);
        a = i;
      }
    }
    s = {a, m.rowArg(a), 0, 0, 0};
  } else if (k == 3) {
    std::int32_t best = -1;
    std::int32_t b = 1;
    for (std::int32_t i = 1; i <= n - 2; ++i) {
      // The farthest sample after i plus the farthest before it: no other pair of ends can do
      // better for this middle point.
      const std::int32_t v = m.rowMax(i) + m.colMax(i);
      if (v >= best) {
        best = v;
        b = i;
      }
    }
    s = {m.colArg(b), b, m.rowArg(b), 0, 0};
  } else if (k == 4) {
    const std::vector<std::int32_t> rowMax = RowMaxima(m);
    std::int32_t best = -1;
    std::int32_t bb = 1;
    std::int32_t bc = 2;
    for (std::int32_t b = 1; b <= n - 3; ++b) {
      // colMax[b] + d(b, c) + rowMax[c] over c in (b, n - 2].
      const std::int32_t tail = MaxOfSums(m.row(b), rowMax.data(), b + 1, n - 1);
      // Only a strictly smaller total is skipped, so an equal one at a later b replaces the
      // earlier. With colMax 5 and a tail of 11 the total is 16, and a best of 16 is still
      // replaced.
      if (tail < 0 || m.colMax(b) + tail < best) continue;
      best = m.colMax(b) + tail;
      bb = b;
      bc = LastIndexOfSum(m.row(b), rowMax.data(), b + 1, n - 1, tail);
    }
    s = {m.colArg(bb), bb, bc, m.rowArg(bc), 0};
  } else {
    const std::vector<std::int32_t> rowMax = RowMaxima(m);
    const std::vector<std::int32_t> colMax = ColumnMaxima(m);
    std::int32_t best = -1;
    std::int32_t bb = 1, bc = 2, bd = 3;
    for (std::int32_t c = 2; c <= n - 3; ++c) {
      if (stop != nullptr && stop->load(std::memory_order_relaxed)) break;
      // For a fixed c the choices of b and d do not affect each other, so two linear scans replace
      // a search over all pairs. The limits of c leave at least one candidate on each side.
      const Choice before = BestOf(colMax.data(), m.column(c), 1, c);
      const Choice after = BestOf(m.row(c), rowMax.data(), c + 1, n - 1);
      const std::int32_t v = before.value + after.value;
      if (v >= best) {
        best = v;
        bb = before.index;
        bc = c;
        bd = after.index;
      }
    }
    s = {m.colArg(bb), bb, bc, bd, m.rowArg(bd)};
  }
  return s;
}

CoarseOutAndReturn SearchOutAndReturn(const DistanceMatrix& m, std::int32_t gap) {
  // For a start i and finish k the best turn point is the last j in (i, k)
  // farthest from i, which grows with k: one pass over k per start.
  const std::int32_t n = m.size();
  CoarseOutAndReturn best;
  for (std::int32_t i = 0; i <= n - 3; ++i) {
    const std::int32_t* row = m.row(i);
    std::int32_t farthest = -1;
    std::int32_t turn = i + 1;
    for (std::int32_t k = i + 2; k < n; ++k) {
      // Sample k - 1 becomes available as a turn point at this finish. This must come before the
      // gap test, because a finish that is too far away still adds a turn point for later
      // finishes.
      if (row[k - 1] >= farthest) {
        farthest = row[k - 1];
        turn = k - 1;
      }
      if (row[k] >= gap) continue;
      // Computed in 64 bits so that the doubling cannot overflow: a farthest of 5000 and a closing
      // distance of 300 score 9700.
      const std::int64_t score = 2 * std::int64_t{farthest} - row[k];
      if (score >= best.score) {
        best.score = score;
        best.samples = {i, turn, k};
      }
    }
  }
  return best;
}

namespace {

// The triangles of one first corner i, exactly as the single loop meets
// them, except candidates whose bound lies below a score already found
// (here or by another worker): they cannot be the search's result.
CornerTriangles SearchFirstCorner(const DistanceMatrix& m, std::int32_t i, std::int32_t gap,
                               std::atomic<std::int32_t>& sharedFlat, std::atomic<std::int32_t>& sharedFai,
                               std::uint64_t& scanned) {
  const std::int32_t n = m.size();
  const std::int32_t* row = m.row(i);
  const std::int32_t* closing = m.minClosingRow(i);
  CornerTriangles r;
  std::int32_t prefixMax = 0;  // the largest d(i, j) for j in (i, k)
  for (std::int32_t k = i + 2; k < n; ++k) {
    prefixMax = std::max(prefixMax, row[k - 1]);
    const std::int32_t mc = closing[k];
    // minClosing grows with k: no later finish closes either.
    if (mc >= gap) break;
    const std::int32_t c = row[k];
    // The two legs at j are bounded by the longest leg from i so far and the longest in column k;
    // c and mc are exact. With 40, 50, 45 and 5 no triangle here can score above 130.
    const std::int32_t flatBound = prefixMax + m.colMax(k) + c - mc;
    // An FAI triangle's perimeter is at most (25 c + 24) / 7.
    const std::int32_t faiBound = std::min(flatBound, (25 * c + 24) / 7 - mc);
    // An outdated, lower shared score costs an extra scan but never loses a candidate, so relaxed
    // loads are enough.
    const std::int32_t flatFloor = std::max(r.flat.score, sharedFlat.load(std::memory_order_relaxed));
    const std::int32_t faiFloor = std::max(r.fai.score, sharedFai.load(std::memory_order_relaxed));
    // The scan serves both kinds, so it is skipped only when neither can reach its floor. A bound
    // equal to the floor goes on, as a tie may still win.
    if (flatBound < flatFloor && faiBound < faiFloor) continue;
    const std::int32_t* col = m.column(k);
    const SecondCornerMaxima maxima = ScanSecondCorners(row, col, i + 1, k, c);
    scanned += static_cast<std::uint64_t>(k - i - 1);
    // Only a score that can still be the search's result needs its corner.
    if (maxima.flat >= 0 && maxima.flat + c - mc >= flatFloor) {
      // The maximum covers the two legs at j; c completes the perimeter and mc is taken off.
      // Finding j needs a second scan, made only for scores that reach the floor.
      r.flat = {maxima.flat + c - mc, LastSecondCorner(row, col, i + 1, k, c, maxima.flat, false), k};
    }
    if (maxima.fai >= 0 && maxima.fai + c - mc >= faiFloor) {
      r.fai = {maxima.fai + c - mc, LastSecondCorner(row, col, i + 1, k, c, maxima.fai, true), k};
    }
  }
  RaiseAtomicTo(sharedFlat, r.flat.score);
  RaiseAtomicTo(sharedFai, r.fai.score);
  return r;
}

CoarseTriangle MakeCoarse(const DistanceMatrix& m, std::int32_t i, const CornerTriangle& best) {
  CoarseTriangle t;
  t.score = best.score;
  // The pair is packed as start * 65536 + finish: 196648 is start 3 and finish 40.
  const std::int32_t pair = m.closingPair(i, best.k);
  t.samples = {pair / 65536, i, best.j, best.k, pair % 65536};
  return t;
}

}  // namespace

CoarseTriangles MergeCornerTriangles(const DistanceMatrix& m, std::span<const CornerTriangles> corners) {
  CoarseTriangles found;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const CornerTriangles& r = corners[i];
    const auto corner = static_cast<std::int32_t>(i);
    // The test against 0 keeps corners without a triangle out, as their -1 would otherwise equal
    // the initial score and be taken for a find.
    if (r.flat.score >= 0 && r.flat.score >= found.flat.score) found.flat = MakeCoarse(m, corner, r.flat);
    if (r.fai.score >= 0 && r.fai.score >= found.fai.score) found.fai = MakeCoarse(m, corner, r.fai);
  }
  return found;
}

CoarseTriangles SearchTriangles(const DistanceMatrix& m, std::int32_t gap, const std::atomic<bool>* stop,
                                int threads) {
  // A first corner needs two samples after it; the lower limit of 0 covers tracks of fewer than
  // two samples.
  const std::int32_t corners = std::max(m.size() - 2, 0);
  std::vector<CornerTriangles> results(static_cast<std::size_t>(corners));
  std::atomic<std::int32_t> sharedFlat{-1};
  std::atomic<std::int32_t> sharedFai{-1};
  std::atomic<std::uint64_t> scannedTotal{0};
  const std::atomic<bool> never{false};
  const bool complete =
      ForEachIndexOnWorkersUntil(threads, corners, stop != nullptr ? *stop : never, [&](std::int32_t i) {
        std::uint64_t scanned = 0;
        // Each corner writes its own slot, so no lock is needed and the merge order does not
        // depend on which worker finishes first.
        results[static_cast<std::size_t>(i)] = SearchFirstCorner(m, i, gap, sharedFlat, sharedFai, scanned);
        scannedTotal.fetch_add(scanned, std::memory_order_relaxed);
      });
  CoarseTriangles found;
  // After a stop some slots may be unfilled, and a merge would present the best of an arbitrary
  // part as the result.
  if (complete) found = MergeCornerTriangles(m, results);
  found.halted = !complete;
  // With several workers this count can differ between runs, since skipping depends on when scores
  // are shared.
  found.scanned = scannedTotal.load();
  return found;
}

}  // namespace logvane::analysis
