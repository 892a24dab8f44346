#include "analysis/SearchKernels.h"

#include <algorithm>
#include <cmath>

#include "analysis/DistanceMatrix.h"
#include "analysis/VectorLevels.h"

namespace logvane::analysis {

LOGVANE_VECTOR_LEVELS
void PlaneDistancesFrom(const double* xs, const double* ys, std::int32_t from, std::int32_t begin,
                        std::int32_t end, std::int32_t* out, bool toFrom) {
  const double fx = xs[from];
  const double fy = ys[from];
  constexpr double kLimit = static_cast<double>(kMaxPlaneDistance);
  for (std::int32_t j = begin; j < end; ++j) {
    const double dx = toFrom ? fx - xs[j] : xs[j] - fx;
    const double dy = toFrom ? fy - ys[j] : ys[j] - fy;
    const double d = std::sqrt(dx * dx + dy * dy) + 0.5;
    out[j] = d < kLimit ? static_cast<std::int32_t>(d) : kMaxPlaneDistance;
  }
}

LOGVANE_VECTOR_LEVELS
std::int32_t MaxOfSums(const std::int32_t* x, const std::int32_t* y, std::int32_t begin, std::int32_t end) {
  std::int32_t best = -1;
  for (std::int32_t j = begin; j < end; ++j) {
    const std::int32_t s = x[j] + y[j];
    best = s > best ? s : best;
  }
  return best;
}

std::int32_t LastIndexOfSum(const std::int32_t* x, const std::int32_t* y, std::int32_t begin, std::int32_t end,
                            std::int32_t value) {
  for (std::int32_t j = end - 1; j >= begin; --j) {
    if (x[j] + y[j] == value) return j;
  }
  return -1;
}

LOGVANE_VECTOR_LEVELS
SecondCornerMaxima ScanSecondCorners(const std::int32_t* row, const std::int32_t* col, std::int32_t begin,
                                     std::int32_t end, std::int32_t c) {
  std::int32_t flat = -1;
  std::int32_t fai = -1;
  const std::int32_t c7 = 7 * c;
  const std::int32_t closingLimit = 25 * c + 24;
  for (std::int32_t j = begin; j < end; ++j) {
    const std::int32_t a = row[j];
    const std::int32_t b = col[j];
    const std::int32_t s = a + b;
    flat = s > flat ? s : flat;
    const std::int32_t shorter = a < b ? a : b;
    std::int32_t limit = 25 * shorter + 24;
    limit = limit < closingLimit ? limit : closingLimit;
    const std::int32_t candidate = 7 * s + c7 <= limit ? s : -1;
    fai = candidate > fai ? candidate : fai;
  }
  return {flat, fai};
}

std::int32_t LastSecondCorner(const std::int32_t* row, const std::int32_t* col, std::int32_t begin,
                              std::int32_t end, std::int32_t c, std::int32_t value, bool fai) {
  for (std::int32_t j = end - 1; j >= begin; --j) {
    const std::int32_t a = row[j];
    const std::int32_t b = col[j];
    if (a + b != value) continue;
    if (!fai) return j;
    const std::int32_t p = a + b + c;
    if (FaiSide(p, a) && FaiSide(p, b) && FaiSide(p, c)) return j;
  }
  return -1;
}

}  // namespace logvane::analysis
