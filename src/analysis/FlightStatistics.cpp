/*
 * Turns a recorded track into flight figures and then into display text. ComputeFlightStatistics
 * derives times, heights, speeds and climb rates from the record's points, and OptimiseDistances
 * adds the free distances; both store their results in the same FlightStatistics record. The text
 * functions only read that record, so the matching computation has to run first. The 19-line text
 * starts from InitialStatisticsText, whose lines are then overwritten by index in FillSummaryLines
 * and FillDistanceLines, while SummaryFieldsOf and the row functions give the same figures as
 * separate strings.
 */
#include "analysis/FlightStatistics.h"

#include <algorithm>
#include <cstdio>

#include "core/GeoText.h"
#include "core/Geodesy.h"

namespace logvane::analysis {

namespace {

// Rounds heights from zero up to the nearest metre, halves upward: 1234 dm gives 1239 / 10 = 123
// m, 1235 dm gives 1240 / 10 = 124 m.
std::int32_t HeightMetres(std::int32_t decimetres) { return (decimetres + 5) / 10; }

core::GeoPosition PositionOf(const core::TrackPoint& p) {
  return core::SemicirclesToRadians({p.latitude, p.longitude});
}

// printf into a line of at most 80 bytes with its terminator.
template <typename... Args>
std::string Line(const char* format, Args... args) {
  // snprintf cuts anything beyond 79 characters, and a cut line would lose its closing CR LF
  // first, so longer formats need a larger buffer.
  char text[80];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

core::CalendarTime Calendar(core::GpsTime time) {
  core::CalendarTime c;
  core::GpsTimeToCalendar(time, c);
  return c;
}

// Adding a half before the truncating cast rounds to nearest for values from zero up, such as the
// speeds passed here: 41.5 gives 42.
int Whole(double value) { return static_cast<int>(value + 0.5); }

}  // namespace

// Relies on the points being in time order: the first and last give start and finish, and the
// unsigned duration would wrap if the last were earlier. With no points the record is left as it
// was.
void ComputeFlightStatistics(FlightStatistics& r) {
  const std::vector<core::TrackPoint>& p = r.points;
  if (p.empty()) return;
  r.startTime = p.front().time;
  r.endTime = p.back().time;
  r.duration = r.endTime - r.startTime;

  // Both start values lie beyond the altitudes expected in decimetres, so the first point replaces
  // them.
  std::int32_t highest = -1000000;
  std::int32_t lowest = 1000000;
  for (const core::TrackPoint& point : p) {
    highest = std::max(highest, point.gpsAltitude);
    lowest = std::min(lowest, point.gpsAltitude);
  }
  r.maxHeight = HeightMetres(highest);
  r.minHeight = HeightMetres(lowest);

  r.totalDistance = 0.0;
  r.topSpeed = 0.0;
  r.maxMeanSpeed = 0.0;
  r.minClimbRate = 0.0;
  r.maxClimbRate = 0.0;
  const auto count = static_cast<std::int32_t>(p.size());
  for (std::int32_t i = 1; i < count; ++i) {
    const auto u = static_cast<std::size_t>(i);
    r.totalDistance += core::GeodesicDistanceOrZero(PositionOf(p[u - 1]), PositionOf(p[u]));
    // Elapsed time is taken to the point before i, so a window is measured only when that earlier
    // point is already past the window's length. With one point per second, the 10 s speed is
    // first taken at i = 12, where point 11 gives since = 11.
    const std::uint32_t since = p[u - 1].time - p[0].time;
    if (since > 10) r.topSpeed = std::max(r.topSpeed, core::WindowSpeed10(p.data(), i));
    if (since > 60) {
      const core::SpeedAndClimb window = core::WindowSpeedAndClimb(p.data(), i);
      r.maxMeanSpeed = std::max(r.maxMeanSpeed, window.speedKmh);
      // Both climb extremes start at 0, so a flight that never sinks keeps a minimum of 0 and one
      // that never climbs keeps a maximum of 0.
      r.minClimbRate = std::min(r.minClimbRate, window.climbMs);
      r.maxClimbRate = std::max(r.maxClimbRate, window.climbMs);
    }
  }
  // A track without duration has no average speed (rather than a division by 0).
  r.averageSpeed = r.duration == 0 ? 0.0 : r.totalDistance / r.duration * 3.6;
  // The minimum is never above 0 and the maximum never below it, so only the outer bound of each
  // clamp can take effect.
  r.minClimbRate = std::clamp(r.minClimbRate, -9999.0, 9999.0);
  r.maxClimbRate = std::clamp(r.maxClimbRate, -9999.0, 9999.0);
}

// The class number decides both origin fields, but the two sets differ: class 7 counts as coming
// from an instrument yet gets kNoDownloadTime, while class 9 is in neither set. The competition
// flag is always reset.
void SetSourceFields(FlightStatistics& record, const core::TrackLogSource& source, core::GpsTime now) {
  const std::int32_t c = source.logClass;
  const bool downloadedClass = (c >= 1 && c <= 6) || c == 8 || c == 10 || c == 11;
  record.downloaded = downloadedClass ? now : kNoDownloadTime;
  record.fromInstrument = (c >= 1 && c <= 8) || c == 10 || c == 11;
  record.timesAreUtc = source.timesAreUtc;
  record.hasPressureAltitude = source.hasPressureAltitude;
  record.competition = false;
}

int OptimiseDistances(FlightStatistics& record, std::uint32_t gap, const StatusText& status,
                      const std::atomic<bool>* stop, const OptimiserOptions& options) {
  // The call with record.points selects the overload that does the search and writes into
  // record.distances. Any nonzero result becomes -1 and leaves done untouched.
  if (OptimiseDistances(record.points, gap, record.distances, status, stop, options) != 0) return -1;
  record.done = true;
  return 0;
}

StatisticsText InitialStatisticsText() {
  StatisticsText t;
  t[0] = "Flight statistics\r\n\r\n";
  t[7] = "\r\nGreatest distance between any 2 points\r\n\r\n";
  t[8] = t[12] = "Pos.      Time      Latitude         Longitude         Distance\r\n";
  t[9] = " A\r\n";
  t[10] = " B\r\n";
  t[11] = "\r\nGreatest distance using 5 points\r\n\r\n";
  static constexpr const char* kLetters[] = {" A\r\n", " B\r\n", " C\r\n", " D\r\n", " E\r\n"};
  for (int i = 0; i < 5; ++i) t[static_cast<std::size_t>(13 + i)] = kLetters[i];
  t[18] = "Sum\r\n";
  return t;
}

void FillSummaryLines(const FlightStatistics& r, StatisticsText& t) {
  const core::CalendarTime start = Calendar(r.startTime);
  const core::CalendarTime finish = Calendar(r.endTime);
  t[1] = Line("Date                 %4d-%02d-%02d\r\n", int{start.year}, int{start.month}, int{start.day});
  t[2] = Line("Start/finish         %02d:%02d:%02d - %02d:%02d:%02d\r\n", int{start.hour}, int{start.minute},
              int{start.second}, int{finish.hour}, int{finish.minute}, int{finish.second});
  // Hours are not wrapped at 24, while minutes and seconds are remainders: 3725 s gives 1 hour, 62
  // % 60 = 2 minutes and 5 seconds, printed as "1 : 02 : 05".
  t[3] = Line("Duration             %u : %02u : %02u\r\n", r.duration / 3600, r.duration / 60 % 60, r.duration % 60);
  t[4] = Line("Max./min. height     %d / %d m\r\n", r.maxHeight, r.minHeight);
  t[5] = Line("Max. mean/top speed  %d km/h / %d km/h\r\n", Whole(r.maxMeanSpeed), Whole(r.topSpeed));
  t[6] = Line("Total distance       %.1f km\r\n", r.totalDistance * 0.001);
}

DistanceRow MakeDistanceRow(std::span<const core::TrackPoint> points, const char* letter, std::int32_t index,
                            const double* legMetres) {
  DistanceRow row;
  row.letter = letter;
  // An index outside the points, such as a negative one, yields a row with only its letter; the
  // other fields stay empty.
  if (index < 0 || static_cast<std::size_t>(index) >= points.size()) return row;
  const core::TrackPoint& p = points[static_cast<std::size_t>(index)];
  const core::CalendarTime c = Calendar(p.time);
  row.position = std::to_string(index + 1);
  row.time = Line("%02d:%02d:%02d", int{c.hour}, int{c.minute}, int{c.second});
  const core::IntegerPosition centi = core::SemicirclesToCentiArcsec({p.latitude, p.longitude});
  row.latitude = core::FormatDms(centi.latitude, core::Axis::Latitude);
  row.longitude = core::FormatDms(centi.longitude, core::Axis::Longitude);
  // A null leg leaves the distance empty, which RowLine later uses to choose the shorter format.
  if (legMetres != nullptr) row.distance = Line("%.2f", *legMetres * 0.001);
  return row;
}

namespace {

DistanceRow RowOf(const FlightStatistics& r, const char* letter, std::int32_t index, const double* legMetres) {
  return MakeDistanceRow(r.points, letter, index, legMetres);
}

// The number is printed from index rather than from row.position, so the caller must pass the
// index the row was built from.
std::string RowLine(const DistanceRow& row, std::int32_t index) {
  if (row.distance.empty()) {
    return Line(" %s  %4d  %s  %s  %s\r\n", row.letter.c_str(), index + 1, row.time.c_str(), row.latitude.c_str(),
                row.longitude.c_str());
  }
  return Line(" %s  %4d  %s  %s  %s  %s\r\n", row.letter.c_str(), index + 1, row.time.c_str(),
              row.latitude.c_str(), row.longitude.c_str(), row.distance.c_str());
}

}  // namespace

std::vector<DistanceRow> TwoPointRows(const FlightStatistics& r) {
  const FreeDistance& d = r.distances.free2;
  // The first row has no predecessor and so no leg; legs[0] is the distance from A to B.
  return {RowOf(r, "A", d.indexes[0], nullptr), RowOf(r, "B", d.indexes[1], &d.legs[0])};
}

std::vector<DistanceRow> FivePointRows(const FlightStatistics& r) {
  const FreeDistance& d = r.distances.free5;
  static constexpr const char* kLetters[] = {"A", "B", "C", "D", "E"};
  std::vector<DistanceRow> rows;
  // legs[g - 1] leads from the previous point to point g, so B takes legs[0] and E takes legs[3].
  for (std::size_t g = 0; g < 5; ++g) rows.push_back(RowOf(r, kLetters[g], d.indexes[g], g == 0 ? nullptr : &d.legs[g - 1]));
  return rows;
}

std::string FivePointSum(const FlightStatistics& r) { return Line("%.2f", r.distances.free5.sum * 0.001); }

// Does not check done; it prints whatever indexes and legs the record holds at the time.
void FillDistanceLines(const FlightStatistics& r, StatisticsText& t) {
  const std::vector<DistanceRow> two = TwoPointRows(r);
  for (std::size_t g = 0; g < 2; ++g) t[9 + g] = RowLine(two[g], r.distances.free2.indexes[g]);
  const std::vector<DistanceRow> five = FivePointRows(r);
  for (std::size_t g = 0; g < 5; ++g) t[13 + g] = RowLine(five[g], r.distances.free5.indexes[g]);
  // The empty string padded to 50 characters indents the sum toward the distance column.
  t[18] = Line("%50sSum  %s\r\n", "", FivePointSum(r).c_str());
}

std::string JoinStatisticsText(const StatisticsText& text) {
  std::string joined;
  for (const std::string& line : text) joined += line;
  return joined;
}

// Uses the same formats and rounding as FillSummaryLines, without labels and line ends, so a
// change to one has to be made in the other for dialog and text to agree.
SummaryFields SummaryFieldsOf(const FlightStatistics& r) {
  const core::CalendarTime start = Calendar(r.startTime);
  const core::CalendarTime finish = Calendar(r.endTime);
  SummaryFields f;
  f.date = Line("%4d-%02d-%02d", int{start.year}, int{start.month}, int{start.day});
  f.start = Line("%02d:%02d:%02d", int{start.hour}, int{start.minute}, int{start.second});
  f.finish = Line("%02d:%02d:%02d", int{finish.hour}, int{finish.minute}, int{finish.second});
  f.duration = Line("%u : %02u : %02u", r.duration / 3600, r.duration / 60 % 60, r.duration % 60);
  f.maxHeight = Line("%d m", r.maxHeight);
  f.minHeight = Line("%d m", r.minHeight);
  f.maxMeanSpeed = Line("%d km/h", Whole(r.maxMeanSpeed));
  f.topSpeed = Line("%d km/h", Whole(r.topSpeed));
  f.totalDistance = Line("%.1f km", r.totalDistance * 0.001);
  return f;
}

}  // namespace logvane::analysis
