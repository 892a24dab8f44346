#pragma once
// The exact distances by exhaustion: every pair of fixes measured with
// GeodesicDistance, then every combination of indexes looked at (the
// free distances by nested loops for short tracks, by the longest path of
// k fixes through the full table of distances otherwise, which is the same
// maximum over every combination). Only for small tracks.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/Geodesy.h"

namespace logvane::analysis::reference {

struct ExactRule {
  double gap = 800.0;  // 0: no gap rule
  double closingFraction = 0.0;
  double fai = 0.28;
};

struct ExactOptimum {
  std::array<double, 4> free{};  // two to five fixes
  double outAndReturn = 0.0;  // 0 when nothing qualifies
  bool outAndReturnFound = false;
  double flat = 0.0;
  bool flatFound = false;
  double fai = 0.0;
  bool faiFound = false;
};

class DistanceTable {
 public:
  explicit DistanceTable(std::span<const core::GeoPosition> p) : n_(static_cast<int>(p.size())) {
    d_.assign(static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_), 0.0);
    for (int i = 0; i < n_; ++i) {
      for (int j = i + 1; j < n_; ++j) {
        const double v = core::GeodesicDistanceOrZero(p[static_cast<std::size_t>(i)], p[static_cast<std::size_t>(j)]);
        d_[at(i, j)] = v;
        d_[at(j, i)] = v;
      }
    }
  }
  int size() const { return n_; }
  double operator()(int i, int j) const { return d_[at(i, j)]; }

 private:
  std::size_t at(int i, int j) const { return static_cast<std::size_t>(i) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(j); }
  int n_;
  std::vector<double> d_;
};

// The greatest sum over k fixes in time order by nested loops.
inline double FreeByLoops(const DistanceTable& d, int k) {
  const int n = d.size();
  double best = 0.0;
  int idx[5];
  auto walk = [&](auto&& self, int g, double sum) -> void {
    if (g == k) {
      best = std::max(best, sum);
      return;
    }
    for (int i = g == 0 ? 0 : idx[g - 1] + 1; i <= n - k + g; ++i) {
      idx[g] = i;
      self(self, g + 1, g == 0 ? 0.0 : sum + d(idx[g - 1], i));
    }
  };
  walk(walk, 0, 0.0);
  return best;
}

// The same as the longest path of k fixes through the table.
inline double FreeByPaths(const DistanceTable& d, int k) {
  const int n = d.size();
  std::vector<double> before(static_cast<std::size_t>(n), 0.0), here(static_cast<std::size_t>(n));
  for (int m = 2; m <= k; ++m) {
    for (int j = 0; j < n; ++j) {
      double best = -1e300;
      for (int i = m - 2; i < j; ++i) best = std::max(best, before[static_cast<std::size_t>(i)] + d(i, j));
      here[static_cast<std::size_t>(j)] = j >= m - 1 ? best : -1e300;
    }
    std::swap(before, here);
  }
  return *std::max_element(before.begin(), before.end());
}

inline ExactOptimum Exhaust(std::span<const core::GeoPosition> positions, const ExactRule& rule, bool loops) {
  const DistanceTable d(positions);
  const int n = d.size();
  ExactOptimum r;
  for (int k = 2; k <= 5; ++k) r.free[static_cast<std::size_t>(k - 2)] = loops ? FreeByLoops(d, k) : FreeByPaths(d, k);
  if (rule.gap > 0.0) {
    for (int s = 0; s < n; ++s) {
      for (int f = s + 2; f < n; ++f) {
        if (!(d(s, f) <= rule.gap)) continue;
        for (int t = s + 1; t < f; ++t) {
          const double v = 2.0 * d(s, t) - d(s, f);
          if (!r.outAndReturnFound || v > r.outAndReturn) r.outAndReturn = v;
          r.outAndReturnFound = true;
        }
      }
    }
  }
  // closing[a][c]: the least distance of a start up to a and a finish from c on.
  std::vector<double> closing(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 1e300);
  auto cl = [&](int a, int c) -> double& { return closing[static_cast<std::size_t>(a) * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)]; };
  for (int a = 0; a < n; ++a) {
    for (int c = n - 1; c > a; --c) {
      double v = d(a, c);
      if (a > 0) v = std::min(v, cl(a - 1, c));
      if (c + 1 < n) v = std::min(v, cl(a, c + 1));
      cl(a, c) = v;
    }
  }
  if (rule.gap > 0.0 || rule.closingFraction > 0.0) {
    for (int a = 0; a < n; ++a) {
      for (int c = a + 2; c < n; ++c) {
        const double sf = cl(a, c);
        if (rule.gap > 0.0 && !(sf < rule.gap)) continue;
        for (int b = a + 1; b < c; ++b) {
          const double ab = d(a, b), bc = d(b, c), ca = d(a, c);
          const double p = ab + bc + ca;
          if (rule.closingFraction > 0.0 && !(sf <= rule.closingFraction * p)) continue;
          const double v = p - sf;
          if (!r.flatFound || v > r.flat) r.flat = v;
          r.flatFound = true;
          const double least = rule.fai * p;
          if (least <= ab && least <= bc && least <= ca && (!r.faiFound || v > r.fai)) {
            r.fai = v;
            r.faiFound = true;
          }
        }
      }
    }
  }
  return r;
}

}  // namespace logvane::analysis::reference
