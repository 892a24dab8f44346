#pragma once
// The statistics of one flight: times, heights, speeds, distances, climb
// rates and the optimised distances, as the statistics dialog shows them,
// the KML writer prints them and the competition save files them.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/DistanceOptimiser.h"
#include "analysis/DistanceResults.h"
#include "core/GpsTime.h"
#include "core/TrackLog.h"

namespace logvane::analysis {

// The "downloaded" time of a record whose log did not come from an instrument.
inline constexpr core::GpsTime kNoDownloadTime = 0xFFFFFFFFu;

// The optimised courses of a finished computation, as positions of the
// analysed track: the five points of the greatest free distance, and the
// three corners of the FAI triangle (else the flat one) when one closed.
struct OptimisedCourse {
  std::vector<core::TrackPoint> freeDistance;
  std::vector<core::TrackPoint> triangle;
  bool empty() const { return freeDistance.empty(); }
};

struct FlightStatistics {
  std::vector<core::TrackPoint> points;  // the positions analysed, in time order
  bool done = false;  // the optimiser's searches have all ended
  core::GpsTime startTime = 0;
  core::GpsTime endTime = 0;
  std::uint32_t duration = 0;  // seconds
  core::GpsTime downloaded = kNoDownloadTime;
  bool fromInstrument = false;
  bool competition = false;
  std::int32_t compPilotId = -1;
  std::int32_t civlPilotId = -1;
  bool timesAreUtc = false;
  bool hasPressureAltitude = false;
  std::int32_t minHeight = 0;  // metres
  std::int32_t maxHeight = 0;
  double topSpeed = 0.0;  // km/h over 10 s
  double maxMeanSpeed = 0.0;  // km/h over 60 s
  double totalDistance = 0.0;  // metres
  double averageSpeed = 0.0;  // km/h
  double minClimbRate = 0.0;  // m/s over 60 s, -9999..0
  double maxClimbRate = 0.0;  // m/s over 60 s, 0..9999
  DistanceResults distances;

  std::int32_t count() const { return static_cast<std::int32_t>(points.size()); }
};

// Fills the times, heights, speeds, total distance and climb rates from
// the points (at least one).
void ComputeFlightStatistics(FlightStatistics& record);

// Fills downloaded, fromInstrument, timesAreUtc and hasPressureAltitude
// from the track log's source; now is the current time.
void SetSourceFields(FlightStatistics& record, const core::TrackLogSource& source, core::GpsTime now);

// Runs the optimiser on the record's points and sets done; -1 when its
// tables cannot be allocated (done stays false).
int OptimiseDistances(FlightStatistics& record, std::uint32_t gap, const StatusText& status,
                      const std::atomic<bool>* stop, const OptimiserOptions& options = {});

// The statistics text of the dialog and the clipboard: 19 lines, each
// ending in CR LF, filled as the figures become known.
inline constexpr std::size_t kStatisticsLines = 19;
using StatisticsText = std::array<std::string, kStatisticsLines>;

// The fixed lines, the rows waiting for the optimiser.
StatisticsText InitialStatisticsText();
// Lines 1 to 6 from the computed figures.
void FillSummaryLines(const FlightStatistics& record, StatisticsText& text);
// Lines 9, 10 and 13 to 18 from the two-point and five-point results.
void FillDistanceLines(const FlightStatistics& record, StatisticsText& text);
// The lines in order, as the clipboard gets them.
std::string JoinStatisticsText(const StatisticsText& text);

// What the dialog's fields show.
struct SummaryFields {
  std::string date;  // "Date (UTC)"
  std::string start;  // "Start / Finish (UTC)"
  std::string finish;
  std::string duration;  // "Duration (hh:mm:ss)"
  std::string maxHeight;  // "Max./ min. height"
  std::string minHeight;
  std::string maxMeanSpeed;  // "Max. mean/top speed"
  std::string topSpeed;
  std::string totalDistance;  // "Total distance"
};
SummaryFields SummaryFieldsOf(const FlightStatistics& record);

// One row of the dialog's distance tables.
struct DistanceRow {
  std::string letter;  // "A" .. "E"
  std::string position;  // 1-based
  std::string time;  // "%02d:%02d:%02d"
  std::string latitude;  // FormatDms
  std::string longitude;
  std::string distance;  // "%.2f" km from the previous row; empty for A
};
// The row of position index (none outside points) with its leg from the
// previous row in metres, or none.
DistanceRow MakeDistanceRow(std::span<const core::TrackPoint> points, const char* letter, std::int32_t index,
                            const double* legMetres);
// The rows of the two-point table (A, B) and of the five-point table (A to E).
std::vector<DistanceRow> TwoPointRows(const FlightStatistics& record);
std::vector<DistanceRow> FivePointRows(const FlightStatistics& record);
// "%.2f" of the five-point sum in km.
std::string FivePointSum(const FlightStatistics& record);

}  // namespace logvane::analysis
