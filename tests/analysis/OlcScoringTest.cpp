#include "analysis/OlcScoring.h"

#include "analysis/OlcExact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/analysis/AnalysisTestSupport.h"
#include "tests/analysis/OlcReference.h"

namespace logvane::analysis {
namespace {

using test::RandomWalk;
using test::Synthetic;

using test::kSanitized;

// Records what a run tells, and may set halt when a stage begins.
class Recorder final : public OlcReceiver {
 public:
  explicit Recorder(std::atomic<bool>* haltAt = nullptr, std::string stage = {})
      : haltAt_(haltAt), stage_(std::move(stage)) {}
  void showStatus(std::string_view text) override {
    statuses.emplace_back(text);
    if (haltAt_ != nullptr && text == stage_) haltAt_->store(true);
  }
  void showSection(OlcSection section, const OlcResults& results) override {
    sections.push_back(section);
    if (section == OlcSection::FaiTriangle) faiScores.push_back(results.faiTriangle.result);
  }
  std::vector<std::string> statuses;
  std::vector<OlcSection> sections;
  std::vector<double> faiScores;

 private:
  std::atomic<bool>* haltAt_;
  std::string stage_;
};

OlcRunEnd Score(const std::vector<core::TrackPoint>& points, OlcResults& results, int threads,
              Recorder* recorder = nullptr, std::atomic<bool>* halt = nullptr) {
  std::unique_ptr<DistanceMatrix> matrix = PrepareOlcMatrix(points);
  EXPECT_NE(matrix, nullptr);
  std::atomic<bool> clear{false};
  OlcProgress progress;
  Recorder quiet;
  return RunOlcSearches(points, *matrix, halt != nullptr ? *halt : clear, progress,
                        recorder != nullptr ? *recorder : quiet, results, threads);
}

void ExpectReference(const std::vector<core::TrackPoint>& points, const std::string& what) {
  ASSERT_GE(points.size(), 5u) << what;
  const OlcResults expected = reference::Olc(points);
  for (const int threads : {1, 7}) {
    OlcResults actual;
    ASSERT_EQ(Score(points, actual, threads), OlcRunEnd::Completed) << what;
    const std::string where = what + " threads " + std::to_string(threads);
    EXPECT_EQ(expected.maxDistance, actual.maxDistance) << where;
    EXPECT_EQ(expected.freeDistance, actual.freeDistance) << where;
    EXPECT_EQ(expected.hasOutAndReturn, actual.hasOutAndReturn) << where;
    EXPECT_EQ(expected.outAndReturn, actual.outAndReturn) << where;
    EXPECT_EQ(expected.freeTriangle, actual.freeTriangle) << where;
    EXPECT_EQ(expected.faiTriangle, actual.faiTriangle) << where;
    EXPECT_EQ(expected, actual) << where;
  }
}

TEST(OlcScoring, EqualsTheReferenceOnSyntheticTracks) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"line", "12000,3000,300\n"},
      {"FAI triangle", "6000,0,120\n3000,5200,120\n0,300,120\n"},
      {"flat triangle", "9000,0,90\n4000,2500,90\n200,0,90\n"},
      {"open triangle", "6000,0,100\n3000,5200,100\n2000,1000,100\n"},
      {"out and return", "8000,1000,150\n100,100,150\n"},
      {"two out and returns", "5000,0,60\n0,0,60\n0,5000,60\n0,0,60\n"},
      {"loops", "3000,0,40\n0,3000,40\n0,0,40\n3000,0,40\n0,3000,40\n0,0,40\n"},
      {"identical", "0,0,60\n"},
      {"five points", "1000,0,4\n"},
      {"600 points", "20000,5000,300\n300,0,299\n"},
  };
  for (const auto& c : cases) ExpectReference(Synthetic(c.text), c.name);
}

TEST(OlcScoring, EqualsTheReferenceOnRandomWalks) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const int n = 100 + static_cast<int>(seed) * 30;
    // Short steps make many equal distances and many closing pairs.
    ExpectReference(RandomWalk(n, seed, seed % 2 == 0 ? 2000 : 3), "walk " + std::to_string(seed));
  }
}

TEST(OlcScoring, EqualsTheReferenceOnRealFlights) {
  const char* files[] = {"tri.igc", "fai.igc", "flat-xcontest-8.01.igc", "marcourt.igc",
                         "goigc_brauniger-compeo+_2008-09-05.igc", "d3p.igc"};
  for (const char* file : files) {
    const std::vector<core::TrackPoint> all = test::ReadIgc(test::SharedIgc(file));
    ASSERT_GE(all.size(), 200u) << file;
    ExpectReference(test::Thinned(all, kSanitized ? 120 : 300), std::string(file) + " thinned");
  }
}

TEST(OlcScoring, ReturnWithin400MetresIsAnOutAndReturnAndFartherIsNone) {
  OlcResults back;
  ASSERT_EQ(Score(Synthetic("8000,0,100\n150,100,100\n"), back, 2), OlcRunEnd::Completed);
  EXPECT_TRUE(back.hasOutAndReturn);
  EXPECT_LE(back.outAndReturn.ac, 400.0);
  EXPECT_GT(back.outAndReturn.sum(), 15000.0);

  // Fixes 500 m apart on a line: no two of them lie within 400 m.
  OlcResults away;
  ASSERT_EQ(Score(Synthetic("8000,0,16\n"), away, 2), OlcRunEnd::Completed);
  EXPECT_FALSE(away.hasOutAndReturn);
}

TEST(OlcScoring, ATriangleClosingAtAFifthOfItsPerimeterOrMoreIsNotScored) {
  // Two legs of 6 km at a right angle: any start and finish lie at least
  // 8.5 km apart, 41 % of the perimeter.
  OlcResults open;
  ASSERT_EQ(Score(Synthetic("6000,0,100\n6000,6000,100\n"), open, 2), OlcRunEnd::Completed);
  EXPECT_EQ(open.freeTriangle, Triangle{});
  EXPECT_EQ(open.faiTriangle, Triangle{});
  EXPECT_EQ(open.claim, OlcClaimKind::FreeDistance);
  // Back to within 3 km of the start (12 % of 24.5 km): it closes.
  OlcResults closed;
  ASSERT_EQ(Score(Synthetic("6000,0,100\n6000,6000,100\n0,2900,100\n"), closed, 2), OlcRunEnd::Completed);
  EXPECT_GT(closed.freeTrianglePoints, 0.0);
  const double perimeter = closed.freeTriangle.result + closed.freeTriangle.gap;
  EXPECT_LE(closed.freeTriangle.gap, 0.2 * perimeter);
  EXPECT_GT(closed.freeTriangle.gap, 0.0);
}

TEST(OlcScoring, ClaimTieOrderPrefersTheFaiTriangleThenTheFreeTriangle) {
  const struct {
    double fd, ft, fai;
    OlcClaimKind claim;
  } cases[] = {
      {10.0, 8.0, 10.0, OlcClaimKind::FaiTriangle},    // free distance and FAI equal, above the free triangle
      {10.0, 10.0, 8.0, OlcClaimKind::FreeTriangle},   // free distance and free triangle equal, above FAI
      {10.0, 9.0, 9.0, OlcClaimKind::FreeDistance},
      {8.0, 9.0, 9.0, OlcClaimKind::FaiTriangle},      // equal triangles: FAI
      {8.0, 9.5, 9.0, OlcClaimKind::FreeTriangle},
      {0.0, 0.0, 0.0, OlcClaimKind::FaiTriangle},
  };
  for (const auto& c : cases) {
    OlcResults r;
    r.freeDistance.indexes = {1, 2, 3, 4, 5};
    r.freeTriangle.indexes = {6, 7, 8, 9, 10};
    r.faiTriangle.indexes = {11, 12, 13, 14, 15};
    r.freeDistancePoints = c.fd;
    r.freeTrianglePoints = c.ft;
    r.faiTrianglePoints = c.fai;
    ChooseOlcClaim(r);
    EXPECT_EQ(r.claim, c.claim) << c.fd << " " << c.ft << " " << c.fai;
    const std::array<std::int32_t, 5> expected = c.claim == OlcClaimKind::FreeDistance   ? r.freeDistance.indexes
                                                 : c.claim == OlcClaimKind::FreeTriangle ? r.freeTriangle.indexes
                                                                                          : r.faiTriangle.indexes;
    EXPECT_EQ(r.claimIndexes, expected);
  }
  OlcResults r;
  r.claim = OlcClaimKind::FreeTriangle;
  r.freeTrianglePoints = 12.345;
  EXPECT_EQ(OlcFinalResultText(r), "Best result is free triangle with 12.35 points");
}

TEST(OlcScoring, StagesRunInOrderAndTheTriangleShowsItsInterimBests) {
  Recorder recorder;
  OlcResults results;
  ASSERT_EQ(Score(Synthetic("6000,0,120\n3000,5200,120\n0,300,120\n"), results, 1, &recorder), OlcRunEnd::Completed);
  const std::vector<std::string> expected = {kOlcMatrixText, kOlcMaxDistanceText, kOlcOutAndReturnText,
                                             kOlcTriangleText, kOlcCompletedText};
  EXPECT_EQ(recorder.statuses, expected);
  EXPECT_EQ(recorder.sections.back(), OlcSection::FinalResult);
  // Interim bests, each more than a sixteenth above the one before, then
  // the refined result.
  ASSERT_GE(recorder.faiScores.size(), 2u);
  for (std::size_t i = 1; i + 1 < recorder.faiScores.size(); ++i) {
    EXPECT_GT(recorder.faiScores[i], recorder.faiScores[i - 1]);
  }
  EXPECT_EQ(recorder.faiScores.back(), results.faiTriangle.result);
}

TEST(OlcScoring, HaltEndsTheCurrentStageWithItsTextAndNoLaterStageRuns) {
  const std::vector<core::TrackPoint> track = Synthetic("6000,0,700\n3000,5200,700\n0,300,700\n");
  const struct {
    const char* stage;
    const char* aborted;
  } cases[] = {
      {kOlcMatrixText, kOlcMatrixHaltedText},
      {kOlcMaxDistanceText, kOlcMaxDistanceHaltedText},
      {kOlcOutAndReturnText, kOlcOutAndReturnHaltedText},
      {kOlcTriangleText, kOlcTriangleHaltedText},
  };
  for (const auto& c : cases) {
    std::atomic<bool> halt{false};
    Recorder recorder(&halt, c.stage);
    std::unique_ptr<DistanceMatrix> matrix = PrepareOlcMatrix(track);
    OlcProgress progress;
    OlcResults results;
    ASSERT_EQ(RunOlcSearches(track, *matrix, halt, progress, recorder, results, 4), OlcRunEnd::Halted) << c.stage;
    ASSERT_GE(recorder.statuses.size(), 2u);
    EXPECT_EQ(recorder.statuses[recorder.statuses.size() - 2], c.stage);
    EXPECT_EQ(recorder.statuses.back(), c.aborted);
    // Promptly: no second corner of the triangle search was gone through.
    if (std::string(c.stage) == kOlcTriangleText) {
      EXPECT_EQ(progress.steps.load(), 0);
    }
  }
}

// A triangle that closes within a fifth of its perimeter on the ellipsoid
// (and, for FAI, has no side below 28 % of it). The sampled search keeps
// its coarse corners when no neighbour meets the rules there, so a tiny
// triangle of the plane may not.
bool MeetsOlcRules(const Triangle& t, bool fai) {
  const double perimeter = t.sides[0] + t.sides[1] + t.sides[2];
  if (!(t.gap <= 0.2 * perimeter)) return false;
  return !fai || (0.28 * perimeter <= t.sides[0] && 0.28 * perimeter <= t.sides[1] && 0.28 * perimeter <= t.sides[2]);
}

TEST(OlcScoring, ExactIsNeverBelowTheSampledResult) {
  const char* files[] = {"tri.igc", "marcourt.igc", "flat-xcontest-8.01.igc"};
  for (const char* file : files) {
    std::vector<core::TrackPoint> points = test::ReadIgc(test::SharedIgc(file));
    if (kSanitized) points = test::Thinned(points, 600);
    OlcResults sampled;
    ASSERT_EQ(Score(points, sampled, 4), OlcRunEnd::Completed) << file;
    OlcResults exact;
    OlcExactRun run;
    ASSERT_EQ(ScoreOlcExact(points, sampled, exact, run, nullptr, nullptr, 4), 0) << file;
    EXPECT_TRUE(run.proven) << file;
    EXPECT_GE(exact.maxDistance.sum, sampled.maxDistance.sum) << file;
    EXPECT_GE(exact.freeDistancePoints, sampled.freeDistancePoints) << file;
    if (MeetsOlcRules(sampled.freeTriangle, false)) {
      EXPECT_GE(exact.freeTrianglePoints, sampled.freeTrianglePoints) << file;
    }
    if (MeetsOlcRules(sampled.faiTriangle, true)) {
      EXPECT_GE(exact.faiTrianglePoints, sampled.faiTrianglePoints) << file;
    }
    // The exact triangles keep the contest's rules.
    for (const Triangle* t : {&exact.freeTriangle, &exact.faiTriangle}) {
      if (t->result <= 0.0) continue;
      const double perimeter = t->sides[0] + t->sides[1] + t->sides[2];
      EXPECT_LE(t->gap, 0.2 * perimeter) << file;
    }
    // The out-and-return gets no points and stays the sampled one.
    EXPECT_EQ(exact.outAndReturn, sampled.outAndReturn) << file;
    const OlcResults& e = exact;
    const double claimed = e.claim == OlcClaimKind::FreeDistance   ? e.freeDistancePoints
                           : e.claim == OlcClaimKind::FreeTriangle ? e.freeTrianglePoints
                                                                   : e.faiTrianglePoints;
    const double sampledClaim =
        std::max({sampled.freeDistancePoints, MeetsOlcRules(sampled.freeTriangle, false) ? sampled.freeTrianglePoints : 0.0,
                  MeetsOlcRules(sampled.faiTriangle, true) ? sampled.faiTrianglePoints : 0.0});
    EXPECT_GE(claimed, sampledClaim) << file;
  }
}

TEST(OlcScoring, ProgressCountsUnitsOfTheStage) {
  OlcProgress progress;
  EXPECT_EQ(progress.percent(), -1);
  progress.total = 10;
  progress.stepsPerUnit = 1000000;
  progress.steps = 4499999;  // 4 whole units
  EXPECT_EQ(progress.percent(), 40);
  progress.steps = 10000000;
  EXPECT_EQ(progress.percent(), 100);
}

}  // namespace
}  // namespace logvane::analysis
