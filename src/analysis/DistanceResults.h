#pragma once
// The optimised distances of one track: the greatest distances over two to
// five positions in time order, the out-and-return flight and the flat and
// FAI triangles closed within the loop flight gap. Indexes are 0-based into
// the analysed positions, distances metres.

#include <array>
#include <cstdint>

namespace logvane::analysis {

// The greatest distance over `kPoints` positions: indexes A, B, ... and
// the legs A-B, B-C, ...; sum is their total (for two points the one leg).
struct FreeDistance {
  std::array<std::int32_t, 5> indexes{};
  std::array<double, 4> legs{};
  double sum = 0.0;
  friend bool operator==(const FreeDistance&, const FreeDistance&) = default;
};

// Start, turn point, finish; result = 2 x outLeg - gap.
struct OutAndReturn {
  std::array<std::int32_t, 3> indexes{};
  double outLeg = 0.0;  // start - turn point
  double gap = 0.0;  // start - finish
  double result = 0.0;
  friend bool operator==(const OutAndReturn&, const OutAndReturn&) = default;
};

// Start, T1, T2, T3, finish; sides T1-T2, T2-T3, T3-T1;
// result = the three sides - gap.
struct Triangle {
  std::array<std::int32_t, 5> indexes{};
  std::array<double, 3> sides{};
  double gap = 0.0;  // start - finish
  double result = 0.0;
  friend bool operator==(const Triangle&, const Triangle&) = default;
};

struct DistanceResults {
  FreeDistance free2;
  FreeDistance free3;
  FreeDistance free4;
  FreeDistance free5;
  OutAndReturn outAndReturn;
  Triangle flatTriangle;
  Triangle faiTriangle;
  friend bool operator==(const DistanceResults&, const DistanceResults&) = default;
};

}  // namespace logvane::analysis
