#include "analysis/Refinement.h"

#include <functional>

namespace logvane::analysis {

namespace {

constexpr int kNeighbours = 5;  // p - 2 .. p + 2

// The distances between the neighbours of two chosen positions, computed
// once per pair of groups instead of once per combination.
class NeighbourDistances {
 public:
  NeighbourDistances(std::span<const core::GeoPosition> positions, std::span<const std::int32_t> coarse)
      : positions_(positions), coarse_(coarse) {}

  // The distance from neighbour a of group g to neighbour b of group h.
  double operator()(int g, int a, int h, int b) {
    Table& table = tables_[g][h];
    if (!table.filled) {
      for (int x = 0; x < kNeighbours; ++x) {
        for (int y = 0; y < kNeighbours; ++y) {
          const std::int32_t from = coarse_[static_cast<std::size_t>(g)] - 2 + x;
          const std::int32_t to = coarse_[static_cast<std::size_t>(h)] - 2 + y;
          table.d[x][y] = valid(from) && valid(to)
                              ? core::GeodesicDistanceOrZero(positions_[static_cast<std::size_t>(from)],
                                                             positions_[static_cast<std::size_t>(to)])
                              : 0.0;
        }
      }
      table.filled = true;
    }
    return table.d[a][b];
  }

 private:
  struct Table {
    bool filled = false;
    double d[kNeighbours][kNeighbours];
  };
  bool valid(std::int32_t index) const {
    return index >= 0 && index < static_cast<std::int32_t>(positions_.size());
  }

  std::span<const core::GeoPosition> positions_;
  std::span<const std::int32_t> coarse_;
  Table tables_[5][5];
};

// Runs visit(offsets) for every valid combination of neighbours, in the
// order of nested loops with the first index outermost; offsets[g] is the
// neighbour (0..4, i.e. p - 2 .. p + 2) of group g. Each index lies above
// the previous one, or at least on it where bit g of mayEqualPrevious is
// set.
void ForEachCombination(std::span<const std::int32_t> coarse, std::int32_t count,
                        const std::function<void(const int* offsets)>& visit, unsigned mayEqualPrevious = 0) {
  const int k = static_cast<int>(coarse.size());
  int offsets[5] = {0, 0, 0, 0, 0};
  std::int32_t chosen[5] = {0, 0, 0, 0, 0};
  // Depth-first over the groups, so that invalid prefixes end early.
  std::function<void(int)> walk = [&](int g) {
    if (g == k) {
      visit(offsets);
      return;
    }
    for (int x = 0; x < kNeighbours; ++x) {
      const std::int32_t candidate = coarse[static_cast<std::size_t>(g)] - 2 + x;
      const std::int32_t lowest = g == 0 ? 0 : chosen[g - 1] + ((mayEqualPrevious >> g) & 1u ? 0 : 1);
      if (candidate < lowest || candidate > count - k + g) continue;
      offsets[g] = x;
      chosen[g] = candidate;
      walk(g + 1);
    }
  };
  walk(0);
}

template <std::size_t K>
std::array<std::int32_t, K> Chosen(const std::array<std::int32_t, K>& coarse, const int* offsets) {
  std::array<std::int32_t, K> result{};
  for (std::size_t g = 0; g < K; ++g) result[g] = coarse[g] - 2 + offsets[g];
  return result;
}

}  // namespace

std::array<std::int32_t, 5> RefineFreeDistance(std::span<const core::GeoPosition> positions,
                                               const std::array<std::int32_t, 5>& coarse, int k) {
  const std::span<const std::int32_t> groups(coarse.data(), static_cast<std::size_t>(k));
  NeighbourDistances d(positions, groups);
  double best = 0.0;
  std::array<std::int32_t, 5> result = coarse;
  ForEachCombination(groups, static_cast<std::int32_t>(positions.size()), [&](const int* o) {
    double sum = 0.0;
    for (int g = 0; g + 1 < k; ++g) sum += d(g, o[g], g + 1, o[g + 1]);
    if (sum >= best) {
      best = sum;
      for (int g = 0; g < k; ++g) result[static_cast<std::size_t>(g)] = coarse[static_cast<std::size_t>(g)] - 2 + o[g];
    }
  });
  return result;
}

std::array<std::int32_t, 3> RefineOutAndReturn(std::span<const core::GeoPosition> positions,
                                               const std::array<std::int32_t, 3>& coarse, double gap) {
  NeighbourDistances d(positions, coarse);
  double best = 0.0;
  std::array<std::int32_t, 3> result = coarse;
  ForEachCombination(coarse, static_cast<std::int32_t>(positions.size()), [&](const int* o) {
    const double closing = d(0, o[0], 2, o[2]);
    if (!(closing <= gap)) return;
    const double score = 2.0 * d(0, o[0], 1, o[1]) - closing;
    if (score >= best) {
      best = score;
      result = Chosen(coarse, o);
    }
  });
  return best > 0.0 ? result : coarse;
}

namespace {

// The triangle refinement under a closing rule closes(perimeter, start-finish).
template <typename Closes>
std::array<std::int32_t, 5> RefineTriangleUnder(std::span<const core::GeoPosition> positions,
                                                const std::array<std::int32_t, 5>& coarse, bool fai,
                                                unsigned mayEqualPrevious, Closes closes) {
  NeighbourDistances d(positions, coarse);
  double best = 0.0;
  std::array<std::int32_t, 5> result = coarse;
  ForEachCombination(coarse, static_cast<std::int32_t>(positions.size()), [&](const int* o) {
    const double closing = d(0, o[0], 4, o[4]);
    const double a = d(1, o[1], 2, o[2]);
    const double b = d(2, o[2], 3, o[3]);
    const double c = d(1, o[1], 3, o[3]);
    const double perimeter = a + b + c;
    if (!closes(perimeter, closing)) return;
    if (fai) {
      const double least = 0.28 * perimeter;
      if (!(least <= a && least <= b && least <= c)) return;
    }
    const double score = perimeter - closing;
    if (score >= best) {
      best = score;
      result = Chosen(coarse, o);
    }
  }, mayEqualPrevious);
  return best > 0.0 ? result : coarse;
}

}  // namespace

std::array<std::int32_t, 5> RefineTriangle(std::span<const core::GeoPosition> positions,
                                           const std::array<std::int32_t, 5>& coarse, double gap, bool fai) {
  return RefineTriangleUnder(positions, coarse, fai, 0, [gap](double, double closing) { return closing < gap; });
}

std::array<std::int32_t, 3> RefineOlcOutAndReturn(std::span<const core::GeoPosition> positions,
                                                  const std::array<std::int32_t, 3>& coarse) {
  NeighbourDistances d(positions, coarse);
  double best = 0.0;
  std::array<std::int32_t, 3> result = coarse;
  ForEachCombination(coarse, static_cast<std::int32_t>(positions.size()), [&](const int* o) {
    // A closing distance that cannot be computed counts as 0 m.
    if (!(d(0, o[0], 2, o[2]) <= kOlcReturnRadius)) return;
    const double score = d(0, o[0], 1, o[1]) + d(1, o[1], 2, o[2]);
    if (score >= best) {
      best = score;
      result = Chosen(coarse, o);
    }
  });
  return best > 0.0 ? result : coarse;
}

std::array<std::int32_t, 5> RefineOlcTriangle(std::span<const core::GeoPosition> positions,
                                              const std::array<std::int32_t, 5>& coarse, bool fai) {
  // The first corner may be the start, the finish the third corner.
  constexpr unsigned kStartOnCorner = 1u << 1;
  constexpr unsigned kFinishOnCorner = 1u << 4;
  return RefineTriangleUnder(positions, coarse, fai, kStartOnCorner | kFinishOnCorner,
                             [](double perimeter, double closing) { return 0.2 * perimeter >= closing; });
}

namespace {

double Distance(std::span<const core::GeoPosition> positions, std::int32_t from, std::int32_t to) {
  return core::GeodesicDistanceOrZero(positions[static_cast<std::size_t>(from)],
                                      positions[static_cast<std::size_t>(to)]);
}

}  // namespace

FreeDistance MakeFreeDistance(std::span<const core::GeoPosition> positions,
                              const std::array<std::int32_t, 5>& indexes, int k) {
  FreeDistance result;
  for (int g = 0; g < k; ++g) result.indexes[static_cast<std::size_t>(g)] = indexes[static_cast<std::size_t>(g)];
  for (int g = 0; g + 1 < k; ++g) {
    const double leg = Distance(positions, indexes[static_cast<std::size_t>(g)], indexes[static_cast<std::size_t>(g + 1)]);
    result.legs[static_cast<std::size_t>(g)] = leg;
    result.sum += leg;
  }
  return result;
}

OutAndReturn MakeOutAndReturn(std::span<const core::GeoPosition> positions,
                              const std::array<std::int32_t, 3>& indexes) {
  OutAndReturn result;
  result.indexes = indexes;
  result.outLeg = Distance(positions, indexes[0], indexes[1]);
  result.gap = Distance(positions, indexes[0], indexes[2]);
  result.result = 2.0 * result.outLeg - result.gap;
  return result;
}

Triangle MakeTriangle(std::span<const core::GeoPosition> positions, const std::array<std::int32_t, 5>& indexes) {
  Triangle result;
  result.indexes = indexes;
  result.sides = {Distance(positions, indexes[1], indexes[2]), Distance(positions, indexes[2], indexes[3]),
                  Distance(positions, indexes[3], indexes[1])};
  result.gap = Distance(positions, indexes[0], indexes[4]);
  result.result = result.sides[0] + result.sides[1] + result.sides[2] - result.gap;
  return result;
}

}  // namespace logvane::analysis
