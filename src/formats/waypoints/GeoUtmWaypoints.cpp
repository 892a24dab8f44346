// The GEO ("$FormatGEO") and UTM ("$FormatUTM") waypoint files: one
// header line, then one line per waypoint with blank-separated fields and
// the comment as the rest of the line.

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/GeoText.h"
#include "core/Geodesy.h"
#include "core/NumberText.h"
#include "formats/waypoints/WaypointFile.h"

namespace logvane::formats::waypoints {

namespace {

// Half a turn in radians, used to bring UTM results into the range of longitudes.
constexpr double kPi = 3.14159265358979323846;

// The altitude of a GEO line: a decimal number, negative giving 0.
bool ReadGeoAltitude(std::string_view token, std::int32_t& metres) {
  double value = 0.0;
  if (core::ParseSignedDecimal(token, value) != 0) return false;
  if (value < 0) value = 0;
  // The bound leaves room for the added 0.5 to be cut off within 32 bits. Written with "!", the
  // test also refuses a value that is not a number.
  if (!(value < 2147483647.0)) return false;
  metres = static_cast<std::int32_t>(value + 0.5);
  return true;
}

// A GEO position field: the hemisphere letter and degrees, minutes and
// seconds, followed by a blank.
bool ReadGeoAngle(Tokens& tokens, core::Axis axis, core::Semicircle& value) {
  const std::string_view rest = tokens.rest();
  const std::optional<core::GeoDmsValue> angle = core::ParseGeoDms(rest, axis);
  // The end is compared with the size before the character there is read. An angle that runs to
  // the end of the line is refused, as more fields must follow.
  if (!angle || angle->end >= rest.size() || rest[angle->end] != ' ') return false;
  value = DegreesToSemicircle(angle->degrees);
  // Skips the angle and its blank together, so the next field starts at the following character.
  // On failure the tokens are not moved.
  tokens.skip(angle->end + 1);
  return true;
}

// Runs one line reader over the lines after the header.
template <typename LineReader>
std::int32_t ReadLines(WaypointRead& read, std::string_view text, std::vector<core::Waypoint>& out,
                       LineReader readLine) {
  out.clear();
  out.reserve(20);
  TextLines lines(text);
  // The header is passed over without a look at its text, so the caller must already have chosen
  // the right format.
  if (!lines.next()) return 0;
  while (const std::optional<std::string_view> line = lines.next()) {
    // id, position and comment are taken from the same Tokens object in turn. The line reader must
    // consume exactly its own fields, because whatever it leaves becomes the comment.
    Tokens tokens(*line);
    core::Waypoint waypoint = read.newWaypoint();
    const std::optional<std::string_view> id = tokens.next();
    // Stays Bad when the line has no first field, so an empty line ends the read like any other
    // bad one.
    WaypointRead::IdOutcome outcome = WaypointRead::IdOutcome::Bad;
    if (id) outcome = read.takeId(*id, waypoint.id);
    // Tested before the line reader runs, so the rest of a skipped line is not checked.
    if (outcome == WaypointRead::IdOutcome::Skip) continue;
    if (outcome != WaypointRead::IdOutcome::Taken || !readLine(tokens, waypoint)) {
      // As with CUP files, one bad line discards all waypoints read before it.
      out.clear();
      return read.badLine(lines.number());
    }
    CleanWaypointComment(tokens.rest(), waypoint.comment);
    out.push_back(std::move(waypoint));
  }
  return static_cast<std::int32_t>(out.size());
}

std::string Formatted(const char* format, auto... values) {
  // The first call only measures. Ids and comments come in any length, so a fixed buffer could cut
  // a line short. The second call writes one character more than the size, the closing null, which
  // lands on the string's own terminator.
  const int size = std::snprintf(nullptr, 0, format, values...);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, format, values...);
  return text;
}

}  // namespace

std::int32_t ReadGeoWaypoints(WaypointRead& read, std::string_view text, std::vector<core::Waypoint>& out) {
  return ReadLines(read, text, out, [](Tokens& tokens, core::Waypoint& waypoint) {
    if (!ReadGeoAngle(tokens, core::Axis::Latitude, waypoint.latitude)) return false;
    if (!ReadGeoAngle(tokens, core::Axis::Longitude, waypoint.longitude)) return false;
    const std::optional<std::string_view> altitude = tokens.next();
    return altitude && ReadGeoAltitude(*altitude, waypoint.altitude);
  });
}

std::int32_t ReadUtmWaypoints(WaypointRead& read, std::string_view text, std::vector<core::Waypoint>& out) {
  return ReadLines(read, text, out, [](Tokens& tokens, core::Waypoint& waypoint) {
    core::UtmPosition utm;
    const std::optional<std::string_view> zone = tokens.next();
    // Zone number and band letter form one field, as in "32T".
    if (!zone || core::ParseUtmZoneText(*zone, utm.zone, utm.band) != 0) return false;
    const std::optional<std::string_view> easting = tokens.next();
    if (!easting || core::ParseDecimalText(*easting, utm.easting) != 0) return false;
    // Rough limits in metres that catch swapped or damaged fields before the conversion.
    if (utm.easting < 0 || utm.easting > 1000000) return false;
    const std::optional<std::string_view> northing = tokens.next();
    if (!northing || core::ParseDecimalText(*northing, utm.northing) != 0) return false;
    if (utm.northing < 0 || utm.northing > 2e7) return false;
    const std::optional<std::string_view> altitude = tokens.next();
    std::int32_t metres = 0;
    // Unlike in GEO lines, the altitude must be a whole number here. A negative one is likewise
    // stored as 0.
    if (!altitude || core::ParseSigned(*altitude, metres) != 0) return false;
    waypoint.altitude = metres < 0 ? 0 : metres;
    core::GeoPosition geo = core::UtmToLatLon(utm);
    // Far off its zone's meridian a position may lie beyond 180 degrees:
    // it is the same place the other way round.
    if (geo.longitude > kPi) geo.longitude -= 2 * kPi;
    // Together with the step above, this brings 180.5 degrees to -179.5 and -180.5 to 179.5.
    if (geo.longitude <= -kPi) geo.longitude += 2 * kPi;
    // The strict limits refuse the poles and the 180 degree meridian itself. A result that is not
    // a number fails the comparisons and is refused too.
    if (!(std::fabs(geo.latitude) < kPi / 2 && std::fabs(geo.longitude) < kPi)) return false;
    const core::SemicirclePosition position = core::RadiansToSemicircles(geo);
    waypoint.latitude = position.latitude;
    waypoint.longitude = position.longitude;
    return true;
  });
}

int WriteGeoWaypoints(std::span<const core::Waypoint> waypoints, std::string& text) {
  text = "$FormatGEO\r\n";
  for (const core::Waypoint& waypoint : waypoints) {
    // Hundredths of an arc second are split by whole-number division: 360000 to a degree, 6000 to
    // a minute, 100 to a second. 16381525 gives 45 30 15.25.
    const core::IntegerPosition centi = core::SemicirclesToCentiArcsec({waypoint.latitude, waypoint.longitude});
    const std::int32_t lat = std::abs(centi.latitude);
    const std::int32_t lon = std::abs(centi.longitude);
    text += Formatted("%-10s%c %02d %02d %02d.%02d    %c %03d %02d %02d.%02d %5d  %s\r\n", waypoint.id.c_str(),
                      centi.latitude < 0 ? 'S' : 'N', lat / 360000, lat / 6000 % 60, lat / 100 % 60, lat % 100,
                      centi.longitude < 0 ? 'W' : 'E', lon / 360000, lon / 6000 % 60, lon / 100 % 60, lon % 100,
                      waypoint.altitude, waypoint.comment.c_str());
  }
  return 0;
}

int WriteUtmWaypoints(std::span<const core::Waypoint> waypoints, std::string& text) {
  text = "$FormatUTM\r\n";
  for (const core::Waypoint& waypoint : waypoints) {
    const core::UtmPosition utm =
        core::LatLonToUtm(core::SemicirclesToRadians({waypoint.latitude, waypoint.longitude}), 0);
    // Fills short ids up to nine characters: a three-letter id gets six blanks. The comparison
    // comes first because the subtraction is unsigned and would wrap for a longer id.
    const int padding = waypoint.id.size() < 9 ? static_cast<int>(9 - waypoint.id.size()) : 0;
    // Adding 0.5 before the cut rounds easting and northing to the nearest metre.
    text += Formatted("%s%*s%02d%c   %07d   %07d  %5d  %s\r\n", waypoint.id.c_str(), padding, "", utm.zone, utm.band,
                      static_cast<int>(utm.easting + 0.5), static_cast<int>(utm.northing + 0.5), waypoint.altitude,
                      waypoint.comment.c_str());
  }
  return 0;
}

}  // namespace logvane::formats::waypoints
