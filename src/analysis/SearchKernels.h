#pragma once
// The inner loops of the coarse searches: straight loops over contiguous
// 32-bit distances that the compiler turns into vector code. Each search
// takes the maximum with the kernel and looks for the last index reaching
// it only when that maximum can matter, so the tie rule (the last of equal
// candidates wins) is kept without a branch in the vector loop.

#include <cstdint>

namespace logvane::analysis {

// out[j] = the plane distance from sample `from` to sample j (toFrom: from
// j to `from`) for j in [begin, end): sqrt(dx^2 + dy^2) + 0.5 truncated,
// at most kMaxPlaneDistance; xs and ys are the samples' coordinates.
void PlaneDistancesFrom(const double* xs, const double* ys, std::int32_t from, std::int32_t begin,
                        std::int32_t end, std::int32_t* out, bool toFrom);

// The largest x[j] + y[j] for j in [begin, end); -1 when the range is empty.
std::int32_t MaxOfSums(const std::int32_t* x, const std::int32_t* y, std::int32_t begin, std::int32_t end);

// The last j in [begin, end) with x[j] + y[j] == value; -1 when none.
std::int32_t LastIndexOfSum(const std::int32_t* x, const std::int32_t* y, std::int32_t begin, std::int32_t end,
                            std::int32_t value);

// For the triangle (i, j, k) with a = d(i, j) = row[j], b = d(j, k) = col[j]
// and the closing side c = d(i, k): the largest a + b over j in
// [begin, end), and the largest among the j whose triangle is an FAI
// triangle ((a + b + c) * 7 / 25 at most each side). -1 for none.
struct SecondCornerMaxima {
  std::int32_t flat = -1;
  std::int32_t fai = -1;
};
SecondCornerMaxima ScanSecondCorners(const std::int32_t* row, const std::int32_t* col, std::int32_t begin,
                                     std::int32_t end, std::int32_t c);

// The last j in [begin, end) whose a + b is value (and, with fai, whose
// triangle is an FAI triangle); -1 when none.
std::int32_t LastSecondCorner(const std::int32_t* row, const std::int32_t* col, std::int32_t begin,
                              std::int32_t end, std::int32_t c, std::int32_t value, bool fai);

// The FAI rule in integers: (p * 7) / 25 <= side, written without the
// division as 7 p <= 25 side + 24 (p and side not negative).
constexpr bool FaiSide(std::int32_t perimeter, std::int32_t side) { return 7 * perimeter <= 25 * side + 24; }

}  // namespace logvane::analysis
