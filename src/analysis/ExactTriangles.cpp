// The exact flat and FAI triangles: start s, corners a < b < c, finish f
// with s <= a and c <= f, scored ab + bc + ca - sf, the closing sf below
// the gap (and/or at most a share of the perimeter); for the FAI triangle
// each side at least a share of the perimeter.
//
// Branch and bound over time-contiguous blocks of fixes:
// 1. Per block its bounding box in earth-centred coordinates; per block
//    pair the upper and lower bounds of the ellipsoid distance between any
//    of their fixes (from the boxes' farthest and nearest points), and the
//    least chord between a fix of one and a later fix of the other.
// 2. closing(A, C): the least chord of a start in block A or before and a
//    finish in block C or after, a lower bound of the closing of every
//    triangle with its first corner in A and its third in C.
// 3. Per pair of corner blocks (A, C), the best bound over the middle
//    blocks B; the pairs are taken in the order of their bounds, and a pair
//    whose bound is below the best triangle measured so far ends the search.
// 4. Within a pair: the least closing chord of every pair of corners (a, c)
//    (from the blocks before A and after C and the corners' own blocks),
//    then per middle block every triple whose bound can still win, measured
//    on the ellipsoid.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>
#include <vector>

#include "analysis/ExactSearch.h"
#include "analysis/Refinement.h"
#include "analysis/Workers.h"

namespace logvane::analysis {

namespace {

constexpr double kNoChord = 1e300;

std::int32_t BlockSize(std::int32_t n) { return std::max<std::int32_t>(32, (n + 999) / 1000); }

struct Box {
  double lo[3];
  double hi[3];
};

double FarthestChord(const Box& p, const Box& q) {
  double sum = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    const double d = std::max(p.hi[axis] - q.lo[axis], q.hi[axis] - p.lo[axis]);
    sum += d * d;
  }
  return std::sqrt(sum);
}

double NearestChord(const Box& p, const Box& q) {
  double sum = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    const double d = std::max({0.0, p.lo[axis] - q.hi[axis], q.lo[axis] - p.hi[axis]});
    sum += d * d;
  }
  return std::sqrt(sum);
}

double NearestChord(const Box& p, const double point[3]) {
  double sum = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    const double d = std::max({0.0, p.lo[axis] - point[axis], point[axis] - p.hi[axis]});
    sum += d * d;
  }
  return std::sqrt(sum);
}

// A least chord and its pair of fixes (start, finish).
struct Closing {
  double chord = kNoChord;
  std::int32_t start = -1;
  std::int32_t finish = -1;
  void offer(double c, std::int32_t s, std::int32_t f) {
    if (c < chord) {
      chord = c;
      start = s;
      finish = f;
    }
  }
  void offer(const Closing& other) {
    if (other.chord < chord) *this = other;
  }
};

struct Candidate {
  double score = kNoBound;
  std::array<std::int32_t, 5> fixes{};
};

class BestTriangle {
 public:
  double score() const { return score_.load(std::memory_order_relaxed); }
  void offer(double value, const std::array<std::int32_t, 5>& fixes) {
    std::lock_guard lock(mutex_);
    if (value > best_.score || (value == best_.score && fixes > best_.fixes)) {
      best_ = {value, fixes};
      score_.store(value, std::memory_order_relaxed);
    }
  }
  Candidate result() const {
    std::lock_guard lock(mutex_);
    return best_;
  }

 private:
  mutable std::mutex mutex_;
  std::atomic<double> score_{kNoBound};
  Candidate best_;
};

class TriangleSearch {
 public:
  TriangleSearch(ExactContext& context, const ExactRules& rules)
      : context_(context),
        bounds_(context.bounds),
        n_(context.size()),
        g_(BlockSize(n_)),
        nb_((n_ + g_ - 1) / g_),
        gap_(static_cast<double>(rules.gap)),
        fraction_(rules.closingFraction),
        fai_(rules.faiMinimumFraction) {
    // No closing of a longer chord can count: below the gap, or at most
    // the share of the longest possible perimeter.
    const double longest = bounds_.upper(MaximumChord(context.earth));
    double cap = 1e300;
    if (rules.gap != 0) cap = std::min(cap, (gap_ + 2.0 * ChordBounds::kMargin) * (1.0 + 1e-9));
    if (fraction_ > 0.0) cap = std::min(cap, (fraction_ * 3.0 * longest + 2.0 * ChordBounds::kMargin) * (1.0 + 1e-9));
    capChord_ = cap;
  }

  bool prepare();
  // Searches for the flat (fai false) or FAI triangle; best holds the seed.
  bool search(bool fai, BestTriangle& best, double progressDone, double progressShare);

 private:
  std::int32_t begin(std::int32_t block) const { return block * g_; }
  std::int32_t end(std::int32_t block) const { return std::min(n_, (block + 1) * g_); }
  std::size_t cell(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(x) * static_cast<std::size_t>(nb_) + static_cast<std::size_t>(y);
  }
  double point(std::int32_t i, int axis) const {
    const std::vector<double>& v = axis == 0 ? context_.earth.x : axis == 1 ? context_.earth.y : context_.earth.z;
    return v[static_cast<std::size_t>(i)];
  }

  // Whether a closing of that chord can count for a perimeter up to p.
  bool mayClose(double closingChord, double perimeter) const {
    const double least = bounds_.lower(closingChord);
    if (gap_ > 0.0 && !(least < gap_)) return false;
    if (fraction_ > 0.0 && !(least <= fraction_ * perimeter)) return false;
    return true;
  }
  bool closes(double closing, double perimeter) const {
    if (gap_ > 0.0 && !(closing < gap_)) return false;
    if (fraction_ > 0.0 && !(closing <= fraction_ * perimeter)) return false;
    return true;
  }

  // The bound of the triangles with corners in blocks A, B, C.
  double blockBound(std::int32_t a, std::int32_t b, std::int32_t c, bool fai) const;
  // The least closing chord of a start up to `last` and a finish at f.
  Closing closingBefore(std::int32_t last, std::int32_t f) const;
  // ... of a start at s and a finish from `first` on.
  Closing closingAfter(std::int32_t s, std::int32_t first) const;
  void searchPair(std::int32_t a, std::int32_t c, bool fai, BestTriangle& best);

  ExactContext& context_;
  const ChordBounds& bounds_;
  std::int32_t n_;
  std::int32_t g_;
  std::int32_t nb_;
  double gap_;
  double fraction_;
  double fai_;
  double capChord_;
  std::vector<Box> boxes_;
  std::vector<double> upperSide_, lowerSide_;  // per block pair
  std::vector<Closing> pairClosing_;  // least chord, start in X, finish in Y, X <= Y
  std::vector<Closing> closing_;  // step 2
  // Per block the blocks with a fix closer than the longest closing that
  // can count, in ascending order.
  std::vector<std::vector<std::int32_t>> near_;
};

bool TriangleSearch::prepare() {
  boxes_.resize(static_cast<std::size_t>(nb_));
  for (std::int32_t x = 0; x < nb_; ++x) {
    Box& box = boxes_[static_cast<std::size_t>(x)];
    for (int axis = 0; axis < 3; ++axis) {
      box.lo[axis] = 1e300;
      box.hi[axis] = -1e300;
    }
    for (std::int32_t i = begin(x); i < end(x); ++i) {
      for (int axis = 0; axis < 3; ++axis) {
        box.lo[axis] = std::min(box.lo[axis], point(i, axis));
        box.hi[axis] = std::max(box.hi[axis], point(i, axis));
      }
    }
  }
  const std::size_t cells = static_cast<std::size_t>(nb_) * static_cast<std::size_t>(nb_);
  upperSide_.assign(cells, 0.0);
  lowerSide_.assign(cells, 0.0);
  pairClosing_.assign(cells, Closing{});
  closing_.assign(cells, Closing{});
  const EarthArrays earth = context_.earth.arrays();
  ForEachIndexOnWorkers(context_.threads, nb_, [&](std::int32_t x) {
    if (context_.stopped()) return;
    std::vector<double> row(static_cast<std::size_t>(n_));
    const Box& bx = boxes_[static_cast<std::size_t>(x)];
    for (std::int32_t y = x; y < nb_; ++y) {
      const Box& by = boxes_[static_cast<std::size_t>(y)];
      upperSide_[cell(x, y)] = bounds_.upper(FarthestChord(bx, by));
      lowerSide_[cell(x, y)] = std::max(0.0, bounds_.lower(NearestChord(bx, by)));
      if (NearestChord(bx, by) >= capChord_) continue;
      Closing least;
      for (std::int32_t s = begin(x); s < end(x); ++s) {
        const std::int32_t first = std::max(s + 1, begin(y));
        if (first >= end(y)) continue;
        ChordsFrom(earth, s, first, end(y), row.data());
        for (std::int32_t f = first; f < end(y); ++f) least.offer(row[static_cast<std::size_t>(f)], s, f);
      }
      if (least.chord < capChord_) pairClosing_[cell(x, y)] = least;
    }
  });
  if (context_.stopped()) return false;
  near_.assign(static_cast<std::size_t>(nb_), {});
  for (std::int32_t x = 0; x < nb_; ++x) {
    for (std::int32_t y = 0; y < nb_; ++y) {
      if (NearestChord(boxes_[static_cast<std::size_t>(x)], boxes_[static_cast<std::size_t>(y)]) < capChord_) {
        near_[static_cast<std::size_t>(x)].push_back(y);
      }
    }
  }
  // closing(A, C) = min(pair(A, C), closing(A - 1, C), closing(A, C + 1)).
  for (std::int32_t a = 0; a < nb_; ++a) {
    for (std::int32_t c = nb_ - 1; c >= a; --c) {
      Closing least = pairClosing_[cell(a, c)];
      if (a > 0) least.offer(closing_[cell(a - 1, c)]);
      if (c + 1 < nb_) least.offer(closing_[cell(a, c + 1)]);
      closing_[cell(a, c)] = least;
    }
  }
  return true;
}

double TriangleSearch::blockBound(std::int32_t a, std::int32_t b, std::int32_t c, bool fai) const {
  const Closing& closing = closing_[cell(a, c)];
  if (closing.chord >= kNoChord) return kNoBound;
  const double uab = upperSide_[cell(a, b)];
  const double ubc = upperSide_[cell(b, c)];
  const double uac = upperSide_[cell(a, c)];
  double perimeter = uab + ubc + uac;
  if (fai) {
    const double lowest = lowerSide_[cell(a, b)] + lowerSide_[cell(b, c)] + lowerSide_[cell(a, c)];
    const double shortest = std::min({uab, ubc, uac});
    if (shortest < fai_ * lowest) return kNoBound;
    perimeter = std::min(perimeter, shortest / fai_);
  }
  if (!mayClose(closing.chord, perimeter)) return kNoBound;
  return perimeter - std::max(0.0, bounds_.lower(closing.chord));
}

Closing TriangleSearch::closingBefore(std::int32_t last, std::int32_t f) const {
  Closing least;
  if (last < 0) return least;
  const double p[3] = {point(f, 0), point(f, 1), point(f, 2)};
  const std::int32_t lastBlock = last / g_;
  for (const std::int32_t x : near_[static_cast<std::size_t>(f / g_)]) {
    if (x > lastBlock) break;
    if (NearestChord(boxes_[static_cast<std::size_t>(x)], p) >= std::min(least.chord, capChord_)) continue;
    const std::int32_t stop = std::min(end(x), last + 1);
    for (std::int32_t s = begin(x); s < stop; ++s) least.offer(context_.chord(s, f), s, f);
  }
  if (least.chord >= capChord_) return Closing{};
  return least;
}

Closing TriangleSearch::closingAfter(std::int32_t s, std::int32_t first) const {
  Closing least;
  if (first >= n_) return least;
  const double p[3] = {point(s, 0), point(s, 1), point(s, 2)};
  const std::vector<std::int32_t>& near = near_[static_cast<std::size_t>(s / g_)];
  for (auto y = std::lower_bound(near.begin(), near.end(), first / g_); y != near.end(); ++y) {
    if (NearestChord(boxes_[static_cast<std::size_t>(*y)], p) >= std::min(least.chord, capChord_)) continue;
    for (std::int32_t f = std::max(first, begin(*y)); f < end(*y); ++f) least.offer(context_.chord(s, f), s, f);
  }
  if (least.chord >= capChord_) return Closing{};
  return least;
}

void TriangleSearch::searchPair(std::int32_t blockA, std::int32_t blockC, bool fai, BestTriangle& best) {
  const std::int32_t a0 = begin(blockA), a1 = end(blockA);
  const std::int32_t c0 = begin(blockC), c1 = end(blockC);
  const auto ga = static_cast<std::size_t>(a1 - a0);
  const auto gc = static_cast<std::size_t>(c1 - c0);
  // The least closing chord of each pair of corners (a, c): over starts up
  // to a and finishes from c on, from the row before a0 and the column
  // after c1 inwards.
  std::vector<Closing> closing(ga * gc);
  auto at = [&](std::int32_t a, std::int32_t c) -> Closing& {
    return closing[static_cast<std::size_t>(a - a0) * gc + static_cast<std::size_t>(c - c0)];
  };
  const Closing corner =
      blockA > 0 && blockC + 1 < nb_ ? closing_[cell(blockA - 1, blockC + 1)] : Closing{};
  std::vector<Closing> above(gc);  // starts before a0, finishes from c on
  {
    Closing running = corner;
    for (std::int32_t c = c1 - 1; c >= c0; --c) {
      running.offer(closingBefore(a0 - 1, c));
      above[static_cast<std::size_t>(c - c0)] = running;
    }
  }
  std::vector<Closing> beside(ga);  // starts up to a, finishes after c1
  {
    Closing running = corner;
    for (std::int32_t a = a0; a < a1; ++a) {
      running.offer(closingAfter(a, c1));
      beside[static_cast<std::size_t>(a - a0)] = running;
    }
  }
  for (std::int32_t a = a0; a < a1; ++a) {
    for (std::int32_t c = c1 - 1; c >= c0 && c > a; --c) {
      Closing least = a > a0 ? at(a - 1, c) : above[static_cast<std::size_t>(c - c0)];
      least.offer(c + 1 < c1 ? at(a, c + 1) : beside[static_cast<std::size_t>(a - a0)]);
      const double chord = context_.chord(a, c);
      if (chord < capChord_) least.offer(chord, a, c);
      at(a, c) = least;
    }
  }

  // Per (a, c): the side's bound and chord; ellipsoid distances measured
  // once (-1 until then).
  std::vector<double> acChord(ga * gc), acUpper(ga * gc), acDistance(ga * gc, -1.0),
      closingDistance(ga * gc, -1.0);
  for (std::int32_t a = a0; a < a1; ++a) {
    for (std::int32_t c = std::max(c0, a + 1); c < c1; ++c) {
      const std::size_t ac = static_cast<std::size_t>(a - a0) * gc + static_cast<std::size_t>(c - c0);
      acChord[ac] = context_.chord(a, c);
      acUpper[ac] = bounds_.upper(acChord[ac]);
    }
  }
  const EarthArrays earth = context_.earth.arrays();
  const SideBounds sides{bounds_.scale(), bounds_.cubic(), ChordBounds::kMargin, ChordBounds::kRelative};
  std::vector<double> ab, cb, abChord, cbChord, abDistance, cbDistance, row(static_cast<std::size_t>(n_));
  std::vector<double> aFarthest(ga), aNearest(ga), cFarthest(gc), cNearest(gc);
  for (std::int32_t blockB = blockA; blockB <= blockC; ++blockB) {
    if (context_.stopped()) return;
    if (blockBound(blockA, blockB, blockC, fai) < best.score()) continue;
    const std::int32_t b0 = begin(blockB), b1 = end(blockB);
    const auto gb = static_cast<std::size_t>(b1 - b0);
    // ab[a][b] and cb[c][b]: the sides' upper bounds, b contiguous.
    ab.assign(ga * gb, 0.0);
    cb.assign(gc * gb, 0.0);
    abChord.assign(ga * gb, 0.0);
    cbChord.assign(gc * gb, 0.0);
    abDistance.assign(ga * gb, -1.0);
    cbDistance.assign(gc * gb, -1.0);
    // Per corner the chords and sides' bounds to the block, b contiguous,
    // and the longest and shortest of them for a first test of each pair
    // of corners.
    auto sidesToBlock = [&](std::int32_t from, std::int32_t to, std::vector<double>& chords,
                            std::vector<double>& upper, std::vector<double>& farthest,
                            std::vector<double>& nearest) {
      for (std::int32_t corner = from; corner < to; ++corner) {
        ChordsFrom(earth, corner, b0, b1, row.data());
        double longest = 0.0, shortest = kNoChord;
        for (std::int32_t b = b0; b < b1; ++b) {
          const std::size_t at = static_cast<std::size_t>(corner - from) * gb + static_cast<std::size_t>(b - b0);
          chords[at] = row[static_cast<std::size_t>(b)];
          upper[at] = bounds_.upper(chords[at]);
          longest = std::max(longest, chords[at]);
          shortest = std::min(shortest, chords[at]);
        }
        farthest[static_cast<std::size_t>(corner - from)] = bounds_.upper(longest);
        nearest[static_cast<std::size_t>(corner - from)] = std::max(0.0, bounds_.lower(shortest));
      }
    };
    sidesToBlock(a0, a1, abChord, ab, aFarthest, aNearest);
    sidesToBlock(c0, c1, cbChord, cb, cFarthest, cNearest);
    for (std::int32_t a = a0; a < a1; ++a) {
      for (std::int32_t c = std::max(c0, a + 2); c < c1; ++c) {
        const std::size_t ac = static_cast<std::size_t>(a - a0) * gc + static_cast<std::size_t>(c - c0);
        const Closing& least = closing[ac];
        if (least.chord >= kNoChord) continue;
        const double closingLower = std::max(0.0, bounds_.lower(least.chord));
        const std::int32_t first = std::max(b0, a + 1);
        const std::int32_t last = std::min(b1, c);
        if (first >= last) continue;
        const double uac = acUpper[ac];
        {
          const double uab = aFarthest[static_cast<std::size_t>(a - a0)];
          const double ubc = cFarthest[static_cast<std::size_t>(c - c0)];
          double perimeter = uab + ubc + uac;
          if (fai) {
            const double shortestSide = std::min({uab, ubc, uac});
            const double shortestPerimeter = aNearest[static_cast<std::size_t>(a - a0)] +
                                             cNearest[static_cast<std::size_t>(c - c0)] +
                                             std::max(0.0, bounds_.lower(acChord[ac]));
            if (shortestSide < fai_ * shortestPerimeter) continue;
            perimeter = std::min(perimeter, shortestSide / fai_);
          }
          if (perimeter - closingLower < best.score()) continue;
        }
        // Rows of the block from b0, indexed by b - b0.
        const double* abRow = ab.data() + static_cast<std::size_t>(a - a0) * gb;
        const double* cbRow = cb.data() + static_cast<std::size_t>(c - c0) * gb;
        const double top =
            fai ? MaxFaiCornerBound(abChord.data() + static_cast<std::size_t>(a - a0) * gb,
                                    cbChord.data() + static_cast<std::size_t>(c - c0) * gb, acChord[ac], fai_, sides,
                                    first - b0, last - b0)
                : MaxSecondCornerBound(abRow, cbRow, first - b0, last - b0) + uac;
        if (top - closingLower < best.score()) continue;
        for (std::int32_t b = first; b < last; ++b) {
          const double uab = abRow[b - b0];
          const double ubc = cbRow[b - b0];
          double perimeterBound = uab + ubc + uac;
          if (fai) {
            // Not an FAI triangle when even the shortest perimeter needs a
            // side longer than the longest the side can be.
            const std::size_t abAt = static_cast<std::size_t>(a - a0) * gb + static_cast<std::size_t>(b - b0);
            const std::size_t cbAt = static_cast<std::size_t>(c - c0) * gb + static_cast<std::size_t>(b - b0);
            const double shortestPerimeter = std::max(0.0, bounds_.lower(abChord[abAt])) +
                                             std::max(0.0, bounds_.lower(cbChord[cbAt])) +
                                             std::max(0.0, bounds_.lower(acChord[ac]));
            const double shortestSide = std::min({uab, ubc, uac});
            if (shortestSide < fai_ * shortestPerimeter) continue;
            perimeterBound = std::min(perimeterBound, shortestSide / fai_);
          }
          if (perimeterBound - closingLower < best.score()) continue;
          if (!mayClose(least.chord, perimeterBound)) continue;
          double& dac = acDistance[ac];
          if (dac < 0.0) dac = context_.distance(a, c);
          double& dab = abDistance[static_cast<std::size_t>(a - a0) * gb + static_cast<std::size_t>(b - b0)];
          if (dab < 0.0) dab = context_.distance(a, b);
          double& dbc = cbDistance[static_cast<std::size_t>(c - c0) * gb + static_cast<std::size_t>(b - b0)];
          if (dbc < 0.0) dbc = context_.distance(b, c);
          const double perimeter = dab + dbc + dac;
          if (fai) {
            const double shortest = fai_ * perimeter;
            if (!(shortest <= dab && shortest <= dbc && shortest <= dac)) continue;
          }
          if (perimeter - closingLower < best.score()) continue;
          double& sf = closingDistance[ac];
          if (sf < 0.0) sf = context_.distance(least.start, least.finish);
          if (!closes(sf, perimeter)) continue;
          best.offer(perimeter - sf, {least.start, a, b, c, least.finish});
        }
      }
    }
  }
}

bool TriangleSearch::search(bool fai, BestTriangle& best, double progressDone, double progressShare) {
  struct Pair {
    double bound;
    std::int32_t a, c;
  };
  std::vector<std::vector<Pair>> perBlock(static_cast<std::size_t>(nb_));
  ForEachIndexOnWorkers(context_.threads, nb_, [&](std::int32_t a) {
    if (context_.stopped()) return;
    std::vector<Pair>& pairs = perBlock[static_cast<std::size_t>(a)];
    for (std::int32_t c = a; c < nb_; ++c) {
      double top = kNoBound;
      for (std::int32_t b = a; b <= c; ++b) top = std::max(top, blockBound(a, b, c, fai));
      if (top > kNoBound && top >= best.score()) pairs.push_back({top, a, c});
    }
  });
  if (context_.stopped()) return false;
  std::vector<Pair> pairs;
  for (const std::vector<Pair>& p : perBlock) pairs.insert(pairs.end(), p.begin(), p.end());
  std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.bound > y.bound; });
  const std::string_view stage = "Triangles";
  std::atomic<std::size_t> next{0};
  RunOnWorkers(context_.threads, [&] {
    for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < pairs.size();
         i = next.fetch_add(1, std::memory_order_relaxed)) {
      if (context_.stopped()) return;
      if (pairs[i].bound < best.score()) return;  // the rest are lower still
      searchPair(pairs[i].a, pairs[i].c, fai, best);
      context_.progress.report(stage, progressDone + progressShare * static_cast<double>(i) / pairs.size());
    }
  });
  return !context_.stopped();
}

Triangle MakeResult(ExactContext& context, const Candidate& best) {
  return best.score > kNoBound ? MakeTriangle(context.positions, best.fixes) : Triangle{};
}

// The seed's triangle, if it meets the rules: its score.
void OfferSeed(ExactContext& context, const ExactRules& rules, const Triangle& seed, bool fai, BestTriangle& best) {
  const auto& f = seed.indexes;
  const std::int32_t n = context.size();
  if (!(f[0] >= 0 && f[0] <= f[1] && f[1] < f[2] && f[2] < f[3] && f[3] <= f[4] && f[4] < n)) return;
  const double ab = FixDistance(context.positions, f[1], f[2]);
  const double bc = FixDistance(context.positions, f[2], f[3]);
  const double ca = FixDistance(context.positions, f[3], f[1]);
  const double sf = FixDistance(context.positions, f[0], f[4]);
  const double perimeter = ab + bc + ca;
  if (rules.gap != 0 && !(sf < static_cast<double>(rules.gap))) return;
  if (rules.closingFraction > 0.0 && !(sf <= rules.closingFraction * perimeter)) return;
  if (fai) {
    const double shortest = rules.faiMinimumFraction * perimeter;
    if (!(shortest <= ab && shortest <= bc && shortest <= ca)) return;
  }
  best.offer(perimeter - sf, f);
}

}  // namespace

bool SearchExactTriangles(ExactContext& context, const ExactRules& rules, const DistanceResults* seed,
                          Triangle& flat, Triangle& fai) {
  BestTriangle bestFlat, bestFai;
  if (seed != nullptr) {
    OfferSeed(context, rules, seed->flatTriangle, false, bestFlat);
    OfferSeed(context, rules, seed->faiTriangle, true, bestFai);
    // An FAI triangle is a flat one too.
    OfferSeed(context, rules, seed->faiTriangle, false, bestFlat);
  }
  TriangleSearch search(context, rules);
  bool complete = !context.stopped() && search.prepare();
  if (complete) complete = search.search(false, bestFlat, 0.0, 0.5);
  if (complete) complete = search.search(true, bestFai, 0.5, 0.5);
  flat = MakeResult(context, bestFlat.result());
  fai = MakeResult(context, bestFai.result());
  return complete;
}

}  // namespace logvane::analysis
