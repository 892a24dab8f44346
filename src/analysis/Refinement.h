#pragma once
// The fine stage of the optimiser: each chosen position of a coarse result
// is replaced by every neighbour from two before to two after, in nested
// loops (first index outermost, ascending), on the full track with the
// ellipsoid distance; and the final distances of a result.

#include <array>
#include <cstdint>
#include <span>

#include "analysis/DistanceResults.h"
#include "core/Geodesy.h"

namespace logvane::analysis {

// The refined indexes of a free distance over k positions (2..5).
std::array<std::int32_t, 5> RefineFreeDistance(std::span<const core::GeoPosition> positions,
                                               const std::array<std::int32_t, 5>& coarse, int k);
// Start, turn point, finish: start-finish at most the gap; the coarse
// indexes when nothing scores above 0.
std::array<std::int32_t, 3> RefineOutAndReturn(std::span<const core::GeoPosition> positions,
                                               const std::array<std::int32_t, 3>& coarse, double gap);
// Start, T1, T2, T3, finish: start-finish below the gap, for the FAI
// triangle each side at least 28 % of the perimeter; the coarse indexes
// when nothing scores above 0.
std::array<std::int32_t, 5> RefineTriangle(std::span<const core::GeoPosition> positions,
                                           const std::array<std::int32_t, 5>& coarse, double gap, bool fai);

// The contest's out-and-return closes within this many metres.
inline constexpr double kOlcReturnRadius = 400.0;

// The contest's rules. Start, turn point, finish: start-finish at most
// 400 m, scored start-turn + turn-finish. Start, T1, T2, T3, finish (the
// start may be T1, the finish T3): start-finish at most 20 % of the
// perimeter, for the FAI triangle each side at least 28 % of it, scored
// perimeter - start-finish. Both give the coarse indexes when nothing
// scores above 0.
std::array<std::int32_t, 3> RefineOlcOutAndReturn(std::span<const core::GeoPosition> positions,
                                                  const std::array<std::int32_t, 3>& coarse);
std::array<std::int32_t, 5> RefineOlcTriangle(std::span<const core::GeoPosition> positions,
                                              const std::array<std::int32_t, 5>& coarse, bool fai);

// The results' distances from their indexes on the ellipsoid.
FreeDistance MakeFreeDistance(std::span<const core::GeoPosition> positions,
                              const std::array<std::int32_t, 5>& indexes, int k);
OutAndReturn MakeOutAndReturn(std::span<const core::GeoPosition> positions,
                              const std::array<std::int32_t, 3>& indexes);
Triangle MakeTriangle(std::span<const core::GeoPosition> positions, const std::array<std::int32_t, 5>& indexes);

}  // namespace logvane::analysis
