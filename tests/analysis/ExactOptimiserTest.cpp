/*
 * Checks the exact optimiser against exhaustive search on small tracks, and against the sampled
 * optimiser on real flights. Most cases go through ExpectOptimum, which turns the fixes into
 * radians, runs the reference and the sampled search once, then runs OptimiseExact seeded and
 * unseeded on one and on five threads. The reference gives lengths without indexes, as different
 * choices of fixes can tie for the maximum. ExpectConsistent therefore recomputes the figures from
 * the indexes of each run and checks them against the rules. Other tests cover the chord bounds,
 * halting, progress reports and refusal of short input.
 */
#include "analysis/ExactOptimiser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis/DistanceOptimiser.h"
#include "analysis/ExactSearch.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "tests/analysis/ExactReference.h"

namespace logvane::analysis {
namespace {

using test::RandomWalk;
using test::Synthetic;

// Leaves room for rounding only: the exact search and the reference may add the same legs in a
// different order.
constexpr double kTolerance = 1e-6;  // metres

#if defined(__SANITIZE_ADDRESS__)
// Read by the test over real flights, which thins to 600 fixes instead of 2000 when this is true.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Keeps the order and number of the fixes, so an index in a result means the same fix in both
// vectors.
std::vector<core::GeoPosition> Positions(const std::vector<core::TrackPoint>& points) {
  std::vector<core::GeoPosition> p;
  for (const core::TrackPoint& t : points) p.push_back(core::SemicirclesToRadians({t.latitude, t.longitude}));
  return p;
}

// Uses the same distance function as reference::DistanceTable, so both sides of a comparison rest
// on equal leg lengths. The indexes must lie within p, as the access is unchecked.
double D(const std::vector<core::GeoPosition>& p, std::int32_t i, std::int32_t j) {
  return core::GeodesicDistanceOrZero(p[static_cast<std::size_t>(i)], p[static_cast<std::size_t>(j)]);
}

// The results' indexes are in time order, meet the rules and give the
// results' figures.
void ExpectConsistent(const std::vector<core::GeoPosition>& p, const ExactResults& r, const ExactRules& rules,
                      const std::string& what) {
  const auto n = static_cast<std::int32_t>(p.size());
  // The entry for k fixes sits at k - 2, the same layout as ExactOptimum::free.
  const FreeDistance* free[] = {&r.distances.free2, &r.distances.free3, &r.distances.free4, &r.distances.free5};
  for (int k = 2; k <= 5; ++k) {
    const FreeDistance& f = *free[k - 2];
    double sum = 0.0;
    for (int g = 0; g + 1 < k; ++g) {
      EXPECT_LT(f.indexes[g], f.indexes[g + 1]) << what << " free" << k;
      sum += D(p, f.indexes[g], f.indexes[g + 1]);
    }
    // The indexes were just checked to increase, so bounding the last one bounds them all.
    EXPECT_LT(f.indexes[k - 1], n) << what;
    // Far tighter than kTolerance: the stored sum has to belong to the stored indexes, not merely
    // to a path of similar length.
    EXPECT_DOUBLE_EQ(sum, f.sum) << what << " free" << k;
  }
  const OutAndReturn& o = r.distances.outAndReturn;
  // A last index of 0 means no result, since three increasing indexes end at 2 or later.
  if (o.indexes[2] != 0) {
    EXPECT_TRUE(o.indexes[0] < o.indexes[1] && o.indexes[1] < o.indexes[2] && o.indexes[2] < n) << what;
    // A gap equal to the limit still counts here, while the triangles below need a strictly
    // smaller one; the reference draws the same distinction.
    EXPECT_LE(D(p, o.indexes[0], o.indexes[2]), rules.gap) << what;
  }
  for (const Triangle* t : {&r.distances.flatTriangle, &r.distances.faiTriangle}) {
    const auto& i = t->indexes;
    if (i[4] == 0) continue;
    // The start may coincide with the first turn point and the finish with the last, but the three
    // turn points must be distinct fixes.
    EXPECT_TRUE(i[0] <= i[1] && i[1] < i[2] && i[2] < i[3] && i[3] <= i[4] && i[4] < n) << what;
    if (rules.gap != 0) {
      EXPECT_LT(t->gap, rules.gap) << what;
    }
    if (rules.closingFraction > 0) {
      // The result is the perimeter less the gap, so adding the gap back gives the perimeter. With
      // sides totalling 10000 m and a gap of 1500 m the result is 8500 m, and a fraction of 0.2
      // allows a gap up to 2000 m.
      EXPECT_LE(t->gap, rules.closingFraction * (t->result + t->gap)) << what;
    }
  }
  const Triangle& fai = r.distances.faiTriangle;
  if (fai.indexes[4] != 0) {
    const double least = rules.faiMinimumFraction * (fai.sides[0] + fai.sides[1] + fai.sides[2]);
    for (const double side : fai.sides) EXPECT_LE(least, side) << what;
  }
}

// An ASSERT that fails in here leaves only this function; the calling test goes on with its next
// track or rule.
void ExpectOptimum(const std::vector<core::TrackPoint>& points, const ExactRules& rules, const std::string& what) {
  const std::vector<core::GeoPosition> p = Positions(points);
  // The minimum side fraction is not copied, so the reference stays at its default of 0.28 and the
  // comparison needs rules with that same value.
  reference::ExactRule rule;
  rule.gap = rules.gap;
  rule.closingFraction = rules.closingFraction;
  // Nested loops over five fixes are affordable up to 30 points, with 142506 combinations; longer
  // tracks use the path method, whose cost grows with the square of the length.
  const reference::ExactOptimum expected = reference::Exhaust(p, rule, points.size() <= 30);
  DistanceResults sampled;
  // This search is given the gap but no closing fraction, so under Rules(0, 0.2) the seed comes
  // from different rules and must still not disturb the exact optimum.
  ASSERT_EQ(OptimiseDistances(points, rules.gap, sampled), 0);
  for (const bool seeded : {false, true}) {
    for (const int threads : {1, 5}) {
      ExactRules r = rules;
      r.threads = threads;
      ExactResults actual;
      ASSERT_EQ(OptimiseExact(p, r, actual, seeded ? &sampled : nullptr), 0);
      const std::string where = what + (seeded ? " seeded" : "") + " threads " + std::to_string(threads);
      EXPECT_TRUE(actual.proven) << where;
      EXPECT_FALSE(actual.halted) << where;
      EXPECT_NEAR(expected.free[0], actual.distances.free2.sum, kTolerance) << where;
      EXPECT_NEAR(expected.free[1], actual.distances.free3.sum, kTolerance) << where;
      EXPECT_NEAR(expected.free[2], actual.distances.free4.sum, kTolerance) << where;
      EXPECT_NEAR(expected.free[3], actual.distances.free5.sum, kTolerance) << where;
      // The found flag decides, not the length: on a track of equal fixes a valid result has
      // length 0.
      if (expected.outAndReturnFound && rules.gap != 0) {
        EXPECT_NEAR(expected.outAndReturn, actual.distances.outAndReturn.result, kTolerance) << where;
      } else {
        // Compares the whole struct, so an index or length left over from the seed fails too.
        EXPECT_EQ(OutAndReturn{}, actual.distances.outAndReturn) << where;
      }
      if (expected.flatFound) {
        EXPECT_NEAR(expected.flat, actual.distances.flatTriangle.result, kTolerance) << where;
      } else {
        EXPECT_EQ(Triangle{}, actual.distances.flatTriangle) << where;
      }
      if (expected.faiFound) {
        EXPECT_NEAR(expected.fai, actual.distances.faiTriangle.result, kTolerance) << where;
      } else {
        EXPECT_EQ(Triangle{}, actual.distances.faiTriangle) << where;
      }
      ExpectConsistent(p, actual, r, where);
    }
  }
}

// A value of 0 switches the respective rule off; with both at 0 no triangle can qualify.
ExactRules Rules(std::uint32_t gap, double closingFraction = 0.0) {
  ExactRules r;
  r.gap = gap;
  r.closingFraction = closingFraction;
  return r;
}

// A circle of the radius around the start, closed, in steps of one point.
std::string Circle(int radius, int points) {
  // The curve passes through the start and ends there, so two of these texts can be joined. For a
  // radius of 3000 and 60 points, point 15 is 3000,3000, point 30 is 0,6000 and point 60 is 0,0
  // again.
  std::string text;
  for (int i = 1; i <= points; ++i) {
    const double angle = 2.0 * 3.141592653589793 * i / points;
    text += std::to_string(static_cast<int>(std::lround(radius * std::sin(angle)))) + "," +
            std::to_string(static_cast<int>(std::lround(radius - radius * std::cos(angle)))) + ",1\n";
  }
  return text;
}

// The range must lie inside the track; callers assert the track's size first.
std::vector<core::TrackPoint> Excerpt(const std::vector<core::TrackPoint>& points, std::size_t from, std::size_t count) {
  return {points.begin() + static_cast<std::ptrdiff_t>(from), points.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// ExpectOptimum switches between these two methods at 30 points, so their agreement on 24 fixes
// lets the long tracks lean on the simpler loops.
TEST(ExactOptimiser, TheReferenceLoopsAndPathsAgree) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    const std::vector<core::GeoPosition> p = Positions(RandomWalk(24, seed, 3000));
    const reference::DistanceTable d(p);
    for (int k = 2; k <= 5; ++k) EXPECT_DOUBLE_EQ(reference::FreeByLoops(d, k), reference::FreeByPaths(d, k));
  }
}

TEST(ExactOptimiser, EqualsExhaustionOnRandomWalks) {
  const struct {
    int fixes;
    unsigned seed;
    int step;
  } walks[] = {{6, 1, 500}, {25, 2, 2000}, {120, 3, 600}, {300, 4, 400}, {200, 5, 40000}};
  for (const auto& w : walks) {
    const std::vector<core::TrackPoint> points = RandomWalk(w.fixes, w.seed, w.step);
    // Rules(0) has neither a gap nor a fraction, so it expects an empty out-and-return and empty
    // triangles.
    for (const ExactRules& rules : {Rules(800), Rules(0), Rules(5000), Rules(0, 0.2)}) {
      ExpectOptimum(points, rules,
                    "walk " + std::to_string(w.fixes) + "/" + std::to_string(w.seed) + " gap " +
                        std::to_string(rules.gap) + " fraction " + std::to_string(rules.closingFraction));
    }
  }
}

TEST(ExactOptimiser, EqualsExhaustionOnRealExcerpts) {
  const std::vector<core::TrackPoint> tri = test::ReadIgc(test::SharedIgc("tri.igc"));
  const std::vector<core::TrackPoint> fai = test::ReadIgc(test::SharedIgc("fai.igc"));
  const std::vector<core::TrackPoint> big = test::ReadIgc(test::SharedIgc("trifai-xcontest-362.70.igc"));
  // These sizes keep the excerpts below in range, the furthest ending at fix 12300 of the second
  // track.
  ASSERT_GT(tri.size(), 1000u);
  ASSERT_GT(fai.size(), 13000u);
  ASSERT_GT(big.size(), 1000u);
  const struct {
    const char* name;
    std::vector<core::TrackPoint> points;
  } tracks[] = {
      {"tri thinned", test::Thinned(tri, 300)},
      {"tri take-off", Excerpt(tri, 0, 250)},
      {"fai middle", Excerpt(fai, 12000, 300)},
      {"fai thinned", test::Thinned(fai, 250)},
      {"362 km thinned", test::Thinned(big, 300)},
  };
  for (const auto& t : tracks) {
    for (const ExactRules& rules : {Rules(800), Rules(3000), Rules(0, 0.2)}) {
      ExpectOptimum(t.points, rules, std::string(t.name) + " gap " + std::to_string(rules.gap));
    }
  }
}

TEST(ExactOptimiser, EqualsExhaustionOnDegenerateTracks) {
  std::vector<core::TrackPoint> same = Synthetic("0,0,2\n");
  // With all positions equal every choice of indexes ties at length 0, and the side rule holds as
  // 0 <= 0.
  same.resize(60, same[0]);
  const struct {
    const char* name;
    std::vector<core::TrackPoint> points;
  } tracks[] = {
      {"all fixes equal", same},
      {"straight line", Synthetic("0,20000,150\n")},
      {"line out and back", Synthetic("0,20000,100\n0,0,100\n")},
      {"closed circle", Synthetic(Circle(3000, 180))},
      {"circle twice", Synthetic(Circle(3000, 60) + Circle(3000, 60))},
  };
  for (const auto& t : tracks) {
    // On the straight line the closing gap is half the perimeter, above the 0.2 allowed, so the
    // second rule must yield no triangle there.
    for (const ExactRules& rules : {Rules(800), Rules(0, 0.2)}) {
      ExpectOptimum(t.points, rules, std::string(t.name) + " gap " + std::to_string(rules.gap));
    }
  }
}

TEST(ExactOptimiser, AllFixesEqualGiveZeroDistances) {
  std::vector<core::TrackPoint> same = Synthetic("0,0,2\n");
  same.resize(40, same[0]);
  ExactResults r;
  ASSERT_EQ(OptimiseExact(same, Rules(800), r), 0);
  // Compared exactly, as sums of zero legs leave nothing to round.
  EXPECT_EQ(0.0, r.distances.free5.sum);
  EXPECT_EQ(0.0, r.distances.outAndReturn.result);
  EXPECT_EQ(0.0, r.distances.flatTriangle.result);
  EXPECT_TRUE(r.proven);
}

// The engine's bounds of the ellipsoid distance by the chord hold for
// pairs from metres to a thousand kilometres apart, anywhere on the earth.
TEST(ExactOptimiser, ChordBoundsHoldTheEllipsoidDistance) {
  // The fixed seed makes each run test the same pairs.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> latitude(-1.5, 1.5), longitude(-3.14, 3.14), unit(0.0, 1.0);
  const ChordBounds bounds(2.0e6);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    const core::GeoPosition a{latitude(random), longitude(random)};
    // An angle in radians, spread evenly over the powers of ten so that short pairs are as common
    // as long ones. A draw of 0.5 gives 1000 m, or about 0.00016 rad.
    const double reach = std::pow(10.0, 6.0 * unit(random)) / 6.4e6;  // 1 m .. 1000 km
    // The clamp keeps the latitude short of the poles. Dividing by the cosine widens the longitude
    // offset where meridians converge, so its length in metres stays comparable.
    const core::GeoPosition b{std::clamp(a.latitude + reach * (unit(random) - 0.5), -1.57, 1.57),
                              a.longitude + reach * (unit(random) - 0.5) / std::max(0.05, std::cos(a.latitude))};
    const EarthPoints e = ToEarthCentred(std::vector<core::GeoPosition>{a, b});
    const double dx = e.x[0] - e.x[1], dy = e.y[0] - e.y[1], dz = e.z[0] - e.z[1];
    const double chord = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The bounds were built for chords up to this length, so longer ones are not tested.
    if (chord > 2.0e6) continue;
    const std::optional<double> s = core::GeodesicDistance(a, b);
    if (!s) continue;
    EXPECT_LE(bounds.lower(chord), *s) << chord;
    EXPECT_GE(bounds.upper(chord), *s) << chord;
    ++checked;
  }
  // Skipped pairs must stay few, or the loop could pass without having compared much.
  EXPECT_GT(checked, 15000);
}

TEST(ExactOptimiser, StopFlagEndsTheRunWithTheBestSoFar) {
  const std::vector<core::TrackPoint> points = test::ReadIgc(test::SharedIgc("fai.igc"));
  ASSERT_GT(points.size(), 20000u);
  DistanceResults sampled;
  ASSERT_EQ(OptimiseDistances(points, 800, sampled), 0);
  std::atomic<bool> stop{false};
  std::set<std::string> stages;
  ExactResults r;
  // Stopped from the first progress report on.
  ASSERT_EQ(OptimiseExact(points, Rules(800), r, &sampled, &stop,
                          [&](const ExactProgress& p) {
                            stages.insert(std::string(p.stage));
                            stop = true;
                          }),
            0);
  // A halted run still returns 0; only these two flags tell it from a finished one.
  EXPECT_TRUE(r.halted);
  EXPECT_FALSE(r.proven);
  EXPECT_EQ(std::set<std::string>{"Free distances"}, stages);
  // The results are the seeds' at least.
  EXPECT_GE(r.distances.free5.sum, sampled.free5.sum);
  // The triangle stage was never reported, so this shows that the seed's triangle survives an
  // early halt.
  EXPECT_GE(r.distances.flatTriangle.result, sampled.flatTriangle.result);
}

TEST(ExactOptimiser, ReportsTheProgressOfEachSearch) {
  const std::vector<core::TrackPoint> points = test::Thinned(test::ReadIgc(test::SharedIgc("fai.igc")), 3000);
  std::set<std::string> stages;
  ExactResults r;
  // Runs without a seed or a stop flag, so nothing can end it early and it must come out proven.
  ASSERT_EQ(OptimiseExact(points, Rules(800), r, nullptr, nullptr,
                          [&](const ExactProgress& p) {
                            EXPECT_GE(p.fraction, 0.0);
                            EXPECT_LE(p.fraction, 1.0);
                            stages.insert(std::string(p.stage));
                          }),
            0);
  // Each search has to report at least once, and no other stage name may appear.
  EXPECT_EQ((std::set<std::string>{"Free distances", "Out-and-return", "Triangles"}), stages);
  EXPECT_TRUE(r.proven);
  EXPECT_GT(r.ellipsoidDistances, 0u);
}

TEST(ExactOptimiser, RefusesTooFewPositions) {
  const std::vector<core::TrackPoint> four = Synthetic("0,100,3\n");
  // The start plus three steps makes four fixes, one short of what the five-fix distance needs.
  ASSERT_EQ(four.size(), 4u);
  ExactResults r;
  // An arbitrary marker: it must still be there afterwards, showing that the refused call left
  // this field alone.
  r.ellipsoidDistances = 77;
  EXPECT_EQ(-1, OptimiseExact(four, Rules(800), r));
  EXPECT_EQ(77u, r.ellipsoidDistances);
}

// Whether the triangle meets the rules on the ellipsoid (a sampled result
// whose refinement found nothing keeps its plane indexes, which may not).
bool MeetsRules(const std::vector<core::GeoPosition>& p, const Triangle& t, std::uint32_t gap, bool fai) {
  const auto& i = t.indexes;
  // Also turns away an all-zero triangle, which fails i[1] < i[2] before a distance is measured.
  if (!(i[0] <= i[1] && i[1] < i[2] && i[2] < i[3] && i[3] <= i[4])) return false;
  const double ab = D(p, i[1], i[2]), bc = D(p, i[2], i[3]), ca = D(p, i[3], i[1]);
  const double least = 0.28 * (ab + bc + ca);
  return D(p, i[0], i[4]) < gap && (!fai || (least <= ab && least <= bc && least <= ca));
}

// Every real flight, thinned to keep the test short (shorter still under
// the sanitizers): the exact results are never below the sampled ones.
TEST(ExactOptimiser, NeverBelowTheSampledResultsOnRealFlights) {
  int flights = 0;
  for (const std::string& name : test::SharedIgcFlights()) {
    const std::vector<core::TrackPoint> points =
        test::Thinned(test::ReadIgc(test::SharedIgc(name)), kSanitized ? 600 : 2000);
    // OptimiseExact refuses fewer than five positions, which would fail the assertion below.
    if (points.size() < 5) continue;
    const std::vector<core::GeoPosition> p = Positions(points);
    DistanceResults sampled;
    ASSERT_EQ(OptimiseDistances(points, 800, sampled), 0) << name;
    ExactResults exact;
    ASSERT_EQ(OptimiseExact(p, Rules(800), exact, &sampled), 0) << name;
    EXPECT_TRUE(exact.proven) << name;
    const DistanceResults& e = exact.distances;
    // No tolerance: the run is seeded with these results, so it may not fall below them even by
    // rounding.
    EXPECT_GE(e.free2.sum, sampled.free2.sum) << name;
    EXPECT_GE(e.free3.sum, sampled.free3.sum) << name;
    EXPECT_GE(e.free4.sum, sampled.free4.sum) << name;
    EXPECT_GE(e.free5.sum, sampled.free5.sum) << name;
    EXPECT_GE(e.outAndReturn.result, sampled.outAndReturn.result) << name;
    // A sampled triangle that breaks the rules can be longer than the true optimum, so only a
    // valid one sets a lower limit.
    if (MeetsRules(p, sampled.flatTriangle, 800, false)) {
      EXPECT_GE(e.flatTriangle.result, sampled.flatTriangle.result) << name;
    }
    if (MeetsRules(p, sampled.faiTriangle, 800, true)) {
      EXPECT_GE(e.faiTriangle.result, sampled.faiTriangle.result) << name;
    }
    ++flights;
  }
  // Guards against passing on an empty or mostly unreadable set of flights.
  EXPECT_GT(flights, 40);
}

}  // namespace
}  // namespace logvane::analysis
