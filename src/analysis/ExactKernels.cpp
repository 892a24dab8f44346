#include "analysis/ExactKernels.h"

#include <cmath>

#include "analysis/VectorLevels.h"

namespace logvane::analysis {

namespace {
constexpr double kNone = kNoBound;
}

LOGVANE_VECTOR_LEVELS
void ChordsFrom(EarthArrays earth, std::int32_t from, std::int32_t begin, std::int32_t end, double* out) {
  const double* __restrict x = earth.x;
  const double* __restrict y = earth.y;
  const double* __restrict z = earth.z;
  const double fx = x[from];
  const double fy = y[from];
  const double fz = z[from];
  for (std::int32_t j = begin; j < end; ++j) {
    const double dx = x[j] - fx;
    const double dy = y[j] - fy;
    const double dz = z[j] - fz;
    out[j] = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
}

LOGVANE_VECTOR_LEVELS
double MaxPathBound(EarthArrays earth, const double* values, std::int32_t to, std::int32_t begin, std::int32_t end,
                    double scale, double cubic) {
  const double* __restrict x = earth.x;
  const double* __restrict y = earth.y;
  const double* __restrict z = earth.z;
  const double tx = x[to];
  const double ty = y[to];
  const double tz = z[to];
  double best = kNone;
  for (std::int32_t t = begin; t < end; ++t) {
    const double dx = x[t] - tx;
    const double dy = y[t] - ty;
    const double dz = z[t] - tz;
    const double squared = dx * dx + dy * dy + dz * dz;
    const double c = std::sqrt(squared);
    const double v = values[t] + c * (scale + cubic * squared);
    best = v > best ? v : best;
  }
  return best;
}

LOGVANE_VECTOR_LEVELS
void BoxPathBounds(BoxArrays boxes, const double* values, double px, double py, double pz, std::int32_t begin,
                   std::int32_t end, double scale, double cubic, double* out) {
  for (std::int32_t b = begin; b < end; ++b) {
    const double lx = px - boxes.loX[b], hx = boxes.hiX[b] - px;
    const double ly = py - boxes.loY[b], hy = boxes.hiY[b] - py;
    const double lz = pz - boxes.loZ[b], hz = boxes.hiZ[b] - pz;
    const double dx = lx > hx ? lx : hx;
    const double dy = ly > hy ? ly : hy;
    const double dz = lz > hz ? lz : hz;
    const double squared = dx * dx + dy * dy + dz * dz;
    out[b] = values[b] + std::sqrt(squared) * (scale + cubic * squared);
  }
}

LOGVANE_VECTOR_LEVELS
double MaxOutAndReturnBound(const double* c, const double* closing, std::int32_t begin, std::int32_t end,
                            double scale, double cubic, double margin, double gap) {
  double best = kNone;
  for (std::int32_t t = begin; t < end; ++t) {
    const double leg = c[t] * (scale + cubic * c[t] * c[t]);
    const double least = closing[t] - margin;
    const double v = 2.0 * leg - (least > 0.0 ? least : 0.0);
    const double candidate = least <= gap ? v : kNone;
    best = candidate > best ? candidate : best;
  }
  return best;
}

LOGVANE_VECTOR_LEVELS
double MaxSecondCornerBound(const double* ab, const double* bc, std::int32_t begin, std::int32_t end) {
  double best = kNone;
  for (std::int32_t b = begin; b < end; ++b) {
    const double v = ab[b] + bc[b];
    best = v > best ? v : best;
  }
  return best;
}

LOGVANE_VECTOR_LEVELS
double MaxFaiCornerBound(const double* ab, const double* bc, double ac, double fai, SideBounds bounds,
                         std::int32_t begin, std::int32_t end) {
  double best = kNone;
  const double share = 1.0 / fai;
  const double keep = 1.0 - bounds.relative;
  auto upper = [&](double c) { return c * (bounds.scale + bounds.cubic * c * c) + bounds.margin; };
  auto lower = [&](double c) {
    const double l = c * keep - bounds.margin;
    return l > 0.0 ? l : 0.0;
  };
  const double acUpper = upper(ac);
  const double acLower = lower(ac);
  for (std::int32_t b = begin; b < end; ++b) {
    const double abUpper = upper(ab[b]);
    const double bcUpper = upper(bc[b]);
    const double perimeter = abUpper + bcUpper + acUpper;
    const double least = lower(ab[b]) + lower(bc[b]) + acLower;
    double shortest = abUpper < bcUpper ? abUpper : bcUpper;
    shortest = shortest < acUpper ? shortest : acUpper;
    const double limit = shortest * share;
    const double v = perimeter < limit ? perimeter : limit;
    const double candidate = shortest >= fai * least ? v : kNone;
    best = candidate > best ? candidate : best;
  }
  return best;
}

}  // namespace logvane::analysis
