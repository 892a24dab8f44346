#pragma once
// The distance optimiser written loop by loop as the design describes it,
// without any of the production code's layout, bounds or threads: the
// yardstick the optimiser's results must equal position for position.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "analysis/DistanceResults.h"
#include "core/Geodesy.h"
#include "core/TrackLog.h"

namespace logvane::analysis::reference {

struct Matrix {
  int n = 0;
  std::vector<std::int32_t> index;  // sample -> position
  std::vector<long> rowStart;
  std::vector<std::int32_t> dist, minClosing, closingPair;
  std::vector<std::int32_t> rowMax, rowArg, colMax, colArg;
  std::int32_t d(int i, int j) const { return dist[static_cast<std::size_t>(rowStart[static_cast<std::size_t>(i)] + j)]; }
  std::int32_t& mc(int s, int k) { return minClosing[static_cast<std::size_t>(rowStart[static_cast<std::size_t>(s)] + k)]; }
  std::int32_t& cp(int s, int k) { return closingPair[static_cast<std::size_t>(rowStart[static_cast<std::size_t>(s)] + k)]; }
};

inline Matrix BuildMatrix(std::span<const core::TrackPoint> points) {
  const int count = static_cast<int>(points.size());
  double lo = 1e300, hi = -1e300;
  for (const auto& p : points) {
    lo = std::min(lo, core::SemicircleToRadians(p.longitude));
    hi = std::max(hi, core::SemicircleToRadians(p.longitude));
  }
  const double meridian = (lo + hi) / 2.0;
  Matrix m;
  if (count <= 2000) {
    for (int i = 0; i < count; ++i) m.index.push_back(i);
  } else {
    long acc = count;
    for (int i = 0; i < count; ++i) {
      acc += 1999;
      if (acc >= count) {
        acc -= count;
        m.index.push_back(i);
      }
    }
  }
  m.n = static_cast<int>(m.index.size());
  const int n = m.n;
  std::vector<core::PlanePoint> xy;
  for (int s : m.index) {
    const auto& p = points[static_cast<std::size_t>(s)];
    xy.push_back(core::TransverseMercator(core::SemicirclesToRadians({p.latitude, p.longitude}), meridian));
  }
  m.rowStart.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i) m.rowStart[static_cast<std::size_t>(i) + 1] = m.rowStart[static_cast<std::size_t>(i)] + n - i - 1;
  const std::size_t cells = static_cast<std::size_t>(n) * (n + 1) / 2;
  m.dist.assign(cells, 0);
  m.minClosing.assign(cells, 0);
  m.closingPair.assign(cells, 0);
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const double dx = xy[static_cast<std::size_t>(j)].x - xy[static_cast<std::size_t>(i)].x;
      const double dy = xy[static_cast<std::size_t>(j)].y - xy[static_cast<std::size_t>(i)].y;
      double v = std::sqrt(dx * dx + dy * dy) + 0.5;
      if (!(v < 67108864.0)) v = 67108864.0;
      m.dist[static_cast<std::size_t>(m.rowStart[static_cast<std::size_t>(i)] + j)] = static_cast<std::int32_t>(v);
    }
  }
  m.rowMax.assign(static_cast<std::size_t>(n), 0);
  m.colMax.assign(static_cast<std::size_t>(n), 0);
  m.rowArg.resize(static_cast<std::size_t>(n));
  m.colArg.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    m.rowArg[static_cast<std::size_t>(i)] = i == n - 1 ? n - 1 : i + 1;
    m.colArg[static_cast<std::size_t>(i)] = i == 0 ? 0 : i - 1;
  }
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      const std::int32_t v = m.d(i, j);
      if (v > m.rowMax[static_cast<std::size_t>(i)]) {
        m.rowMax[static_cast<std::size_t>(i)] = v;
        m.rowArg[static_cast<std::size_t>(i)] = j;
      }
      if (v > m.colMax[static_cast<std::size_t>(j)]) {
        m.colMax[static_cast<std::size_t>(j)] = v;
        m.colArg[static_cast<std::size_t>(j)] = i;
      }
    }
  }
  return m;
}

inline double Geo(std::span<const core::TrackPoint> p, int a, int b) {
  const auto& x = p[static_cast<std::size_t>(a)];
  const auto& y = p[static_cast<std::size_t>(b)];
  return core::GeodesicDistanceOrZero(core::SemicirclesToRadians({x.latitude, x.longitude}),
                                      core::SemicirclesToRadians({y.latitude, y.longitude}));
}

// Every combination of neighbours p - 2 .. p + 2 in nested loops, first
// index outermost, with the order and room rules.
template <typename Visit>
void Combinations(const std::vector<int>& coarse, int count, Visit visit) {
  const int k = static_cast<int>(coarse.size());
  std::vector<int> c(static_cast<std::size_t>(k));
  std::vector<int> o(static_cast<std::size_t>(k), 0);
  for (;;) {
    bool ok = true;
    for (int g = 0; g < k && ok; ++g) {
      c[static_cast<std::size_t>(g)] = coarse[static_cast<std::size_t>(g)] - 2 + o[static_cast<std::size_t>(g)];
      const int lowest = g == 0 ? 0 : c[static_cast<std::size_t>(g) - 1] + 1;
      if (c[static_cast<std::size_t>(g)] < lowest || c[static_cast<std::size_t>(g)] > count - k + g) ok = false;
    }
    if (ok) visit(c);
    int g = k - 1;
    while (g >= 0 && ++o[static_cast<std::size_t>(g)] == 5) o[static_cast<std::size_t>(g--)] = 0;
    if (g < 0) return;
  }
}

// minClosing and closingPair from the distances, row by row.
inline void ClosingTables(Matrix& m) {
  const int n = m.n;
  std::int32_t run = std::numeric_limits<std::int32_t>::max();
  std::int32_t pair = 0;
  for (int k = n - 1; k >= 1; --k) {
    if (m.d(0, k) < run) {
      run = m.d(0, k);
      pair = k;
    }
    m.mc(0, k) = run;
    m.cp(0, k) = pair;
  }
  for (int s = 1; s <= n - 2; ++s) {
    run = std::numeric_limits<std::int32_t>::max();
    pair = 0;
    for (int k = n - 1; k >= s + 1; --k) {
      if (m.d(s, k) < run) {
        run = m.d(s, k);
        pair = s * 65536 + k;
      }
      if (m.mc(s - 1, k) < run) {
        run = m.mc(s - 1, k);
        pair = m.cp(s - 1, k);
      }
      m.mc(s, k) = run;
      m.cp(s, k) = pair;
    }
  }
}

inline DistanceResults Optimise(std::span<const core::TrackPoint> points, std::uint32_t gap,
                                bool halt = false) {
  Matrix m = BuildMatrix(points);
  const int n = m.n;
  const int count = static_cast<int>(points.size());
  auto pos = [&](int s) { return m.index[static_cast<std::size_t>(s)]; };
  DistanceResults r;

  auto freeResult = [&](std::vector<int> coarse) {
    const int k = static_cast<int>(coarse.size());
    double best = 0.0;
    std::vector<int> chosen = coarse;
    Combinations(coarse, count, [&](const std::vector<int>& c) {
      double sum = 0.0;
      for (int g = 0; g + 1 < k; ++g) sum += Geo(points, c[static_cast<std::size_t>(g)], c[static_cast<std::size_t>(g) + 1]);
      if (sum >= best) {
        best = sum;
        chosen = c;
      }
    });
    FreeDistance f;
    for (int g = 0; g < k; ++g) f.indexes[static_cast<std::size_t>(g)] = chosen[static_cast<std::size_t>(g)];
    for (int g = 0; g + 1 < k; ++g) {
      f.legs[static_cast<std::size_t>(g)] = Geo(points, chosen[static_cast<std::size_t>(g)], chosen[static_cast<std::size_t>(g) + 1]);
      f.sum += f.legs[static_cast<std::size_t>(g)];
    }
    return f;
  };

  {  // two points
    std::int32_t best = 0;
    int a = 0;
    for (int i = 0; i <= n - 2; ++i) {
      if (m.rowMax[static_cast<std::size_t>(i)] >= best) {
        best = m.rowMax[static_cast<std::size_t>(i)];
        a = i;
      }
    }
    r.free2 = freeResult({pos(a), pos(m.rowArg[static_cast<std::size_t>(a)])});
  }
  {  // three points
    std::int32_t best = -1;
    int b = 0;
    for (int i = 1; i <= n - 2; ++i) {
      const std::int32_t v = m.rowMax[static_cast<std::size_t>(i)] + m.colMax[static_cast<std::size_t>(i)];
      if (v >= best) {
        best = v;
        b = i;
      }
    }
    r.free3 = freeResult({pos(m.colArg[static_cast<std::size_t>(b)]), pos(b), pos(m.rowArg[static_cast<std::size_t>(b)])});
  }
  {  // four points
    std::int32_t best = -1;
    int bb = 0, bc = 0;
    for (int b = 1; b <= n - 3; ++b) {
      for (int c = b + 1; c <= n - 2; ++c) {
        const std::int32_t v = m.colMax[static_cast<std::size_t>(b)] + m.d(b, c) + m.rowMax[static_cast<std::size_t>(c)];
        if (v >= best) {
          best = v;
          bb = b;
          bc = c;
        }
      }
    }
    r.free4 = freeResult({pos(m.colArg[static_cast<std::size_t>(bb)]), pos(bb), pos(bc), pos(m.rowArg[static_cast<std::size_t>(bc)])});
  }
  {  // five points
    std::int32_t best = -1;
    int B = 0, C = 0, D = 0;
    for (int c = 2; c <= n - 3; ++c) {
      std::int32_t bv = -1, dv = -1;
      int bi = 0, di = 0;
      for (int b = 1; b <= c - 1; ++b) {
        const std::int32_t v = m.colMax[static_cast<std::size_t>(b)] + m.d(b, c);
        if (v >= bv) {
          bv = v;
          bi = b;
        }
      }
      for (int d = c + 1; d <= n - 2; ++d) {
        const std::int32_t v = m.d(c, d) + m.rowMax[static_cast<std::size_t>(d)];
        if (v >= dv) {
          dv = v;
          di = d;
        }
      }
      if (bv + dv >= best) {
        best = bv + dv;
        B = bi;
        C = c;
        D = di;
      }
    }
    r.free5 = freeResult({pos(m.colArg[static_cast<std::size_t>(B)]), pos(B), pos(C), pos(D), pos(m.rowArg[static_cast<std::size_t>(D)])});
  }
  if (gap == 0) return r;
  const double g = gap;

  {  // out-and-return
    long best = -999999999;
    int S = 0, T = 0, F = 0;
    for (int i = 0; i <= n - 3; ++i) {
      for (int k = i + 2; k <= n - 1; ++k) {
        if (!(static_cast<double>(m.d(i, k)) < g)) continue;
        for (int j = i + 1; j < k; ++j) {
          const long v = 2L * m.d(i, j) - m.d(i, k);
          if (v >= best) {
            best = v;
            S = i;
            T = j;
            F = k;
          }
        }
      }
    }
    if (best >= 0) {
      std::vector<int> coarse = {pos(S), pos(T), pos(F)};
      double bestScore = 0.0;
      std::vector<int> chosen;
      Combinations(coarse, count, [&](const std::vector<int>& c) {
        const double sf = Geo(points, c[0], c[2]);
        if (!(sf <= g)) return;
        const double v = 2.0 * Geo(points, c[0], c[1]) - sf;
        if (v >= bestScore) {
          bestScore = v;
          chosen = c;
        }
      });
      if (!(bestScore > 0.0)) chosen = coarse;
      r.outAndReturn.indexes = {chosen[0], chosen[1], chosen[2]};
      r.outAndReturn.outLeg = Geo(points, chosen[0], chosen[1]);
      r.outAndReturn.gap = Geo(points, chosen[0], chosen[2]);
      r.outAndReturn.result = 2.0 * r.outAndReturn.outLeg - r.outAndReturn.gap;
    }
  }

  ClosingTables(m);
  long flatBest = -1, faiBest = -1;
  std::array<int, 5> flat{}, fai{};
  for (int i = 0; i <= n - 3; ++i) {
    if (halt) return r;
    for (int k = i + 2; k <= n - 1; ++k) {
      const std::int32_t mc = m.mc(i, k);
      if (!(static_cast<double>(mc) < g)) continue;
      const int pair = m.cp(i, k);
      for (int j = i + 1; j < k; ++j) {
        const long P = long{m.d(i, j)} + m.d(j, k) + m.d(i, k);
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
  auto triangle = [&](const std::array<int, 5>& s, bool isFai) {
    std::vector<int> coarse;
    for (int x : s) coarse.push_back(pos(x));
    double best = 0.0;
    std::vector<int> chosen;
    Combinations(coarse, count, [&](const std::vector<int>& c) {
      const double sf = Geo(points, c[0], c[4]);
      if (!(sf < g)) return;
      const double a = Geo(points, c[1], c[2]), b = Geo(points, c[2], c[3]), d = Geo(points, c[1], c[3]);
      if (isFai && !(0.28 * (a + b + d) <= a && 0.28 * (a + b + d) <= b && 0.28 * (a + b + d) <= d)) return;
      const double v = a + b + d - sf;
      if (v >= best) {
        best = v;
        chosen = c;
      }
    });
    if (!(best > 0.0)) chosen = coarse;
    Triangle t;
    for (int x = 0; x < 5; ++x) t.indexes[static_cast<std::size_t>(x)] = chosen[static_cast<std::size_t>(x)];
    t.sides = {Geo(points, chosen[1], chosen[2]), Geo(points, chosen[2], chosen[3]), Geo(points, chosen[3], chosen[1])};
    t.gap = Geo(points, chosen[0], chosen[4]);
    t.result = t.sides[0] + t.sides[1] + t.sides[2] - t.gap;
    return t;
  };
  if (flatBest >= 0) r.flatTriangle = triangle(flat, false);
  if (faiBest >= 0) r.faiTriangle = triangle(fai, true);
  return r;
}

}  // namespace logvane::analysis::reference
