#pragma once
// The OLC scoring of one flight: the greatest distance over two positions,
// the free distance over five (start, three turn points, finish), the
// out-and-return that comes back within 400 m, and the free and FAI
// triangles whose start and finish lie closer than 20 % of the perimeter,
// with the contest's points and the claim chosen from them. The searches
// are the optimiser's: the distance matrix over at most 2000 samples, the
// coarse searches on it and the refinement on the full track.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "analysis/DistanceMatrix.h"
#include "analysis/DistanceResults.h"
#include "core/TrackLog.h"

namespace logvane::analysis {

// Fewer positions cannot be scored.
inline constexpr std::int32_t kMinOlcPositions = 5;

// Points per metre.
inline constexpr double kFreeDistancePoints = 0.0015;
inline constexpr double kFreeTrianglePoints = 0.00175;
inline constexpr double kFaiTrianglePoints = 0.002;

// Start A, turn point B, finish C; AC is the check value.
struct OlcOutAndReturn {
  std::array<std::int32_t, 3> indexes{};
  double ab = 0.0;
  double bc = 0.0;
  double ac = 0.0;
  double sum() const { return ab + bc; }
  friend bool operator==(const OlcOutAndReturn&, const OlcOutAndReturn&) = default;
};

enum class OlcClaimKind { FreeDistance, FreeTriangle, FaiTriangle };

struct OlcResults {
  FreeDistance maxDistance;  // two points, A and B
  FreeDistance freeDistance;  // five points, A to E
  bool hasOutAndReturn = false;
  OlcOutAndReturn outAndReturn;
  // Triangle indexes: start D, corners A, B, C, finish E; sides AB, BC,
  // CA; gap DE; result P - DE. Zero when none closed.
  Triangle freeTriangle;
  Triangle faiTriangle;
  double freeDistancePoints = 0.0;
  double freeTrianglePoints = 0.0;
  double faiTrianglePoints = 0.0;
  OlcClaimKind claim = OlcClaimKind::FaiTriangle;
  // w0 (start) to w4 (finish).
  std::array<std::int32_t, 5> claimIndexes{};
  friend bool operator==(const OlcResults&, const OlcResults&) = default;
};

// The claim of the three point values: the free distance when above both
// triangles, else the free triangle when at least the free distance and
// above the FAI triangle, else the FAI triangle; and its five indexes.
void ChooseOlcClaim(OlcResults& results);

// The stages of a run, as the status line names them.
inline constexpr char kOlcMatrixText[] = "Computing distance matrix";
inline constexpr char kOlcMaxDistanceText[] = "Max. distance search";
inline constexpr char kOlcOutAndReturnText[] = "Out-and-return search";
inline constexpr char kOlcTriangleText[] = "Triangle search";
inline constexpr char kOlcCompletedText[] = "Optimization completed";
inline constexpr char kOlcMatrixHaltedText[] = "Computation halted";
inline constexpr char kOlcMaxDistanceHaltedText[] = "Max. distance search aborted";
inline constexpr char kOlcOutAndReturnHaltedText[] = "Out-and-return search aborted";
inline constexpr char kOlcTriangleHaltedText[] = "Triangle search aborted";

// How far the current stage has come: steps done (pairs of the matrix,
// second corners of the triangle search), stepsPerUnit of them making one
// unit of the total; a total of 0 shows no figure.
struct OlcProgress {
  std::atomic<std::int64_t> steps{0};
  std::atomic<std::int64_t> stepsPerUnit{1};
  std::atomic<std::int64_t> total{0};
  // Per cent done, rounded; -1 when there is no figure.
  int percent() const;
};

// The sections of the results, as they are shown.
enum class OlcSection { MaxDistance, FreeDistance, OutAndReturn, FreeTriangle, FaiTriangle, FinalResult };

// Receives a run's reports, on the run's thread.
class OlcReceiver {
 public:
  virtual ~OlcReceiver() = default;
  virtual void showStatus(std::string_view text) = 0;
  // The section now holds what results says of it (a triangle section
  // also while the search runs: the best so far, unrefined).
  virtual void showSection(OlcSection section, const OlcResults& results) = 0;
};

// The positions sampled and projected, with the matrix's arrays; nothing
// when they cannot be had.
std::unique_ptr<DistanceMatrix> PrepareOlcMatrix(std::span<const core::TrackPoint> points);

enum class OlcRunEnd { Completed, Halted };

// The stages in order on the prepared matrix of the points (at least 5),
// each polling halt: matrix, closing tables, greatest distances,
// out-and-return, triangles, completion. Halt ends the current stage with
// its aborted text and no later stage runs. threads: workers of the
// searches' outer loops, 0 one per core.
OlcRunEnd RunOlcSearches(std::span<const core::TrackPoint> points, DistanceMatrix& matrix,
                         const std::atomic<bool>& halt, OlcProgress& progress, OlcReceiver& receiver,
                         OlcResults& results, int threads = 0);

// The whole scoring without a receiver or halt, for callers that only
// want the results: 0, or -1 when the matrix cannot be had. samples gets
// the number of samples.
int ScoreOlc(std::span<const core::TrackPoint> points, OlcResults& results, std::int32_t& samples, int threads = 0);

// "Best result is free distance with %.2f points" and the two others.
std::string OlcFinalResultText(const OlcResults& results);

}  // namespace logvane::analysis
