/*
 * Runs OptimiseDistances on synthetic tracks, random walks and real flights and holds each result
 * against a simpler, cubic reference. ExpectReference computes the reference once, runs the
 * optimiser with one worker and with seven, and hands each pair of results to ExpectSame. The
 * later tests use small tracks to pin rules that a comparison alone wouldn't explain: how long
 * tracks are sampled, when a loop counts as closed, which of several equal results wins and what a
 * halt leaves behind.
 */
#include "analysis/DistanceOptimiser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/DistanceMatrix.h"
#include "analysis/Refinement.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "tests/analysis/ReferenceOptimiser.h"

namespace logvane::analysis {
namespace {

using test::RandomWalk;
using test::Synthetic;

using test::kSanitized;

// The comparison has no tolerance, so with equal distances the optimiser must also choose the same
// result as the reference. Each distance is checked on its own so that a failure shows which
// search went wrong.
void ExpectSame(const DistanceResults& expected, const DistanceResults& actual, const std::string& what) {
  EXPECT_EQ(expected.free2, actual.free2) << what;
  EXPECT_EQ(expected.free3, actual.free3) << what;
  EXPECT_EQ(expected.free4, actual.free4) << what;
  EXPECT_EQ(expected.free5, actual.free5) << what;
  EXPECT_EQ(expected.outAndReturn, actual.outAndReturn) << what;
  EXPECT_EQ(expected.flatTriangle, actual.flatTriangle) << what;
  EXPECT_EQ(expected.faiTriangle, actual.faiTriangle) << what;
}

// The optimiser on one worker and on several against the reference.
void ExpectReference(const std::vector<core::TrackPoint>& points, std::uint32_t gap, const std::string& what) {
  // Five positions are the least that the optimiser accepts; with fewer it returns -1.
  ASSERT_GE(points.size(), 5u) << what;
  const DistanceResults expected = reference::Optimise(points, gap);
  // The results must not depend on how the work is divided among the workers.
  for (const int threads : {1, 7}) {
    DistanceResults actual;
    ASSERT_EQ(OptimiseDistances(points, gap, actual, nullptr, nullptr, {threads, nullptr}), 0);
    ExpectSame(expected, actual, what + " threads " + std::to_string(threads));
  }
}

struct SyntheticCase {
  const char* name;
  std::string text;
  std::uint32_t gap;
};

// A line of the text gives the east and north target in metres and the number of steps to it; the
// start adds one position. "1000,0,4" therefore has five, and the cases of 2000 and 2001 positions
// (999 + 1000 + 1 and 1000 + 1000 + 1) lie on both sides of the sampling limit.
TEST(DistanceOptimiser, EqualsTheReferenceOnSyntheticTracks) {
  const SyntheticCase cases[] = {
      {"line", "12000,3000,300\n", 800},
      {"triangle", "6000,0,120\n3000,5200,120\n0,300,120\n", 800},
      {"flat triangle", "9000,0,90\n4000,2500,90\n200,0,90\n", 800},
      {"out and return", "8000,1000,150\n0,0,150\n", 800},
      {"two out and returns", "5000,0,60\n0,0,60\n0,5000,60\n0,0,60\n", 800},
      {"loops", "3000,0,40\n0,3000,40\n0,0,40\n3000,0,40\n0,3000,40\n0,0,40\n", 800},
      {"triangle, no gap", "6000,0,100\n3000,5200,100\n0,0,100\n", 0},
      {"triangle, wide gap", "6000,0,100\n3000,5200,100\n2000,1000,100\n", 4000},
      {"identical", "0,0,60\n", 800},
      {"five points", "1000,0,4\n", 800},
      {"2000 points", "20000,5000,999\n0,0,1000\n", 0},
      {"2001 points", "20000,5000,1000\n0,0,1000\n", 0},
      {"2500 points", "30000,0,1000\n15000,20000,1000\n0,0,499\n", 0},
  };
  for (const SyntheticCase& c : cases) {
    ExpectReference(Synthetic(c.text), c.gap, c.name);
  }
}

TEST(DistanceOptimiser, EqualsTheReferenceOnRandomWalks) {
  // Odd seeds walk in steps of up to 3 m and even ones of up to 300 m. The wide gap falls on seeds
  // 3 and 6, so it meets both step sizes.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const int n = 120 + static_cast<int>(seed) * 40;
    // Short steps make many equal distances and many closing pairs.
    ExpectReference(RandomWalk(n, seed, seed % 2 == 0 ? 300 : 3), seed % 3 == 0 ? 5000 : 800,
                    "walk " + std::to_string(seed));
  }
}

TEST(DistanceOptimiser, EqualsTheReferenceOnRealFlights) {
  const char* files[] = {"tri.igc", "fai.igc", "flat-xcontest-8.01.igc", "marcourt.igc",
                         "goigc_brauniger-compeo+_2008-09-05.igc", "d3p.igc"};
  for (const char* file : files) {
    const std::vector<core::TrackPoint> all = test::ReadIgc(test::SharedIgc(file));
    // A file that is missing or can't be read gives no points and must fail here, before it is
    // compared as an empty track.
    ASSERT_GE(all.size(), 200u) << file;
    // The whole flight's shape in fewer positions, with the default gap and
    // a gap wide enough for triangles to close.
    const std::vector<core::TrackPoint> thinned = test::Thinned(all, kSanitized ? 150 : 400);
    ExpectReference(thinned, 800, std::string(file) + " thinned");
    ExpectReference(thinned, 3000, std::string(file) + " thinned, gap 3000");
    // All fixes, sampled down to 2000 where there are more.
    ExpectReference(all, 0, std::string(file) + " whole, gap 0");
  }
}

TEST(DistanceOptimiser, EqualsTheReferenceOnWholeSampledFlights) {
  if (kSanitized) GTEST_SKIP() << "cubic reference too slow under the sanitizers";
  ExpectReference(test::ReadIgc(test::SharedIgc("tri.igc")), 800, "tri.igc");
  // 2001 positions along a line, sampled down to 2000: only near pairs close.
  ExpectReference(Synthetic("20000,5000,2000\n"), 800, "2001 points, line");
}

TEST(DistanceOptimiser, SamplesAtMost2000KeepingFirstAndLast) {
  EXPECT_EQ(SampleIndexes(2000).size(), 2000u);
  EXPECT_EQ(SampleIndexes(2000).back(), 1999);
  // 2001 is the tightest case, where a single index is dropped. The strict order checked below
  // rules out an index that is taken twice.
  for (const int n : {2001, 2002, 3999, 4000, 12345}) {
    const std::vector<std::int32_t> s = SampleIndexes(n);
    ASSERT_EQ(s.size(), 2000u) << n;
    EXPECT_EQ(s.front(), 0) << n;
    EXPECT_EQ(s.back(), n - 1) << n;
    for (std::size_t i = 1; i < s.size(); ++i) ASSERT_LT(s[i - 1], s[i]);
  }
}

TEST(DistanceOptimiser, IdenticalPositionsGiveZeroAndTheLastTwo) {
  const std::vector<core::TrackPoint> points = Synthetic("0,0,19\n");
  ASSERT_EQ(points.size(), 20u);
  DistanceResults r;
  ASSERT_EQ(OptimiseDistances(points, 800, r), 0);
  // All distances are 0, so each pair ties, and the last two positions, 18 and 19, must win.
  EXPECT_EQ(r.free2.indexes[0], 18);
  EXPECT_EQ(r.free2.indexes[1], 19);
  EXPECT_EQ(r.free5.sum, 0.0);
  EXPECT_EQ(r.outAndReturn.result, 0.0);
  EXPECT_EQ(r.flatTriangle.result, 0.0);
}

TEST(DistanceOptimiser, GapZeroLeavesLoopResultsZero) {
  const std::vector<core::TrackPoint> points = Synthetic("6000,0,50\n3000,5000,50\n0,0,50\n");
  DistanceResults r;
  ASSERT_EQ(OptimiseDistances(points, 800, r), 0);
  // The sides are about 6000, 5831 and 5831 m, 17662 m in all, so the bounds leave room for
  // projection and rounding.
  EXPECT_GT(r.faiTriangle.result, 15000.0);
  EXPECT_GT(r.outAndReturn.result, 5000.0);
  // The same result object is passed again, still holding the loops of the run before, so this
  // also shows that they are cleared. With a gap of 0 no pair can close, while the free distances
  // don't need one.
  ASSERT_EQ(OptimiseDistances(points, 0, r), 0);
  EXPECT_EQ(r.outAndReturn, OutAndReturn{});
  EXPECT_EQ(r.flatTriangle, Triangle{});
  EXPECT_EQ(r.faiTriangle, Triangle{});
  EXPECT_GT(r.free5.sum, 15000.0);
}

// Five positions round a 5 km square, the finish the given number of
// metres north of the start: only start and finish can close.
std::vector<core::TrackPoint> OutAndBackTo(int finishNorth) {
  // One step per line gives positions 0 to 4: the start, three corners and the finish.
  return Synthetic("5000,0,1\n5000,5000,1\n0,5000,1\n0," + std::to_string(finishNorth) + ",1\n");
}

TEST(DistanceOptimiser, MatrixDistanceBelowTheGapCloses) {
  int found799 = -1, found800 = -1;
  // Projection and rounding shift the matrix distance away from the nominal metres, so the test
  // searches for finishes whose entry is exactly 799 and 800.
  for (int north = 770; north <= 830; ++north) {
    const std::vector<core::TrackPoint> points = OutAndBackTo(north);
    DistanceMatrix m(ProjectSamples(points));
    m.computeDistances();
    if (m.d(0, 4) == 799) found799 = north;
    if (m.d(0, 4) == 800) found800 = north;
  }
  ASSERT_GE(found799, 0);
  ASSERT_GE(found800, 0);
  DistanceResults r;
  ASSERT_EQ(OptimiseDistances(OutAndBackTo(found799), 800, r), 0);
  // The best turning point is the opposite corner, index 2: about 7071 m out and 6531 m back,
  // 13602 m together.
  EXPECT_EQ(r.outAndReturn.indexes, (std::array<std::int32_t, 3>{0, 2, 4}));
  EXPECT_GT(r.outAndReturn.result, 13000.0);
  ASSERT_EQ(OptimiseDistances(OutAndBackTo(found800), 800, r), 0);
  // An entry equal to the gap doesn't close; in the matrix the distance must be below it.
  EXPECT_EQ(r.outAndReturn, OutAndReturn{});
}

TEST(DistanceOptimiser, RefinedOutAndReturnTakesAGapOfExactlyTheSetting) {
  const std::vector<core::TrackPoint> points = OutAndBackTo(790);
  std::vector<core::GeoPosition> positions;
  for (const auto& p : points) positions.push_back(core::SemicirclesToRadians({p.latitude, p.longitude}));
  const double closing = core::GeodesicDistanceOrZero(positions[0], positions[4]);
  // The coarse result turns at the nearer corner, index 1, so that a successful refinement shows
  // as a move to index 2.
  const std::array<std::int32_t, 3> coarse = {0, 1, 4};
  // Here a distance equal to the gap does close, unlike in the matrix search.
  EXPECT_EQ(RefineOutAndReturn(positions, coarse, closing), (std::array<std::int32_t, 3>{0, 2, 4}));
  // Just below: no combination closes, the coarse indexes stay.
  EXPECT_EQ(RefineOutAndReturn(positions, coarse, std::nextafter(closing, 0.0)), coarse);
}

TEST(DistanceOptimiser, HaltInTheTriangleSearchLeavesOnlyTrianglesZero) {
  const std::vector<core::TrackPoint> points = Synthetic("6000,0,60\n3000,5000,60\n0,0,60\n");
  std::atomic<bool> stop{false};
  std::vector<std::string> texts;
  const StatusText status = [&](std::string_view text) {
    texts.emplace_back(text);
    // The stop is set from the status text that announces the triangle search, so the searches
    // before it have already finished.
    if (text == "Computing triangle distance") stop = true;
  };
  DistanceResults r;
  // A halt is not a failure: the call still returns 0 and keeps what was found so far.
  ASSERT_EQ(OptimiseDistances(points, 800, r, status, &stop), 0);
  ExpectSame(reference::Optimise(points, 800, true), r, "halted");
  EXPECT_EQ(r.flatTriangle, Triangle{});
  EXPECT_GT(r.outAndReturn.result, 0.0);
  const std::vector<std::string> expected = {
      "Computing distance matrix", "Computing greatest distance (2 points)",
      "Computing greatest distance (3 points)", "Computing greatest distance (4 points)",
      "Computing greatest distance (5 points)", "Computing out-and-return distance",
      "Computing triangle distance"};
  // The extra text is the closing one. It contains the elapsed time, so only its beginning and end
  // are compared.
  ASSERT_EQ(texts.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(texts[i], expected[i]);
  EXPECT_EQ(texts.back().rfind("Computing completed (", 0), 0u);
  EXPECT_EQ(texts.back().substr(texts.back().size() - 6), " secs)");
}

TEST(DistanceOptimiser, RefusesTooFewPositions) {
  DistanceResults r;
  // Three steps make four positions, one fewer than needed.
  EXPECT_EQ(OptimiseDistances(Synthetic("100,0,3\n"), 800, r), -1);
}

}  // namespace
}  // namespace logvane::analysis
