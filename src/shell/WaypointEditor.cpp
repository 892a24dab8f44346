/*
 * Turns a waypoint into editable text and reads the text back field by field. The form owns a
 * working copy: fill writes every text field from it, and accept parses the fields in a fixed
 * order and stores each value, with readPosition as the last step. The first bad field stops the
 * reading with a message, so the working copy is a finished result only once accept has returned
 * nothing. The UTM flag selects both how the position is shown and how it is read.
 */
#include "shell/WaypointEditor.h"

#include <cstdio>

#include "core/GeoText.h"
#include "core/Geodesy.h"
#include "formats/waypoints/WaypointFields.h"
#include "formats/xml/XmlScanner.h"
#include "shell/TextReaders.h"

namespace logvane::shell {

namespace {

ui::Message EditError(const char* text) {
  return ui::Message{text, kEditWaypointCaption, ui::Buttons::Ok, ui::Icon::Stop, 0};
}

// The field's text, cut to the edit's size; empty means missing.
std::string FieldText(const std::string& field, std::size_t limit) {
  std::string text;
  ReadFieldText(field, text, limit + 1);
  return text;
}

// Gives for example 2024-03-05T07:08:09, with no zone suffix; accept reads this form back through
// ParseXmlDateTime.
std::string TimestampText(core::GpsTime time) {
  core::CalendarTime c;
  core::GpsTimeToCalendar(time, c);
  char text[48];
  std::snprintf(text, sizeof text, "%d-%02d-%02dT%02d:%02d:%02d", static_cast<int>(c.year), static_cast<int>(c.month),
                static_cast<int>(c.day), static_cast<int>(c.hour), static_cast<int>(c.minute),
                static_cast<int>(c.second));
  return text;
}

}  // namespace

core::Waypoint WaypointEditorMemory::InitialWorkingCopy() {
  core::Waypoint w;
  // Positions are in semicircles, where 2^31 stands for 180 degrees: 60 / 180 * 2147483648 is
  // 715827882.67, rounded to 715827883.
  w.latitude = 715827883;   // 60 N
  w.longitude = 119304648;  // 10 E
  w.symbol = core::kNewWaypointSymbol;
  return w;
}

// One index runs through leading blanks, the ID and trailing blanks. " ab-1 " gives AB-1, while
// "AB C" fails at the C after the blank. A character beyond the limit ends the second loop and is
// then refused by the third, so a long ID is rejected and not cut.
std::optional<std::string> ReadEditorId(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string id;
  while (i < text.size() && text[i] != ' ' && id.size() < core::kWaypointIdMax) {
    char c = text[i++];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return std::nullopt;
    id += c;
  }
  for (; i < text.size(); ++i) {
    if (text[i] != ' ') return std::nullopt;
  }
  return id;
}

WaypointEditorForm::WaypointEditorForm(const core::Waypoint& copy, bool utm) : copy_(copy), utm_(utm) { fill(); }

WaypointEditorForm WaypointEditorForm::ForNew(const WaypointEditorMemory& memory, core::GpsTime now) {
  core::Waypoint copy = memory.workingCopy;
  copy.altitude = 0;
  copy.id.clear();
  copy.comment.clear();
  copy.time = now;
  copy.symbol = core::kNewWaypointSymbol;
  return WaypointEditorForm(copy, memory.utm);
}

WaypointEditorForm WaypointEditorForm::ForEdit(const WaypointEditorMemory& memory, const core::Waypoint& waypoint) {
  return WaypointEditorForm(waypoint, memory.utm);
}

void WaypointEditorForm::fill() {
  id = copy_.id;
  comment = copy_.comment;
  height = std::to_string(copy_.altitude);
  symbol = std::to_string(copy_.symbol);
  timestamp = TimestampText(copy_.time);
  position = ShowPosition({copy_.latitude, copy_.longitude}, utm_);
}

// The mode is set first because fill formats the position by it. Text typed but not yet accepted
// is overwritten.
void WaypointEditorForm::setUtm(bool utm) {
  utm_ = utm;
  fill();
}

std::optional<ui::Message> WaypointEditorForm::accept() {
  // The ID edit holds 6 characters; what a front end lets through beyond
  // them is read as typed, so that a longer ID is refused.
  const std::string idText = FieldText(id, kFieldLimit);
  if (idText.empty()) return EditError("Missing ID input");
  const std::optional<std::string> newId = ReadEditorId(idText);
  if (!newId) return EditError("Bad ID");
  copy_.id = *newId;

  // No comment text is refused here: it is cut to the limit and cleaned, and may be empty.
  formats::waypoints::CleanWaypointComment(FieldText(comment, kCommentLimit), copy_.comment);

  const std::string heightText = FieldText(height, kFieldLimit);
  if (heightText.empty()) return EditError("Missing height input");
  std::int32_t altitude = 0;
  // Parsed into a local, so a bad height leaves the stored altitude as it was; symbol and time are
  // handled the same way.
  if (ParseSigned(heightText, altitude) != 0) return EditError("Bad height");
  copy_.altitude = altitude;

  const std::string symbolText = FieldText(symbol, kFieldLimit);
  if (symbolText.empty()) return EditError("Missing symbol input");
  std::int32_t symbolNumber = 0;
  if (ParseUnsigned(symbolText, symbolNumber) != 0) return EditError("Bad symbol");
  copy_.symbol = static_cast<std::uint32_t>(symbolNumber);

  const std::string timeText = FieldText(timestamp, kFieldLimit);
  if (timeText.empty()) return EditError("Missing timestamp input");
  bool hasZone = false;
  const core::GpsTime time = formats::xml::ParseXmlDateTime(timeText.c_str(), hasZone);
  if (time == formats::xml::kBadXmlDateTime) return EditError("Bad timestamp input");
  copy_.time = time;

  return readPosition();
}

std::optional<ui::Message> WaypointEditorForm::readPosition() {
  if (!utm_) {
    const std::string latitudeText = FieldText(position.first, kFieldLimit);
    if (latitudeText.empty()) return EditError("Missing latitude input");
    double latitude = 0.0;
    if (core::ParseLatLonText(latitudeText, core::Axis::Latitude, latitude) != 0) {
      return EditError("Bad latitude input");
    }
    // Stored before the longitude is read, so a bad longitude leaves the new latitude in the
    // working copy.
    copy_.latitude = core::RadiansToSemicircle(latitude);
    const std::string longitudeText = FieldText(position.second, kFieldLimit);
    if (longitudeText.empty()) return EditError("Missing longitude input");
    double longitude = 0.0;
    if (core::ParseLatLonText(longitudeText, core::Axis::Longitude, longitude) != 0) {
      return EditError("Bad longitude input");
    }
    copy_.longitude = core::RadiansToSemicircle(longitude);
    return std::nullopt;
  }
  // Zone, easting and northing go into one conversion, so in UTM mode neither coordinate is stored
  // until all of them have been read.
  core::UtmPosition utm;
  const std::string zoneText = FieldText(position.zone, kFieldLimit);
  if (zoneText.empty()) return EditError("Missing zone input");
  if (core::ParseUtmZoneText(zoneText, utm.zone, utm.band) != 0) return EditError("Bad zone input");
  const std::string eastingText = FieldText(position.first, kFieldLimit);
  if (eastingText.empty()) return EditError("Missing easting input");
  if (core::ParseDecimalText(eastingText, utm.easting) != 0) return EditError("Bad easting character");
  // Both limits are allowed. The negated form also refuses a value that is not a number, for which
  // both comparisons are false.
  if (!(utm.easting >= 0.0 && utm.easting <= 1000000.0)) return EditError("Easting value out of range");
  const std::string northingText = FieldText(position.second, kFieldLimit);
  if (northingText.empty()) return EditError("Missing northing input");
  if (core::ParseDecimalText(northingText, utm.northing) != 0) return EditError("Bad northing character");
  if (!(utm.northing >= 0.0 && utm.northing <= 20000000.0)) return EditError("Northing value out of range");
  const core::SemicirclePosition p = core::RadiansToSemicircles(core::UtmToLatLon(utm));
  copy_.latitude = p.latitude;
  copy_.longitude = p.longitude;
  return std::nullopt;
}

}  // namespace logvane::shell
