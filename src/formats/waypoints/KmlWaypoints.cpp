// KML waypoint files: a folder named "Waypoints" with one placemark per
// waypoint, for Google Earth.

#include <cstdio>

#include "formats/waypoints/WaypointFile.h"

namespace logvane::formats::waypoints {

namespace {

// The text with XML's special characters as entities, so that a name
// holding "&" or "<" keeps the file well-formed.
std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace

int WriteKmlWaypoints(std::span<const core::Waypoint> waypoints, std::string& text) {
  text.clear();
  text.reserve(4000);
  text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  text += "<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\n";
  text += "  <Document>\r\n    <Folder>\r\n      <name>Waypoints</name>\r\n";
  char coordinates[128];
  for (const core::Waypoint& waypoint : waypoints) {
    std::snprintf(coordinates, sizeof coordinates, "%.6f,%.6f,%.6f", SemicircleToDegrees(waypoint.longitude),
                  SemicircleToDegrees(waypoint.latitude), static_cast<double>(waypoint.altitude));
    text += "      <Placemark>\r\n";
    text += "        <name>" + Escaped(waypoint.id) + "</name>\r\n";
    text += "        <description>" + Escaped(waypoint.comment) + "</description>\r\n";
    text += "        <Point>\r\n";
    text += std::string("        <coordinates>") + coordinates + "</coordinates>\r\n";
    text += "        </Point>\r\n";
    text += "      </Placemark>\r\n";
  }
  text += "    </Folder>\r\n  </Document>\r\n</kml>\r\n";
  return 0;
}

}  // namespace logvane::formats::waypoints
