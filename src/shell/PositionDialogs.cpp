#include "shell/PositionDialogs.h"

#include <cstdio>
#include <utility>

#include "core/GeoText.h"
#include "core/Geodesy.h"
#include "shell/TextReaders.h"

namespace logvane::shell {

namespace {

ui::Message Stop(const char* text, const char* caption) {
  return ui::Message{text, caption, ui::Buttons::Ok, ui::Icon::Stop, 0};
}

// Reads the fields of one dialog in turn: the first field missing or bad
// stops the reading with its message.
class FieldReader {
 public:
  explicit FieldReader(std::size_t limit) : limit_(limit) {}

  // The field's text, or "Missing input" under the caption.
  std::optional<std::string> text(const std::string& field, const char* caption) {
    if (failure_) return std::nullopt;
    std::string out;
    if (ReadFieldText(field, out, limit_ + 1) == 0) {
      failure_ = Stop("Missing input", caption);
      return std::nullopt;
    }
    return out;
  }
  void angle(const std::string& field, core::Axis axis, const char* caption, const char* bad, double& radians) {
    const std::optional<std::string> t = text(field, caption);
    if (t && core::ParseLatLonText(*t, axis, radians) != 0) failure_ = Stop(bad, caption);
  }
  void zone(const std::string& field, const char* caption, const char* bad, core::UtmPosition& utm) {
    const std::optional<std::string> t = text(field, caption);
    if (t && core::ParseUtmZoneText(*t, utm.zone, utm.band) != 0) failure_ = Stop(bad, caption);
  }
  void metres(const std::string& field, const char* caption, double& value) {
    const std::optional<std::string> t = text(field, caption);
    if (t && core::ParseDecimalText(*t, value) != 0) failure_ = Stop("Bad input", caption);
  }

  const std::optional<ui::Message>& failure() const { return failure_; }

 private:
  std::size_t limit_;
  std::optional<ui::Message> failure_;
};

}  // namespace

PositionFields ShowPosition(core::SemicirclePosition position, bool utm) {
  if (utm) {
    const core::UtmPosition u = core::LatLonToUtm(core::SemicirclesToRadians(position), 0);
    return {core::FormatUtmZone(u.zone, u.band), core::FormatUtmWholeMetres(u.easting),
            core::FormatUtmWholeMetres(u.northing)};
  }
  const core::IntegerPosition centi = core::SemicirclesToCentiArcsec(position);
  return {{}, core::FormatDms(centi.latitude, core::Axis::Latitude),
          core::FormatDms(centi.longitude, core::Axis::Longitude)};
}

PositionLabels PositionFieldLabels(bool utm) {
  if (utm) return {"&Zone", "&Easting", "&Northing", true};
  return {"", "&Latitude", "Lo&ngitude", false};
}

// --- Calculate distance ---

DistanceForm::DistanceForm(const core::WaypointList& waypoints, const DistanceMemory& memory)
    : waypoints_(waypoints.items), memory_(memory) {
  for (const core::Waypoint& w : waypoints_) ids_.push_back(w.id);
  if (!ids_.empty()) {
    fromIndex = 0;
    toIndex = 0;
    const core::Waypoint& first = waypoints_.front();
    memory_.from = memory_.to = {first.latitude, first.longitude};
    fromComment = toComment = first.comment;
  }
  showPositions();
  // Shown positions always read back; nothing to report.
  calculate();
}

void DistanceForm::showPositions() {
  from = ShowPosition(memory_.from, memory_.utm);
  to = ShowPosition(memory_.to, memory_.utm);
}

std::optional<ui::Message> DistanceForm::choose(int index, core::SemicirclePosition& position,
                                                std::string& comment) {
  if (index >= 0 && static_cast<std::size_t>(index) < waypoints_.size()) {
    const core::Waypoint& w = waypoints_[static_cast<std::size_t>(index)];
    position = {w.latitude, w.longitude};
    comment = w.comment;
  }
  showPositions();
  return calculate();
}

std::optional<ui::Message> DistanceForm::chooseFrom(int index) {
  fromIndex = index;
  return choose(index, memory_.from, fromComment);
}

std::optional<ui::Message> DistanceForm::chooseTo(int index) {
  toIndex = index;
  return choose(index, memory_.to, toComment);
}

std::optional<ui::Message> DistanceForm::setUtm(bool utm) {
  memory_.utm = utm;
  showPositions();
  return calculate();
}

std::optional<ui::Message> DistanceForm::calculate() {
  FieldReader reader(kFieldLimit);
  core::GeoPosition a;
  core::GeoPosition b;
  if (memory_.utm) {
    core::UtmPosition ua;
    core::UtmPosition ub;
    reader.zone(from.zone, "Reading FROM zone", "Bad zone input", ua);
    reader.metres(from.first, "Reading FROM easting", ua.easting);
    reader.metres(from.second, "Reading FROM northing", ua.northing);
    reader.zone(to.zone, "Reading TO zone", "Bad input", ub);
    reader.metres(to.first, "Reading TO easting", ub.easting);
    reader.metres(to.second, "Reading TO northing", ub.northing);
    if (reader.failure()) return reader.failure();
    a = core::UtmToLatLon(ua);
    b = core::UtmToLatLon(ub);
  } else {
    reader.angle(from.first, core::Axis::Latitude, "Reading FROM latitude", "Bad latitude input", a.latitude);
    reader.angle(from.second, core::Axis::Longitude, "Reading FROM longitude", "Bad longitude input", a.longitude);
    reader.angle(to.first, core::Axis::Latitude, "Reading TO latitude", "Bad latitude input", b.latitude);
    reader.angle(to.second, core::Axis::Longitude, "Reading TO longitude", "Bad longitude input", b.longitude);
    if (reader.failure()) return reader.failure();
  }
  const std::optional<double> metres = core::GeodesicDistance(a, b);
  if (!metres) {
    result = "Error";
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", *metres);
    result = text;
  }
  return std::nullopt;
}

// --- Coordinate conversion ---

std::optional<ui::Message> CoordinateForm::toUtm() {
  FieldReader reader(kFieldLimit);
  core::GeoPosition position;
  reader.angle(latitude, core::Axis::Latitude, "Decoding latitude string", "Bad latitude input", position.latitude);
  reader.angle(longitude, core::Axis::Longitude, "Decoding longitude string", "Bad longitude input",
               position.longitude);
  if (reader.failure()) return reader.failure();
  core::UtmPosition requested;
  requested.zone = 0;
  std::string zoneText;
  if (ReadFieldText(zone, zoneText, kFieldLimit + 1) > 0 &&
      core::ParseUtmZoneText(zoneText, requested.zone, requested.band) != 0) {
    return Stop("Bad zone input", "Decoding zone string");
  }
  const core::UtmPosition utm = core::LatLonToUtm(position, requested.zone);
  zone = core::FormatUtmZone(utm.zone, utm.band);
  easting = core::FormatUtmMetres(utm.easting);
  northing = core::FormatUtmMetres(utm.northing);
  return std::nullopt;
}

std::optional<ui::Message> CoordinateForm::toDegrees() {
  FieldReader reader(kFieldLimit);
  core::UtmPosition utm;
  reader.zone(zone, "Decoding zone string", "Bad input", utm);
  reader.metres(easting, "Decoding easting string", utm.easting);
  reader.metres(northing, "Decoding northing string", utm.northing);
  if (reader.failure()) return reader.failure();
  const core::GeoPosition position = core::UtmToLatLon(utm);
  latitude = core::FormatArcSeconds(position.latitude, core::Axis::Latitude);
  longitude = core::FormatArcSeconds(position.longitude, core::Axis::Longitude);
  return std::nullopt;
}

}  // namespace logvane::shell
