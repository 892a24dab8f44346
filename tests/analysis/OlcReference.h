#pragma once
// The OLC scoring written loop by loop as the design describes it, on the
// plain matrix of the optimiser's reference, without bounds, kernels or
// threads: the yardstick the scoring's results must equal.

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "analysis/OlcScoring.h"
#include "tests/analysis/ReferenceOptimiser.h"

namespace logvane::analysis::reference {

inline Triangle OlcTriangleOf(std::span<const core::TrackPoint> points, const std::array<int, 5>& c) {
  Triangle t;
  for (int x = 0; x < 5; ++x) t.indexes[static_cast<std::size_t>(x)] = c[static_cast<std::size_t>(x)];
  t.sides = {Geo(points, c[1], c[2]), Geo(points, c[2], c[3]), Geo(points, c[3], c[1])};
  t.gap = Geo(points, c[0], c[4]);
  t.result = t.sides[0] + t.sides[1] + t.sides[2] - t.gap;
  return t;
}

// D from coarse - 2 to + 2 (at least 0, at most count - 5), A at least D
// (at most count - 4), B above A (count - 3), C above B (count - 2), E at
// least C (count - 1), each within two of its coarse index.
inline std::array<int, 5> RefineOlcTriangle(std::span<const core::TrackPoint> points, const std::array<int, 5>& coarse,
                                            bool fai) {
  const int count = static_cast<int>(points.size());
  double best = 0.0;
  std::array<int, 5> chosen = coarse;
  for (int D = coarse[0] - 2; D <= coarse[0] + 2; ++D) {
    if (D < 0 || D > count - 5) continue;
    for (int A = coarse[1] - 2; A <= coarse[1] + 2; ++A) {
      if (A < D || A > count - 4) continue;
      for (int B = coarse[2] - 2; B <= coarse[2] + 2; ++B) {
        if (B <= A || B > count - 3) continue;
        for (int C = coarse[3] - 2; C <= coarse[3] + 2; ++C) {
          if (C <= B || C > count - 2) continue;
          for (int E = coarse[4] - 2; E <= coarse[4] + 2; ++E) {
            if (E < C || E > count - 1) continue;
            const double ab = Geo(points, A, B), bc = Geo(points, B, C), ca = Geo(points, C, A);
            const double p = ab + bc + ca;
            const double de = Geo(points, D, E);
            if (!(0.2 * p >= de)) continue;
            if (fai && !(0.28 * p <= ab && 0.28 * p <= bc && 0.28 * p <= ca)) continue;
            if (p - de >= best) {
              best = p - de;
              chosen = {D, A, B, C, E};
            }
          }
        }
      }
    }
  }
  return best > 0.0 ? chosen : coarse;
}

inline OlcResults Olc(std::span<const core::TrackPoint> points) {
  OlcResults r;
  const DistanceResults free = Optimise(points, 0);
  r.maxDistance = free.free2;
  r.freeDistance = free.free5;
  r.freeDistancePoints = r.freeDistance.sum * 0.0015;

  Matrix m = BuildMatrix(points);
  const int n = m.n;
  const int count = static_cast<int>(points.size());
  auto pos = [&](int s) { return m.index[static_cast<std::size_t>(s)]; };

  {  // out-and-return
    long best = 0;
    int S = 0, T = 0, F = 0;
    for (int i = 0; i <= n - 3; ++i) {
      for (int k = i + 2; k <= n - 1; ++k) {
        if (!(m.d(i, k) < 400)) continue;
        for (int j = i + 1; j < k; ++j) {
          const long v = long{m.d(i, j)} + m.d(j, k);
          if (v >= best) {
            best = v;
            S = i;
            T = j;
            F = k;
          }
        }
      }
    }
    if (best >= 1) {
      const std::vector<int> coarse = {pos(S), pos(T), pos(F)};
      double bestScore = 0.0;
      std::vector<int> chosen;
      Combinations(coarse, count, [&](const std::vector<int>& c) {
        if (!(Geo(points, c[0], c[2]) <= 400.0)) return;
        const double v = Geo(points, c[0], c[1]) + Geo(points, c[1], c[2]);
        if (v >= bestScore) {
          bestScore = v;
          chosen = c;
        }
      });
      if (!(bestScore > 0.0)) chosen = coarse;
      r.hasOutAndReturn = true;
      r.outAndReturn = {{chosen[0], chosen[1], chosen[2]},
                        Geo(points, chosen[0], chosen[1]),
                        Geo(points, chosen[1], chosen[2]),
                        Geo(points, chosen[0], chosen[2])};
    }
  }

  ClosingTables(m);
  long flatBest = 0, faiBest = 0;
  std::array<int, 5> flat{}, fai{};
  for (int i = 0; i <= n - 3; ++i) {
    for (int k = i + 2; k <= n - 1; ++k) {
      const long mc = m.mc(i, k);
      const int pair = m.cp(i, k);
      for (int j = i + 1; j < k; ++j) {
        const long P = long{m.d(i, j)} + m.d(j, k) + m.d(i, k);
        if (!(P > 5 * mc)) continue;
        const long score = P - mc;
        if (score >= flatBest) {
          flatBest = score;
          flat = {pair / 65536, i, j, k, pair % 65536};
        }
        const long least = (P * 7) / 25;
        if (least <= m.d(i, j) && least <= m.d(j, k) && least <= m.d(i, k) && score >= faiBest) {
          faiBest = score;
          fai = {pair / 65536, i, j, k, pair % 65536};
        }
      }
    }
  }
  auto toPositions = [&](const std::array<int, 5>& s) {
    return std::array<int, 5>{pos(s[0]), pos(s[1]), pos(s[2]), pos(s[3]), pos(s[4])};
  };
  if (flatBest > 0) r.freeTriangle = OlcTriangleOf(points, RefineOlcTriangle(points, toPositions(flat), false));
  if (faiBest > 0) r.faiTriangle = OlcTriangleOf(points, RefineOlcTriangle(points, toPositions(fai), true));
  r.freeTrianglePoints = r.freeTriangle.result * 0.00175;
  r.faiTrianglePoints = r.faiTriangle.result * 0.002;

  const double fd = r.freeDistancePoints, ft = r.freeTrianglePoints, fa = r.faiTrianglePoints;
  if (fd > ft && fd > fa) {
    r.claim = OlcClaimKind::FreeDistance;
    r.claimIndexes = r.freeDistance.indexes;
  } else if (ft >= fd && ft > fa) {
    r.claim = OlcClaimKind::FreeTriangle;
    r.claimIndexes = r.freeTriangle.indexes;
  } else {
    r.claim = OlcClaimKind::FaiTriangle;
    r.claimIndexes = r.faiTriangle.indexes;
  }
  return r;
}

}  // namespace logvane::analysis::reference
