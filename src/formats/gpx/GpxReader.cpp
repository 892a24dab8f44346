#include "formats/gpx/GpxReader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Geodesy.h"
#include "formats/files/TrackChoiceForm.h"
#include "formats/xml/XmlText.h"
#include "formats/xml/XmlWalker.h"

namespace logvane::formats::gpx {

namespace {

constexpr std::size_t kMaxSegments = 100;

std::string Numbered(const char* format, std::size_t number) {
  char text[128];
  std::snprintf(text, sizeof text, format, static_cast<int>(number));
  return text;
}

bool Is(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }

// A signed decimal number: optional sign, digits, optional "." and digits.
bool ParseDecimal(char* text, double& value) {
  if (text == nullptr) return false;
  xml::NormalizeXmlText(text);
  const char* p = text;
  if (*p == '-' || *p == '+') ++p;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  if (p == digits) return false;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p;
  }
  if (*p != '\0') return false;
  const char* start = text[0] == '+' ? text + 1 : text;
  return std::from_chars(start, p, value).ec == std::errc();
}

// Latitude and longitude of a normalised attribute string, in degrees
// within their ranges.
bool ReadCoordinate(const char* attributes, const char* name, double limit, core::Semicircle& value) {
  double degrees = 0.0;
  if (xml::GetXmlAttrFloat(attributes, name, degrees) != 0 || std::fabs(degrees) > limit) return false;
  value = core::RadiansToSemicircle(degrees * core::kDegreesToRadians);
  return true;
}

struct Segment {
  std::vector<core::TrackPoint> points;
};

}  // namespace

std::int32_t ReadGpxTrack(ui::Ui& ui, std::string& text, std::vector<core::TrackPoint>& points) {
  points.clear();
  auto fail = [&ui](const std::string& message) {
    ui::ShowError(ui, message, kGpxTrackCaption);
    return 0;
  };
  try {
    xml::XmlWalker walker(text.data(), xml::GpxProlog());
    std::vector<Segment> segments;
    std::vector<core::TrackPoint> current;
    int state = 0;
    char* pointAttributes = nullptr;
    char* eleText = nullptr;
    char* timeText = nullptr;
    std::size_t position = 0;  // numbered from 1 over the file
    for (;;) {
      const xml::XmlEvent event = walker.next();
      if (event == xml::XmlEvent::Error) return fail(walker.error());
      if (event == xml::XmlEvent::End) break;
      const char* name = walker.name();
      const int depth = walker.depth();
      if (event == xml::XmlEvent::Open) {
        if (Is(name, "gpx") && depth == 1 && state == 0) {
          state = 1;
        } else if (Is(name, "trk")) {
          state = depth == 2 && state == 1 ? 2 : 0;
        } else if (Is(name, "trkseg")) {
          state = depth == 3 && state == 2 ? 3 : 0;
          current.clear();
          if (state == 3) current.reserve(1000);
        } else if (Is(name, "trkpt") && depth == 4 && state == 3) {
          state = 4;
          pointAttributes = walker.attributes();
          eleText = nullptr;
          timeText = nullptr;
        }
        continue;
      }
      // Close: depth is the level after closing.
      if (state == 4 && Is(name, "ele")) {
        eleText = walker.text();
      } else if (state == 4 && Is(name, "time")) {
        timeText = walker.text();
      } else if (state == 4 && Is(name, "trkpt")) {
        ++position;
        if (pointAttributes == nullptr || timeText == nullptr) {
          return fail(Numbered("Missing tag(s) for position %d", position));
        }
        if (xml::NormalizeXmlText(pointAttributes) == 0 || xml::NormalizeXmlText(timeText) == 0) {
          return fail(Numbered("Missing data for position %d", position));
        }
        core::TrackPoint point;
        bool hasZone = false;
        point.time = xml::ParseXmlDateTime(timeText, hasZone);
        if (point.time == xml::kBadXmlDateTime) return fail(Numbered("Bad time data for position %d", position));
        if (eleText != nullptr) {
          double metres = 0.0;
          if (!ParseDecimal(eleText, metres) || std::fabs(metres) > 1e6) {
            return fail(Numbered("Bad height data for position %d", position));
          }
          point.gpsAltitude = static_cast<std::int32_t>(std::trunc(metres * 10.0));
        }
        if (!ReadCoordinate(pointAttributes, "lat", 90.0, point.latitude)) {
          return fail(Numbered("Missing/bad latitude data in position %d", position));
        }
        if (!ReadCoordinate(pointAttributes, "lon", 180.0, point.longitude)) {
          return fail(Numbered("Missing/bad longitude data in position %d", position));
        }
        current.push_back(point);
        state = 3;
      } else if (state == 3 && Is(name, "trkseg")) {
        // A segment without points cannot be listed by its first time: it is dropped.
        if (!current.empty()) {
          if (segments.size() == kMaxSegments) return fail("Too many track segments");
          segments.push_back({std::move(current)});
        }
        current = {};
        state = 2;
      } else if (state == 2 && Is(name, "trk")) {
        state = 1;
      }
    }
    if (segments.empty()) return fail("No tracks found");
    std::size_t chosen = 0;
    if (segments.size() > 1) {
      std::vector<std::string> rows;
      for (const Segment& segment : segments) rows.push_back(TrackChoiceRow(segment.points.front().time));
      const int row = ChooseTrack(ui, std::move(rows));
      if (row < 0) return 0;
      chosen = static_cast<std::size_t>(row);
    }
    points = std::move(segments[chosen].points);
    return static_cast<std::int32_t>(points.size());
  } catch (const std::bad_alloc&) {
    points.clear();
    return fail("Memory allocation error");
  }
}

std::int32_t ReadGpxWaypoints(ui::MessageBoxes& ui, std::string& text, const GpxWaypointRules& rules,
                              core::GpsTime now, std::vector<core::Waypoint>& waypoints) {
  waypoints.clear();
  auto fail = [&ui, &waypoints](const std::string& message) {
    waypoints.clear();
    ui::ShowError(ui, message, kGpxWaypointCaption);
    return -1;
  };
  try {
    xml::XmlWalker walker(text.data(), xml::GpxProlog());
    waypoints.reserve(50);
    int state = 0;
    char* attributes = nullptr;
    char* eleText = nullptr;
    char* timeText = nullptr;
    char* nameText = nullptr;
    char* cmtText = nullptr;
    std::size_t number = 0;
    for (;;) {
      const xml::XmlEvent event = walker.next();
      if (event == xml::XmlEvent::Error) return fail(walker.error());
      if (event == xml::XmlEvent::End) break;
      const char* name = walker.name();
      const int depth = walker.depth();
      if (event == xml::XmlEvent::Open) {
        if (Is(name, "gpx") && depth == 1) {
          state = 1;
        } else if (Is(name, "wpt") && depth == 2 && state == 1) {
          state = 2;
          attributes = walker.attributes();
          eleText = timeText = nameText = cmtText = nullptr;
        }
        continue;
      }
      if (state != 2) continue;
      if (Is(name, "ele")) {
        eleText = walker.text();
      } else if (Is(name, "time")) {
        timeText = walker.text();
      } else if (Is(name, "name")) {
        nameText = walker.text();
      } else if (Is(name, "cmt")) {
        cmtText = walker.text();
      } else if (Is(name, "wpt") && depth == 1) {
        ++number;
        state = 1;
        if (xml::NormalizeXmlText(attributes) == 0) {
          return fail(Numbered("Missing position data for waypoint %d", number));
        }
        if (xml::NormalizeXmlText(nameText) == 0) return fail(Numbered("Missing name data for waypoint %d", number));
        xml::XmlTextToLatin1(nameText);
        core::Waypoint waypoint;
        const int idResult = rules.cleanId(nameText, waypoint.id);
        if (idResult == -2) {
          waypoints.clear();
          return -1;
        }
        if (idResult == -1) return fail(Numbered("Bad ID for waypoint %d", number));
        waypoint.symbol = 18;
        if (cmtText != nullptr) {
          xml::NormalizeXmlText(cmtText);
          xml::XmlTextToLatin1(cmtText);
          rules.cleanComment(cmtText, waypoint.comment);
        }
        waypoint.time = now;
        if (timeText != nullptr) {
          xml::NormalizeXmlText(timeText);
          bool hasZone = false;
          waypoint.time = xml::ParseXmlDateTime(timeText, hasZone);
          if (waypoint.time == xml::kBadXmlDateTime) return fail(Numbered("Bad time data for waypoint %d", number));
        }
        if (eleText != nullptr) {
          double metres = 0.0;
          if (!ParseDecimal(eleText, metres) || std::fabs(metres) > 1e6) {
            return fail(Numbered("Bad height data for waypoint %d", number));
          }
          waypoint.altitude = static_cast<std::int32_t>(std::trunc(metres + 0.5));
        }
        if (!ReadCoordinate(attributes, "lat", 90.0, waypoint.latitude)) {
          return fail(Numbered("Missing/bad latitude data in waypoint %d", number));
        }
        if (!ReadCoordinate(attributes, "lon", 180.0, waypoint.longitude)) {
          return fail(Numbered("Missing/bad longitude data in waypoint %d", number));
        }
        if (idResult == 1) continue;  // skipped by the user
        waypoints.push_back(std::move(waypoint));
      }
    }
    return static_cast<std::int32_t>(waypoints.size());
  } catch (const std::bad_alloc&) {
    return fail("Memory allocation error");
  }
}

}  // namespace logvane::formats::gpx
