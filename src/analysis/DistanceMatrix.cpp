#include "analysis/DistanceMatrix.h"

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
  const double d = std::sqrt(dx * dx + dy * dy) + 0.5;
  // Also catches a projection that ran off to infinity or NaN.
  if (!(d < static_cast<double>(kMaxPlaneDistance))) return kMaxPlaneDistance;
  return static_cast<std::int32_t>(d);
}

DistanceMatrix::DistanceMatrix(std::vector<Sample> samples)
    : n_(static_cast<std::int32_t>(samples.size())), samples_(std::move(samples)) {
  const auto n = static_cast<std::size_t>(n_);
  const std::size_t cells = n * (n + 1) / 2;
  rowStart_.resize(n + 1);
  for (std::size_t i = 0; i < n; ++i) rowStart_[i + 1] = rowStart_[i] + n_ - static_cast<std::int64_t>(i) - 1;
  dist_.resize(cells);
  byColumn_.resize(cells);
  minClosing_.resize(cells);
  closingPair_.resize(cells);
  rowMax_.resize(n);
  rowArg_.resize(n);
  colMax_.resize(n);
  colArg_.resize(n);
}

void DistanceMatrix::computeDistances() {
  const std::int32_t n = n_;
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t* out = dist_.data() + rowStart(i);
    const Sample a = samples_[static_cast<std::size_t>(i)];
    out[i] = 0;
    for (std::int32_t j = i + 1; j < n; ++j) out[j] = PlaneDistance(a, samples_[static_cast<std::size_t>(j)]);
  }
  for (std::int32_t k = 0; k < n; ++k) {
    std::int32_t* out = byColumn_.data() + columnStart(k);
    for (std::int32_t j = 0; j <= k; ++j) out[j] = d(j, k);
  }
  for (std::int32_t i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    rowMax_[u] = 0;
    colMax_[u] = 0;
    rowArg_[u] = i + 1 < n ? i + 1 : n - 1;
    colArg_[u] = i > 0 ? i - 1 : 0;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t* r = row(i);
    std::int32_t best = 0;
    std::int32_t arg = rowArg_[static_cast<std::size_t>(i)];
    for (std::int32_t j = i; j < n; ++j) {
      if (r[j] > best) {
        best = r[j];
        arg = j;
      }
    }
    rowMax_[static_cast<std::size_t>(i)] = best;
    rowArg_[static_cast<std::size_t>(i)] = arg;
  }
  // Column maxima: the first row reaching the maximum, rows ascending.
  for (std::int32_t j = 0; j < n; ++j) {
    const std::int32_t* c = column(j);
    std::int32_t best = 0;
    std::int32_t arg = colArg_[static_cast<std::size_t>(j)];
    for (std::int32_t i = 0; i <= j; ++i) {
      if (c[i] > best) {
        best = c[i];
        arg = i;
      }
    }
    colMax_[static_cast<std::size_t>(j)] = best;
    colArg_[static_cast<std::size_t>(j)] = arg;
  }
}

void DistanceMatrix::computeClosingTables() {
  const std::int32_t n = n_;
  constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();
  for (std::int32_t s = 0; s + 1 < n; ++s) {
    const std::int32_t* r = row(s);
    std::int32_t* minOut = minClosing_.data() + rowStart(s);
    std::int32_t* pairOut = closingPair_.data() + rowStart(s);
    const std::int32_t* minAbove = s > 0 ? minClosingRow(s - 1) : nullptr;
    const std::int32_t* pairAbove = s > 0 ? closingPair_.data() + rowStart(s - 1) : nullptr;
    std::int32_t running = kNone;
    std::int32_t pair = 0;
    for (std::int32_t k = n - 1; k > s; --k) {
      if (r[k] < running) {
        running = r[k];
        pair = s * 65536 + k;
      }
      if (minAbove != nullptr && minAbove[k] < running) {
        running = minAbove[k];
        pair = pairAbove[k];
      }
      minOut[k] = running;
      pairOut[k] = pair;
    }
  }
}

}  // namespace logvane::analysis
