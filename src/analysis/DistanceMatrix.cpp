/*
 * Thins a track to a limited number of samples, projects them onto a plane and tabulates their
 * rounded distances for the searches. Each distance is stored twice, by row and by column, so that
 * a scan in either direction reads contiguous memory. The constructor only allocates;
 * computeDistances must complete before computeClosingTables, and closingPair needs both. All
 * tables cover just the pairs whose second sample is not before the first.
 */
#include "analysis/DistanceMatrix.h"

#include "analysis/SearchKernels.h"
#include "analysis/Workers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace logvane::analysis {

std::vector<std::int32_t> SampleIndexes(std::int32_t count) {
  std::vector<std::int32_t> indexes;
  if (count <= 0) return indexes;
  if (count <= kMaxSamples) {
    indexes.resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) indexes[static_cast<std::size_t>(i)] = i;
    return indexes;
  }
  indexes.reserve(kMaxSamples);
  // Starting full makes the first point a pick, and the sums come out so that the last point is
  // one too, with exactly kMaxSamples picks in between and at the ends. With a limit of 3 and 5
  // points the accumulator picks 0, 2 and 4.
  std::int64_t accumulator = count;
  for (std::int32_t i = 0; i < count; ++i) {
    accumulator += kMaxSamples - 1;
    if (accumulator >= count) {
      accumulator -= count;
      indexes.push_back(i);
    }
  }
  return indexes;
}

// Takes the middle between the westernmost and easternmost values, not the mean of the points, so
// a long stay in one place does not shift it.
double CentralMeridian(std::span<const core::TrackPoint> points) {
  core::Semicircle lowest = std::numeric_limits<core::Semicircle>::max();
  core::Semicircle highest = std::numeric_limits<core::Semicircle>::min();
  for (const core::TrackPoint& p : points) {
    lowest = std::min(lowest, p.longitude);
    highest = std::max(highest, p.longitude);
  }
  return (core::SemicircleToRadians(lowest) + core::SemicircleToRadians(highest)) / 2.0;
}

std::vector<Sample> ProjectSamples(std::span<const core::TrackPoint> points) {
  // One meridian, taken from all points and not just the samples, puts every sample in the same
  // plane, without which their distances would mean nothing.
  const double meridian = CentralMeridian(points);
  std::vector<Sample> samples;
  for (const std::int32_t index : SampleIndexes(static_cast<std::int32_t>(points.size()))) {
    const core::TrackPoint& p = points[static_cast<std::size_t>(index)];
    const core::PlanePoint plane = core::TransverseMercator(core::SemicirclesToRadians({p.latitude, p.longitude}), meridian);
    samples.push_back({plane.x, plane.y, index});
  }
  return samples;
}

std::int32_t PlaneDistance(const Sample& a, const Sample& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // The added half makes the later truncation round to the nearest whole number: 1234.6 becomes
  // 1235.1 and then 1235.
  const double d = std::sqrt(dx * dx + dy * dy) + 0.5;
  // Also catches a projection that ran off to infinity or NaN.
  if (!(d < static_cast<double>(kMaxPlaneDistance))) return kMaxPlaneDistance;
  return static_cast<std::int32_t>(d);
}

// Members are initialised in the order the class declares them, so n_ must stay declared before
// samples_: it reads the size before the vector is moved away.
DistanceMatrix::DistanceMatrix(std::vector<Sample> samples)
    : n_(static_cast<std::int32_t>(samples.size())), samples_(std::move(samples)) {
  const auto n = static_cast<std::size_t>(n_);
  const std::size_t cells = n * (n + 1) / 2;
  rowStart_.resize(n + 1);
  // The offsets are shifted so that row i is indexed by the column number itself. For n = 4 they
  // begin 0, 3, 5, 6: row 1 starts at cell 3 + 1 = 4, right after the four cells of row 0.
  for (std::size_t i = 0; i < n; ++i) rowStart_[i + 1] = rowStart_[i] + n_ - static_cast<std::int64_t>(i) - 1;
  // The cells start uninitialised, so none may be read before the compute methods have written it.
  dist_ = std::make_unique_for_overwrite<std::int32_t[]>(cells);
  byColumn_ = std::make_unique_for_overwrite<std::int32_t[]>(cells);
  minClosing_ = std::make_unique_for_overwrite<std::int32_t[]>(cells);
  rowMax_.resize(n);
  rowArg_.resize(n);
  colMax_.resize(n);
  colArg_.resize(n);
}

bool DistanceMatrix::computeDistances(int threads, const std::atomic<bool>* stop,
                                      std::atomic<std::int64_t>* pairsDone) {
  const std::int32_t n = n_;
  const auto halted = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
  const auto count = [pairsDone](std::int64_t pairs) {
    if (pairsDone != nullptr) pairsDone->fetch_add(pairs, std::memory_order_relaxed);
  };
  // The coordinates apart, so that the loops below read them contiguously.
  std::vector<double> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    xs[static_cast<std::size_t>(i)] = samples_[static_cast<std::size_t>(i)].x;
    ys[static_cast<std::size_t>(i)] = samples_[static_cast<std::size_t>(i)].y;
  }
  // Each row with its maximum (the first column reaching it), then each
  // column with its maximum (the first row reaching it): the values of
  // the pairs gone through row by row. A row's d(i, j) and a column's
  // d(j, k) are computed from the same operands in the same order.
  ForEachIndexOnWorkers(threads, n, [&](std::int32_t i) {
    if (halted()) return;
    std::int32_t* r = dist_.get() + rowStart(i);
    // The distance call starts at i + 1, so the diagonal cell has to be set here.
    r[i] = 0;
    PlaneDistancesFrom(xs.data(), ys.data(), i, i + 1, n, r, false);
    std::int32_t best = 0;
    // Stays in force when every distance in the row is 0: the next sample, or the sample itself in
    // the last row.
    std::int32_t arg = i + 1 < n ? i + 1 : n - 1;
    for (std::int32_t j = i; j < n; ++j) {
      if (r[j] > best) {
        best = r[j];
        arg = j;
      }
    }
    rowMax_[static_cast<std::size_t>(i)] = best;
    rowArg_[static_cast<std::size_t>(i)] = arg;
    // Half of the pairs come with the rows, half with the columns.
    count((n - i) / 2);
  });
  // Columns are computed from the coordinates again, not copied from the rows, so this pass too
  // writes contiguous memory and each worker touches only its own column.
  ForEachIndexOnWorkers(threads, n, [&](std::int32_t k) {
    if (halted()) return;
    std::int32_t* c = byColumn_.get() + columnStart(k);
    PlaneDistancesFrom(xs.data(), ys.data(), k, 0, k, c, true);
    c[k] = 0;
    std::int32_t best = 0;
    std::int32_t arg = k > 0 ? k - 1 : 0;
    for (std::int32_t i = 0; i <= k; ++i) {
      if (c[i] > best) {
        best = c[i];
        arg = i;
      }
    }
    colMax_[static_cast<std::size_t>(k)] = best;
    colArg_[static_cast<std::size_t>(k)] = arg;
    // Takes the larger half where the rows took the smaller, so that a row and a column of 5 cells
    // count 2 + 3. Row and column lengths both run from 1 to n, so the total is exactly n(n + 1) /
    // 2.
    count((k + 1) - (k + 1) / 2);
  });
  // A stop may leave rows or columns unwritten, so after false the tables must not be used.
  return !halted();
}

// Cell (s, k) gets the smallest distance from any sample up to s to any sample from k on. Each row
// builds on the one above, so the rows must be filled in ascending order.
void DistanceMatrix::computeClosingTables() {
  const std::int32_t n = n_;
  constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();
  for (std::int32_t s = 0; s + 1 < n; ++s) {
    const std::int32_t* r = row(s);
    std::int32_t* out = minClosing_.get() + rowStart(s);
    const std::int32_t* above = s > 0 ? minClosingRow(s - 1) : nullptr;
    std::int32_t running = kNone;
    for (std::int32_t k = n - 1; k > s; --k) {
      // Three minima meet here: the cell to the right, the pair (s, k) itself and the cell above.
      // If row 0 holds 9 and 8 in columns 2 and 3, and row 1 holds 6 and 7, then row 1 of the
      // table gets 6 and 7.
      running = std::min(running, r[k]);
      if (above != nullptr) running = std::min(running, above[k]);
      out[k] = running;
    }
  }
}

// Expects i < k, so that each row passed reaches column k.
std::int32_t DistanceMatrix::closingPair(std::int32_t i, std::int32_t k) const {
  // The running minima of rows 0 to i again, from the last column down to
  // k only (a cell depends on no column left of it), now with the pair
  // that each replacement brings.
  constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();
  std::vector<std::int32_t> pairAbove(static_cast<std::size_t>(n_), 0);
  std::vector<std::int32_t> pairs(static_cast<std::size_t>(n_), 0);
  for (std::int32_t s = 0; s <= i; ++s) {
    const std::int32_t* r = row(s);
    const std::int32_t* above = s > 0 ? minClosingRow(s - 1) : nullptr;
    std::int32_t running = kNone;
    std::int32_t pair = 0;
    for (std::int32_t c = n_ - 1; c >= k && c > s; --c) {
      if (r[c] < running) {
        running = r[c];
        // Fits a 32-bit integer as long as s stays below 32768 and c below 65536.
        pair = s * 65536 + c;
      }
      // The strict comparison lets a tie keep the pair already held, from this row or a later
      // column.
      if (above != nullptr && above[c] < running) {
        running = above[c];
        pair = pairAbove[static_cast<std::size_t>(c)];
      }
      pairs[static_cast<std::size_t>(c)] = pair;
    }
    pairAbove.swap(pairs);
  }
  return pairAbove[static_cast<std::size_t>(k)];
}

}  // namespace logvane::analysis
