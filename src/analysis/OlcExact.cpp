/*
 * Hands the sampled scoring to the exact engine as its starting point, with the contest's closing
 * and side rules, then turns the distances found into points and a claim.
 */
#include "analysis/OlcExact.h"

namespace logvane::analysis {

int ScoreOlcExact(std::span<const core::TrackPoint> points, const OlcResults& sampled, OlcResults& exact,
                  OlcExactRun& run, const std::atomic<bool>* stop, const ExactProgressCallback& progress,
                  int threads) {
  ExactRules rules;
  rules.gap = 0;  // no fixed gap: the closing is a share of the perimeter
  rules.closingFraction = 0.2;
  rules.faiMinimumFraction = 0.28;
  rules.outAndReturn = false;
  rules.threads = threads;
  DistanceResults seed;
  seed.free2 = sampled.maxDistance;
  seed.free5 = sampled.freeDistance;
  seed.flatTriangle = sampled.freeTriangle;
  seed.faiTriangle = sampled.faiTriangle;
  ExactResults found;
  // Returns before anything is written, so both exact and run keep their old contents on failure.
  if (OptimiseExact(points, rules, found, &seed, stop, progress) != 0) return -1;
  // Copied whole first, so that the out-and-return, which the engine is told to skip, keeps its
  // sampled values.
  exact = sampled;
  exact.maxDistance = found.distances.free2;
  exact.freeDistance = found.distances.free5;
  exact.freeTriangle = found.distances.flatTriangle;
  exact.faiTriangle = found.distances.faiTriangle;
  exact.freeDistancePoints = exact.freeDistance.sum * kFreeDistancePoints;
  exact.freeTrianglePoints = exact.freeTriangle.result * kFreeTrianglePoints;
  exact.faiTrianglePoints = exact.faiTriangle.result * kFaiTrianglePoints;
  // Comes after the points are worked out anew; until then exact still holds the claim copied from
  // sampled.
  ChooseOlcClaim(exact);
  run.proven = found.proven;
  run.halted = found.halted;
  run.seconds = found.seconds;
  return 0;
}

}  // namespace logvane::analysis
