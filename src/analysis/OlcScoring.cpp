/*
 * Runs the scoring of a flight as fixed stages over one prepared distance matrix. Searches work
 * coarsely on the matrix's samples, ToPositions turns the sample indexes they find into track
 * indexes, and a refinement on the full track gives the distances that are kept. OlcResults fills
 * up stage by stage and goes to the receiver after each find, while OlcProgress carries the
 * counters that percent() may read from another thread. The claim is chosen last, because it
 * compares the points of the refined results.
 */
#include "analysis/OlcScoring.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "analysis/CoarseSearch.h"
#include "analysis/OlcSearch.h"
#include "analysis/Refinement.h"
#include "analysis/Workers.h"

namespace logvane::analysis {

namespace {

// total goes to 0 first and gets its new value last, so a reader that finds 0 shows no figure
// while the other two counters change.
void StartStage(OlcProgress& progress, std::int64_t stepsPerUnit, std::int64_t total) {
  progress.total.store(0);
  progress.steps.store(0);
  progress.stepsPerUnit.store(stepsPerUnit);
  progress.total.store(total);
}

// ac runs from start to finish and is only the check value; sum() leaves it out.
OlcOutAndReturn MakeOlcOutAndReturn(std::span<const core::GeoPosition> positions,
                                    const std::array<std::int32_t, 3>& indexes) {
  auto distance = [&](std::int32_t a, std::int32_t b) {
    return core::GeodesicDistanceOrZero(positions[static_cast<std::size_t>(a)],
                                        positions[static_cast<std::size_t>(b)]);
  };
  return {indexes, distance(indexes[0], indexes[1]), distance(indexes[1], indexes[2]),
          distance(indexes[0], indexes[2])};
}

// Sets triangle and points together so they cannot disagree. A result of 100000 m gives 175 points
// as a free triangle and 200 as an FAI triangle.
void SetTriangle(OlcResults& results, bool fai, const Triangle& triangle) {
  (fai ? results.faiTriangle : results.freeTriangle) = triangle;
  (fai ? results.faiTrianglePoints : results.freeTrianglePoints) =
      triangle.result * (fai ? kFaiTrianglePoints : kFreeTrianglePoints);
}

}  // namespace

int OlcProgress::percent() const {
  const std::int64_t units = total.load();
  if (units <= 0) return -1;
  const std::int64_t per = stepsPerUnit.load();
  // The integer division counts whole units only: 1234567 steps at 100000 per unit are 12 units,
  // and of a total of 20 that shows 60.
  const double done = static_cast<double>(steps.load() / (per > 0 ? per : 1));
  return static_cast<int>(done / static_cast<double>(units) * 100.0 + 0.5);
}

// Ties go towards the triangles: 300, 300 and 250 points (free distance, free triangle, FAI) claim
// the free triangle, and any tie for the top with the FAI triangle claims the latter. With no
// points at all the claim is also FAI.
void ChooseOlcClaim(OlcResults& r) {
  const double fd = r.freeDistancePoints;
  const double ft = r.freeTrianglePoints;
  const double fai = r.faiTrianglePoints;
  if (fd > ft && fd > fai) {
    r.claim = OlcClaimKind::FreeDistance;
    r.claimIndexes = r.freeDistance.indexes;
  } else if (ft >= fd && ft > fai) {
    r.claim = OlcClaimKind::FreeTriangle;
    r.claimIndexes = r.freeTriangle.indexes;
  } else {
    r.claim = OlcClaimKind::FaiTriangle;
    r.claimIndexes = r.faiTriangle.indexes;
  }
}

// Reads the claim, so ChooseOlcClaim must have run on these results.
std::string OlcFinalResultText(const OlcResults& r) {
  const char* format = r.claim == OlcClaimKind::FreeDistance   ? "Best result is free distance with %.2f points"
                       : r.claim == OlcClaimKind::FreeTriangle ? "Best result is free triangle with %.2f points"
                                                               : "Best result is FAI triangle with %.2f points";
  const double points = r.claim == OlcClaimKind::FreeDistance   ? r.freeDistancePoints
                        : r.claim == OlcClaimKind::FreeTriangle ? r.freeTrianglePoints
                                                                : r.faiTrianglePoints;
  char text[96];
  std::snprintf(text, sizeof text, format, points);
  return text;
}

std::unique_ptr<DistanceMatrix> PrepareOlcMatrix(std::span<const core::TrackPoint> points) {
  try {
    // Only a failed allocation becomes a null pointer; other exceptions pass through to the
    // caller.
    return std::make_unique<DistanceMatrix>(ProjectSamples(points));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

OlcRunEnd RunOlcSearches(std::span<const core::TrackPoint> points, DistanceMatrix& m, const std::atomic<bool>& halt,
                         OlcProgress& progress, OlcReceiver& receiver, OlcResults& results, int threads) {
  threads = WorkerCount(threads);
  // After a halt, results holds just what this run had reached, possibly with unrefined triangles.
  results = {};
  std::vector<core::GeoPosition> positions;
  positions.reserve(points.size());
  // Keeps the order of points, so one index serves both arrays.
  for (const core::TrackPoint& p : points) positions.push_back(core::SemicirclesToRadians({p.latitude, p.longitude}));
  // 64 bits are needed for the products below: 2000 samples make n * (n - 1) * (n - 2) about 8e9.
  const std::int64_t n = m.size();
  auto halted = [&](const char* text) {
    receiver.showStatus(text);
    return OlcRunEnd::Halted;
  };

  // 1. The matrix: one unit per 100000 pairs.
  receiver.showStatus(kOlcMatrixText);
  // 2000 samples have 2001000 pairs, which gives 20 units; below 447 samples the total is 0 and no
  // figure shows.
  StartStage(progress, 100000, static_cast<std::int64_t>(static_cast<double>(n * (n + 1) / 2) * 1e-5));
  if (!m.computeDistances(threads, &halt, &progress.steps)) return halted(kOlcMatrixHaltedText);
  // 2. The closing tables of the triangle search.
  m.computeClosingTables();

  // 3. The greatest distances over two and five positions.
  receiver.showStatus(kOlcMaxDistanceText);
  // A total of 0 blanks the figure until the triangle stage starts its own.
  StartStage(progress, 1, 0);
  const std::array<std::int32_t, 5> two = ToPositions(m, SearchFreeDistance(m, 2));
  results.maxDistance = MakeFreeDistance(positions, RefineFreeDistance(positions, two, 2), 2);
  receiver.showSection(OlcSection::MaxDistance, results);
  const std::array<std::int32_t, 5> fiveSamples = SearchFreeDistance(m, 5, &halt);
  // The samples carry no halted mark, so the flag itself is checked before they are used. The
  // two-point search above takes no flag, and a halt during it is noticed here too.
  if (halt.load()) return halted(kOlcMaxDistanceHaltedText);
  const std::array<std::int32_t, 5> five = ToPositions(m, fiveSamples);
  results.freeDistance = MakeFreeDistance(positions, RefineFreeDistance(positions, five, 5), 5);
  results.freeDistancePoints = results.freeDistance.sum * kFreeDistancePoints;
  receiver.showSection(OlcSection::FreeDistance, results);

  // 4. The out-and-return, shown without points.
  receiver.showStatus(kOlcOutAndReturnText);
  const OlcCoarseOutAndReturn coarseReturn = SearchOlcOutAndReturn(m, halt, threads);
  if (coarseReturn.halted) return halted(kOlcOutAndReturnHaltedText);
  // Without a find, hasOutAndReturn stays false and the section is not reported.
  if (coarseReturn.score >= 1) {
    const std::array<std::int32_t, 3> coarse = ToPositions(m, coarseReturn.samples);
    results.hasOutAndReturn = true;
    results.outAndReturn = MakeOlcOutAndReturn(positions, RefineOlcOutAndReturn(positions, coarse));
    receiver.showSection(OlcSection::OutAndReturn, results);
  }

  // 5. The triangles: one unit per 1000000 second corners.
  receiver.showStatus(kOlcTriangleText);
  // The factor is a sixth of a millionth: n * (n - 1) * (n - 2) / 6 corner triples, in units of a
  // million. 2000 samples give 1331 units.
  StartStage(progress, 1000000,
             static_cast<std::int64_t>(static_cast<double>(n * (n - 1) * (n - 2)) * 1.6666666666666668e-07));
  OlcTriangleProgress triangleProgress;
  triangleProgress.innerSteps = &progress.steps;
  triangleProgress.improved = [&](bool fai, std::int32_t, const std::array<std::int32_t, 5>& samples) {
    // The best so far, unrefined, in its section; the receiver is told on
    // one thread at a time.
    SetTriangle(results, fai, MakeTriangle(positions, ToPositions(m, samples)));
    receiver.showSection(fai ? OlcSection::FaiTriangle : OlcSection::FreeTriangle, results);
  };
  const CoarseTriangles triangles = SearchOlcTriangles(m, halt, threads, triangleProgress);
  if (triangles.halted) return halted(kOlcTriangleHaltedText);
  // Replaces the interim bests with refined triangles. A kind that never closed keeps the default
  // triangle and is still reported.
  for (const bool fai : {false, true}) {
    const CoarseTriangle& coarse = fai ? triangles.fai : triangles.flat;
    Triangle triangle;
    if (coarse.score > 0) {
      triangle = MakeTriangle(positions, RefineOlcTriangle(positions, ToPositions(m, coarse.samples), fai));
    }
    SetTriangle(results, fai, triangle);
    receiver.showSection(fai ? OlcSection::FaiTriangle : OlcSection::FreeTriangle, results);
  }

  // 6. Completion and the claim.
  receiver.showStatus(kOlcCompletedText);
  StartStage(progress, 1, 0);
  ChooseOlcClaim(results);
  receiver.showSection(OlcSection::FinalResult, results);
  return OlcRunEnd::Completed;
}

int ScoreOlc(std::span<const core::TrackPoint> points, OlcResults& results, std::int32_t& samples, int threads) {
  class Silent final : public OlcReceiver {
   public:
    void showStatus(std::string_view) override {}
    void showSection(OlcSection, const OlcResults&) override {}
  } silent;
  // On failure this returns before samples and results are touched.
  std::unique_ptr<DistanceMatrix> matrix = PrepareOlcMatrix(points);
  if (matrix == nullptr) return -1;
  samples = matrix->size();
  const std::atomic<bool> never{false};
  OlcProgress progress;
  RunOlcSearches(points, *matrix, never, progress, silent, results, threads);
  return 0;
}

}  // namespace logvane::analysis
