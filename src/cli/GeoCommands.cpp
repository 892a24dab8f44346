#include "cli/GeoCommands.h"

#include <cstdio>
#include <optional>

#include "cli/Json.h"
#include "core/GeoText.h"
#include "core/Geodesy.h"

namespace logvane::cli {

namespace {

using core::Axis;

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// One field of a command, with the caption and messages that name it.
struct Field {
  std::string_view caption;
  std::string_view missing;
  std::string_view bad;
};

constexpr Field kLatitude{"Decoding latitude string", "Missing latitude input", "Bad latitude input"};
constexpr Field kLongitude{"Decoding longitude string", "Missing longitude input",
                           "Bad longitude input"};
constexpr Field kZone{"Decoding zone string", "Missing zone input", "Bad zone input"};
constexpr Field kEasting{"Decoding easting string", "Missing easting input", "Bad easting input"};
constexpr Field kNorthing{"Decoding northing string", "Missing northing input",
                          "Bad northing input"};

constexpr Field kFromLatitude{"Reading FROM latitude", kLatitude.missing, kLatitude.bad};
constexpr Field kFromLongitude{"Reading FROM longitude", kLongitude.missing, kLongitude.bad};
constexpr Field kToLatitude{"Reading TO latitude", kLatitude.missing, kLatitude.bad};
constexpr Field kToLongitude{"Reading TO longitude", kLongitude.missing, kLongitude.bad};

// Reads the fields one after the other; the first failure is reported and
// stops the reading.
class FieldReader {
 public:
  FieldReader(const CliOptions& options, std::ostream& out, std::ostream& err)
      : options_(options), out_(out), err_(err) {}

  bool failed() const { return failed_; }
  int exitCode() const { return kExitUsage; }

  double angle(const std::string& text, Axis axis, const Field& field) {
    double radians = 0.0;
    if (check(text, field) && core::ParseLatLonText(text, axis, radians) != 0) {
      fail(field.caption, field.bad);
    }
    return radians;
  }

  double decimal(const std::string& text, const Field& field) {
    double value = 0.0;
    if (check(text, field) && core::ParseDecimalText(text, value) != 0) {
      fail(field.caption, field.bad);
    }
    return value;
  }

  // An empty zone is allowed when optional and gives zone 0.
  void zone(const std::string& text, const Field& field, bool optional, std::int32_t& zone,
            char& band) {
    if (failed_) {
      return;
    }
    if (optional && IsBlank(text)) {
      zone = 0;
      return;
    }
    if (check(text, field) && core::ParseUtmZoneText(text, zone, band) != 0) {
      fail(field.caption, field.bad);
    }
  }

 private:
  bool check(const std::string& text, const Field& field) {
    if (failed_) {
      return false;
    }
    if (IsBlank(text)) {
      fail(field.caption, field.missing);
      return false;
    }
    return true;
  }

  void fail(std::string_view caption, std::string_view message) {
    failed_ = true;
    ReportError(options_, out_, err_, caption, message, kExitUsage);
  }

  const CliOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  bool failed_ = false;
};

}  // namespace

int RunDistance(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
                std::ostream& err) {
  if (args.size() != 4) {
    return ReportUsage(options, out, err, "distance");
  }
  FieldReader reader(options, out, err);
  core::GeoPosition from;
  core::GeoPosition to;
  from.latitude = reader.angle(args[0], Axis::Latitude, kFromLatitude);
  from.longitude = reader.angle(args[1], Axis::Longitude, kFromLongitude);
  to.latitude = reader.angle(args[2], Axis::Latitude, kToLatitude);
  to.longitude = reader.angle(args[3], Axis::Longitude, kToLongitude);
  if (reader.failed()) {
    return reader.exitCode();
  }
  const std::optional<double> distance = core::GeodesicDistance(from, to);
  if (!distance) {
    if (options.json) {
      return ReportError(options, out, err, "Calculate distance", "Error", kExitFailed);
    }
    out << "Error\n";
    return kExitFailed;
  }
  if (options.json) {
    JsonObject json;
    json.add("distance_m", *distance);
    out << json.text() << '\n';
  } else {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", *distance);
    out << buffer << '\n';
  }
  return kExitOk;
}

int RunUtm(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
           std::ostream& err) {
  if (args.size() != 2 && args.size() != 3) {
    return ReportUsage(options, out, err, "utm");
  }
  FieldReader reader(options, out, err);
  core::GeoPosition position;
  position.latitude = reader.angle(args[0], Axis::Latitude, kLatitude);
  position.longitude = reader.angle(args[1], Axis::Longitude, kLongitude);
  std::int32_t zone = 0;
  char band = 'N';
  reader.zone(args.size() == 3 ? args[2] : std::string(), kZone, true, zone, band);
  if (reader.failed()) {
    return reader.exitCode();
  }
  const core::UtmPosition utm = core::LatLonToUtm(position, zone);
  const std::string zoneText = core::FormatUtmZone(utm.zone, utm.band);
  if (options.json) {
    JsonObject json;
    json.add("zone", zoneText);
    json.add("easting", utm.easting);
    json.add("northing", utm.northing);
    out << json.text() << '\n';
  } else {
    out << zoneText << ' ' << core::FormatUtmMetres(utm.easting) << ' '
        << core::FormatUtmMetres(utm.northing) << '\n';
  }
  return kExitOk;
}

int RunGeo(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
           std::ostream& err) {
  if (args.size() != 3) {
    return ReportUsage(options, out, err, "geo");
  }
  FieldReader reader(options, out, err);
  core::UtmPosition utm;
  reader.zone(args[0], kZone, false, utm.zone, utm.band);
  utm.easting = reader.decimal(args[1], kEasting);
  utm.northing = reader.decimal(args[2], kNorthing);
  if (reader.failed()) {
    return reader.exitCode();
  }
  const core::GeoPosition position = core::UtmToLatLon(utm);
  if (options.json) {
    JsonObject json;
    json.add("latitude_deg", position.latitude / core::kDegreesToRadians);
    json.add("longitude_deg", position.longitude / core::kDegreesToRadians);
    out << json.text() << '\n';
  } else {
    out << core::FormatArcSeconds(position.latitude, Axis::Latitude) << '\n'
        << core::FormatArcSeconds(position.longitude, Axis::Longitude) << '\n';
  }
  return kExitOk;
}

}  // namespace logvane::cli
