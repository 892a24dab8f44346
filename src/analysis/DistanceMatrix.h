#pragma once
// The working storage of one optimiser run: at most 2000 sample positions
// projected onto a plane about the track's own central meridian, their
// integer distances in triangular arrays laid out for the searches' inner
// loops, the row and column maxima, and the closing tables of the
// triangle search.
//
// Layout: d(i, j) for i <= j is dist[rowStart[i] + j], so a row is
// contiguous in j; distByColumn holds the same values column by column,
// d(j, k) for j <= k at distByColumn[columnStart(k) + j], so a column is
// contiguous in j. minClosing has the shape of dist.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/Geodesy.h"
#include "core/TrackLog.h"

namespace logvane::analysis {

inline constexpr std::int32_t kMaxSamples = 2000;

// Plane distances are held in whole metres up to this bound (longer than
// the equator), so that sums of three sides times 25 stay inside 32 bits.
inline constexpr std::int32_t kMaxPlaneDistance = 1 << 26;

struct Sample {
  double x = 0.0;
  double y = 0.0;
  std::int32_t index = 0;  // of the sampled position
};

// The positions to sample: every one up to 2000, else exactly 2000 picked
// by an accumulator that always takes the first and the last.
std::vector<std::int32_t> SampleIndexes(std::int32_t count);

// The mean of the smallest and largest longitude of the positions (radians).
double CentralMeridian(std::span<const core::TrackPoint> points);

// The samples projected with TransverseMercator about the central meridian.
std::vector<Sample> ProjectSamples(std::span<const core::TrackPoint> points);

// d = the plane distance + 0.5, truncated, at most kMaxPlaneDistance.
std::int32_t PlaneDistance(const Sample& a, const Sample& b);

class DistanceMatrix {
 public:
  // Allocates the arrays for the samples; throws
  // std::bad_alloc when they cannot be had.
  explicit DistanceMatrix(std::vector<Sample> samples);

  std::int32_t size() const { return n_; }
  const Sample& sample(std::int32_t i) const { return samples_[static_cast<std::size_t>(i)]; }
  std::int32_t positionIndex(std::int32_t i) const { return sample(i).index; }

  // The distances and the row and column maxima, rows and columns shared
  // by `threads` workers. With stop, a row starts only while it is clear
  // (false when it ended the work: the matrix is then unusable); with
  // pairsDone, each row and each column adds its pairs to it once done.
  bool computeDistances(int threads = 1, const std::atomic<bool>* stop = nullptr,
                        std::atomic<std::int64_t>* pairsDone = nullptr);
  // minClosing from the distances.
  void computeClosingTables();

  std::int64_t rowStart(std::int32_t i) const { return rowStart_[static_cast<std::size_t>(i)]; }
  static std::int64_t columnStart(std::int32_t k) { return std::int64_t{k} * (k + 1) / 2; }

  std::int32_t d(std::int32_t i, std::int32_t j) const { return dist_[static_cast<std::size_t>(rowStart(i) + j)]; }
  // Row i from column 0 on (valid from i), and column k from row 0 on
  // (valid up to k).
  const std::int32_t* row(std::int32_t i) const { return dist_.get() + rowStart(i); }
  const std::int32_t* column(std::int32_t k) const { return byColumn_.get() + columnStart(k); }

  std::int32_t rowMax(std::int32_t i) const { return rowMax_[static_cast<std::size_t>(i)]; }
  std::int32_t rowArg(std::int32_t i) const { return rowArg_[static_cast<std::size_t>(i)]; }
  std::int32_t colMax(std::int32_t j) const { return colMax_[static_cast<std::size_t>(j)]; }
  std::int32_t colArg(std::int32_t j) const { return colArg_[static_cast<std::size_t>(j)]; }

  // Row s of the closing tables from column 0 on (valid after s).
  const std::int32_t* minClosingRow(std::int32_t s) const { return minClosing_.get() + rowStart(s); }
  std::int32_t minClosing(std::int32_t s, std::int32_t k) const { return minClosingRow(s)[k]; }
  // The pair (s', k') packed as s' * 65536 + k' that gave minClosing(s, k),
  // taken again from the distances when asked (only the chosen triangles
  // need it).
  std::int32_t closingPair(std::int32_t s, std::int32_t k) const;

 private:
  std::int32_t n_;
  std::vector<Sample> samples_;
  std::vector<std::int64_t> rowStart_;
  // Not zero-filled: every cell a search reads is written first.
  std::unique_ptr<std::int32_t[]> dist_;
  std::unique_ptr<std::int32_t[]> byColumn_;
  std::unique_ptr<std::int32_t[]> minClosing_;
  std::vector<std::int32_t> rowMax_, rowArg_, colMax_, colArg_;
};

// The position indexes of a search result in sample numbers.
template <std::size_t K>
std::array<std::int32_t, K> ToPositions(const DistanceMatrix& m, const std::array<std::int32_t, K>& samples) {
  std::array<std::int32_t, K> result{};
  for (std::size_t g = 0; g < K; ++g) result[g] = m.positionIndex(samples[g]);
  return result;
}

}  // namespace logvane::analysis
