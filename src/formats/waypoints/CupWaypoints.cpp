// SeeYou CUP files: a header line, then one line per waypoint with
// comma-separated fields (the title and other texts in double quotes, which
// may hold commas). Lines that do not start with a quoted title (comments,
// markers) are passed over; the task section at the end holds no
// waypoints.

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/GeoText.h"
#include "core/Geodesy.h"
#include "core/NumberText.h"
#include "formats/waypoints/WaypointFile.h"

namespace logvane::formats::waypoints {

namespace {

// Compared with the start of the line only, so text after the marker does no harm.
constexpr std::string_view kTaskSection = "-----Related Tasks-----";

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A quoted code gives the text between its quotes.
std::string_view Unquoted(std::string_view field) {
  // Blanks after the closing quote would hide it from the test below, so they go first. A field
  // with only one quote is returned as it is.
  field = TrimTrailingBlanks(field);
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') return field.substr(1, field.size() - 2);
  return field;
}

// Metres when the field ends in "m"; without an "m" (feet) 0.
bool ReadElevation(std::string_view field, std::int32_t& metres) {
  field = TrimTrailingBlanks(field);
  const std::size_t m = field.find('m');
  // An empty field also ends here and gives altitude 0 rather than an error.
  if (m == std::string_view::npos) {
    metres = 0;
    return true;
  }
  // The "m" must be the last character: "350.0m" is read, "350mi" makes the line bad.
  if (m + 1 != field.size()) return false;
  double value = 0.0;
  if (core::ParseSignedDecimal(field.substr(0, m), value) != 0) return false;
  // No value comes back when the number cannot be rounded to an altitude, and the line is then
  // refused.
  const std::optional<std::int32_t> rounded = RoundHalfAway(value);
  if (!rounded) return false;
  metres = *rounded;
  return true;
}

bool ReadAngle(std::string_view field, core::Axis axis, core::Semicircle& value) {
  double radians = 0.0;
  if (core::ParseNmeaLatLon(field, axis, radians) != 0) return false;
  value = core::RadiansToSemicircle(radians);
  return true;
}

}  // namespace

std::int32_t ReadCupWaypoints(WaypointRead& read, std::string_view text, std::vector<core::Waypoint>& out) {
  out.clear();
  out.reserve(20);
  TextLines lines(text);
  // The first line is taken as the header whatever it holds, and a text without lines gives 0
  // waypoints.
  if (!lines.next()) return 0;
  while (const std::optional<std::string_view> line = lines.next()) {
    if (line->starts_with(kTaskSection)) break;
    if (!line->starts_with('"')) continue;
    // One bad line discards the waypoints read so far, so the caller never gets part of a file.
    // The result is whatever badLine returns for the line number.
    const auto bad = [&] {
      out.clear();
      return read.badLine(lines.number());
    };
    const std::vector<std::string_view> fields = CommaFields(*line, true);
    // The line is known to start with a quote, so dropping one character removes just that.
    std::string_view title = fields[0].substr(1);
    while (title.starts_with(' ')) title.remove_prefix(1);
    const std::size_t close = title.find('"');
    if (close == std::string_view::npos) return bad();
    title = title.substr(0, close);
    // Only fields up to index 5 are used, but a line with fewer than 10 is treated as damaged. The
    // check also guards the indexing below.
    if (fields.size() < 10) return bad();

    core::Waypoint waypoint = read.newWaypoint();
    // Only the comment is cut to the maximum length. The full title remains available as a
    // substitute for an empty code.
    waypoint.comment.assign(title.substr(0, core::kWaypointCommentMax));
    std::string_view code = Unquoted(fields[1]);
    if (code.empty()) code = title;
    // Skip leaves out this waypoint and reads on, without checking its position. Cancel and Bad
    // both end the read with nothing kept.
    switch (read.takeId(code, waypoint.id)) {
      case WaypointRead::IdOutcome::Taken:
        break;
      case WaypointRead::IdOutcome::Skip:
        continue;
      case WaypointRead::IdOutcome::Cancel:
      case WaypointRead::IdOutcome::Bad:
        return bad();
    }
    if (!ReadAngle(fields[3], core::Axis::Latitude, waypoint.latitude) ||
        !ReadAngle(fields[4], core::Axis::Longitude, waypoint.longitude) ||
        !ReadElevation(fields[5], waypoint.altitude)) {
      return bad();
    }
    out.push_back(std::move(waypoint));
  }
  return static_cast<std::int32_t>(out.size());
}

int WriteCupWaypoints(std::span<const core::Waypoint> waypoints, std::string& text) {
  text = "Title,Code,Country,Latitude,Longitude,Elevation,Style,Direction,Length,Frequency,Description\r\n";
  for (const core::Waypoint& waypoint : waypoints) {
    // Thousandths of a minute in whole numbers keep the rounding in one place, so the minutes
    // cannot print as 60.000. 2730456 gives 45 degrees and 30.456 minutes, written 4530.456N.
    const core::IntegerPosition milli =
        core::SemicirclesToMilliMinutes({waypoint.latitude, waypoint.longitude});
    const std::int32_t lat = std::abs(milli.latitude);
    const std::int32_t lon = std::abs(milli.longitude);
    // A waypoint without a comment gets its id as title, because the reader needs a quoted title
    // to accept a line.
    const std::string& title = waypoint.comment.empty() ? waypoint.id : waypoint.comment;
    char position[64];
    // The letter comes from the sign of the rounded value, so a position that rounds to zero is
    // written as N or E.
    std::snprintf(position, sizeof position, "%02d%02d.%03d%c,%03d%02d.%03d%c,%d.0m", lat / 60000, lat / 1000 % 60,
                  lat % 1000, milli.latitude < 0 ? 'S' : 'N', lon / 60000, lon / 1000 % 60, lon % 1000,
                  milli.longitude < 0 ? 'W' : 'E', waypoint.altitude);
    // The empty fields keep the eleven columns of the header; the reader asks for at least ten.
    text += "\"" + title + "\"," + waypoint.id + ",," + position + ",1,,,,\r\n";
  }
  return 0;
}

}  // namespace logvane::formats::waypoints
