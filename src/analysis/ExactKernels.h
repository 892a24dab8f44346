#pragma once
// The inner loops of the exact optimiser: straight loops over the fixes'
// earth-centred coordinates (structure of arrays) that the compiler turns
// into vector code. The leg bound of a chord c is scale * c + cubic * c^3
// (ChordBounds::upper without its constant margin).

#include <cstdint>

namespace logvane::analysis {

// Stands for "no candidate" in the bounds: finite, so that the kernels can
// be built with finite arithmetic only.
inline constexpr double kNoBound = -1e300;

struct EarthArrays {
  const double* x;
  const double* y;
  const double* z;
};

// out[j] = the chord from fix `from` to fix j, for j in [begin, end).
void ChordsFrom(EarthArrays earth, std::int32_t from, std::int32_t begin, std::int32_t end, double* out);

// The largest values[t] + scale * c + cubic * c^3 over t in [begin, end),
// c the chord from fix t to fix `to`; kNoBound when the range is empty.
double MaxPathBound(EarthArrays earth, const double* values, std::int32_t to, std::int32_t begin, std::int32_t end,
                    double scale, double cubic);

// Boxes of fixes (structure of arrays: lowest and highest x, y, z).
struct BoxArrays {
  const double* loX;
  const double* loY;
  const double* loZ;
  const double* hiX;
  const double* hiY;
  const double* hiZ;
};

// out[b] = values[b] + scale * c + cubic * c^3 for b in [begin, end), c the
// chord from the point (px, py, pz) to the farthest corner of box b.
void BoxPathBounds(BoxArrays boxes, const double* values, double px, double py, double pz, std::int32_t begin,
                   std::int32_t end, double scale, double cubic, double* out);

// The largest 2 * (scale * c[t] + cubic * c[t]^3) - max(0, closing[t] - margin)
// over t in [begin, end) where closing[t] - margin <= gap; kNoBound when
// there is none. c: chords from the start, closing: the least chord from
// the start to a fix after t.
double MaxOutAndReturnBound(const double* c, const double* closing, std::int32_t begin, std::int32_t end,
                            double scale, double cubic, double margin, double gap);

// For the corners a (fixed), b in [begin, end), c (fixed): the largest
// ab[b] + bc[b] (the two sides' bounds through b); kNoBound when empty.
double MaxSecondCornerBound(const double* ab, const double* bc, std::int32_t begin, std::int32_t end);

// The same for an FAI triangle, from the chords ab[b], bc[b] and ac: with
// each side's bounds l = c (1 - relative) - margin and u = scale c +
// cubic c^3 + margin, a second corner counts only when the shortest u is
// at least fai times the sum of the l (each side at least the share fai
// of the perimeter), and its bound is min(sum of u, shortest u / fai).
struct SideBounds {
  double scale;
  double cubic;
  double margin;
  double relative;
};
double MaxFaiCornerBound(const double* ab, const double* bc, double ac, double fai, SideBounds bounds,
                         std::int32_t begin, std::int32_t end);

}  // namespace logvane::analysis
