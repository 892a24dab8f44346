// OziExplorer waypoint files: four header lines, then one line of 15
// comma-separated fields per waypoint.

#include <cmath>
#include <cstdio>

#include "core/NumberText.h"
#include "formats/waypoints/WaypointFile.h"

namespace logvane::formats::waypoints {

namespace {

constexpr double kFirstDay = 32873.0;  // 1989-12-31 in days since 1899-12-30
constexpr double kSecondsPerDay = 86400.0;
constexpr std::int32_t kNoAltitudeFeet = -777;

// The date field: days since 1899-12-30; 0 is the time of the read.
bool ReadDate(std::string_view field, core::GpsTime now, core::GpsTime& time) {
  // Example: 32874.5 is 1.5 days after kFirstDay and gives 129600 seconds.
  double days = 0.0;
  if (core::ParseUnsignedDecimal(field, days) != 0) return false;
  if (days == 0.0) {
    time = now;
    return true;
  }
  // Earlier dates become the first day, time 0, instead of a negative count.
  if (days < kFirstDay) days = kFirstDay;
  const double seconds = (days - kFirstDay) * kSecondsPerDay + 0.5;
  // 4294967296 is 2^32, the first count that no longer fits in 32 unsigned bits; it is tested
  // before the conversion, which would be undefined for it.
  if (!(seconds < 4294967296.0)) return false;
  time = static_cast<core::GpsTime>(seconds);
  return true;
}

// Feet truncated to a whole number; -777 means none.
bool ReadAltitude(std::string_view field, std::int32_t& metres) {
  double feet = 0.0;
  if (core::ParseSignedDecimal(field, feet) != 0) return false;
  // Truncated before the comparison, so "-777.0" and "-777.4" both mean no altitude.
  feet = std::trunc(feet);
  // Below 1e9 feet the metres stay near 3e8 and fit in 32 bits.
  if (!(std::fabs(feet) < 1e9)) return false;
  if (feet == kNoAltitudeFeet) {
    metres = 0;
    return true;
  }
  const std::optional<std::int32_t> rounded = RoundHalfAway(feet * 0.3048);
  if (!rounded) return false;
  // Altitudes below sea level are read as 0. Example: 1000.9 feet become 1000, then 304.8 and
  // finally 305 metres.
  metres = *rounded < 0 ? 0 : *rounded;
  return true;
}

bool ReadDegrees(std::string_view field, double limit, core::Semicircle& value) {
  double degrees = 0.0;
  if (core::ParseSignedDecimal(field, degrees) != 0) return false;
  // The limit itself is refused, so 90 degrees of latitude or 180 of longitude makes the line bad.
  if (!(degrees > -limit && degrees < limit)) return false;
  value = DegreesToSemicircle(degrees);
  return true;
}

}  // namespace

std::int32_t ReadOziWaypoints(WaypointRead& read, std::string_view text, std::vector<core::Waypoint>& out) {
  out.clear();
  out.reserve(20);
  TextLines lines(text);
  for (int header = 0; header < 4; ++header) {
    // TextLines passes over empty lines, so these are the first four lines with content. A shorter
    // file counts as one without waypoints.
    if (!lines.next()) return 0;
  }
  while (const std::optional<std::string_view> line = lines.next()) {
    const std::vector<std::string_view> fields = CommaFields(*line);
    const auto bad = [&] {
      out.clear();
      return read.badLine(lines.number());
    };
    // Fields 0 to 9 are required, while the comment (10) and the altitude (14) may be absent.
    if (fields.size() < 10) return bad();
    core::Waypoint waypoint = read.newWaypoint();
    switch (read.takeId(fields[1], waypoint.id)) {
      case WaypointRead::IdOutcome::Taken:
        break;
      case WaypointRead::IdOutcome::Skip:
        continue;
      case WaypointRead::IdOutcome::Cancel:
      case WaypointRead::IdOutcome::Bad:
        return bad();
    }
    std::int32_t symbol = 0;
    if (!ReadDegrees(fields[2], 90.0, waypoint.latitude) || !ReadDegrees(fields[3], 180.0, waypoint.longitude) ||
        !ReadDate(fields[4], read.now(), waypoint.time) || core::ParseUnsigned(fields[5], symbol) != 0) {
      return bad();
    }
    waypoint.symbol = static_cast<std::uint32_t>(symbol);
    // Character 209, written in place of a comma, comes out of the cleaning as "-".
    if (fields.size() > 10) CleanWaypointComment(fields[10], waypoint.comment);
    if (fields.size() > 14 && !ReadAltitude(fields[14], waypoint.altitude)) return bad();
    out.push_back(std::move(waypoint));
  }
  return static_cast<std::int32_t>(out.size());
}

namespace {

// A comma inside a field would end it: OziExplorer files write it as the
// character 209 instead.
std::string WithoutCommas(std::string text) {
  for (char& c : text) {
    if (c == ',') c = '\xD1';
  }
  return text;
}

}  // namespace

int WriteOziWaypoints(std::span<const core::Waypoint> waypoints, std::string& text) {
  text = "OziExplorer Waypoint File Version 1.0\r\nWGS 84\r\nReserved 2\r\nReserved 3\r\n";
  char line[512];
  int number = 0;
  for (const core::Waypoint& waypoint : waypoints) {
    // The reverse of ReadDate. Seven decimals of a day are steps of about 0.009 seconds, so
    // rounding on reading finds the same second. Time 0 is written as 32873.0000000 and not as 0,
    // which would mean the time of the read.
    const double days = static_cast<double>(waypoint.time) / kSecondsPerDay + kFirstDay;
    // Rounding to whole feet shifts the altitude by at most about 0.15 metres, so an altitude
    // above sea level is read back as the same metre.
    const long feet = std::lround(waypoint.altitude * 3.28084);
    // The order of the columns must match ReadOziWaypoints: comment at index 10, feet at 14. The
    // widths 14 and 40 pad short texts but do not cut long ones.
    std::snprintf(line, sizeof line,
                  "%4d,%-14s,%11.6f,%11.6f,%.7f,%u, 1, 3, 0, 65535,%-40s, 0, 0, 0, %ld\r\n", ++number,
                  waypoint.id.c_str(), SemicircleToDegrees(waypoint.latitude),
                  SemicircleToDegrees(waypoint.longitude), days, waypoint.symbol, WithoutCommas(waypoint.comment).c_str(),
                  feet);
    text += line;
  }
  return 0;
}

}  // namespace logvane::formats::waypoints
