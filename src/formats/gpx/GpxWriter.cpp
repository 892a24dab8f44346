#include "formats/gpx/GpxWriter.h"

#include <algorithm>

#include "core/Geodesy.h"
#include "formats/files/KmlTextBuffer.h"
#include "formats/xml/XmlText.h"

namespace logvane::formats::gpx {

namespace {

constexpr char kGarminExtensions[] = "http://www.garmin.com/xmlschemas/GpxExtensions/v3";

struct Bounds {
  bool any = false;
  double minLat = 0.0, minLon = 0.0, maxLat = 0.0, maxLon = 0.0;
  void add(double lat, double lon) {
    if (!any) {
      minLat = maxLat = lat;
      minLon = maxLon = lon;
      any = true;
      return;
    }
    minLat = std::min(minLat, lat);
    maxLat = std::max(maxLat, lat);
    minLon = std::min(minLon, lon);
    maxLon = std::max(maxLon, lon);
  }
};

void AppendHeader(KmlTextBuffer& text, const core::CalendarTime& now, const Bounds& bounds) {
  text.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  text.append("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"\r\n");
  text.appendf("     creator=\"Logvane %d.%02d\"\r\n", kGpxProgramVersion / 100, kGpxProgramVersion % 100);
  text.append("     version=\"1.1\"\r\n");
  text.append("     xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n");
  text.append(
      "     xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
      "http://www.topografix.com/GPX/1/1/gpx.xsd\">\r\n");
  text.append("  <metadata>\r\n");
  text.append("    <link href=\"https://www.topografix.com/gpx.asp\">\r\n");
  text.append("      <text>GPX: the GPS Exchange Format</text>\r\n");
  text.append("    </link>\r\n");
  text.appendf("    <time>%d-%02d-%02dT%02d:%02d:%02dZ</time>\r\n", now.year, now.month, now.day, now.hour,
               now.minute, now.second);
  if (bounds.any) {
    text.appendf("    <bounds minlat=\"%.6f\" minlon=\"%.6f\" maxlat=\"%.6f\" maxlon=\"%.6f\"/>\r\n",
                 bounds.minLat, bounds.minLon, bounds.maxLat, bounds.maxLon);
  }
  text.append("  </metadata>\r\n");
}

void AppendTime(KmlTextBuffer& text, const char* indent, core::GpsTime time, const char* zone) {
  core::CalendarTime c;
  core::GpsTimeToCalendar(time, c);
  text.appendf("%s<time>%d-%02d-%02dT%02d:%02d:%02d%s</time>\r\n", indent, c.year, c.month, c.day, c.hour,
               c.minute, c.second, zone);
}

void AppendTrack(KmlTextBuffer& text, const GpxTrack& track) {
  text.append("  <trk>\r\n");
  text.append("    <name>" + xml::XmlEscaped(track.name) + "</name>\r\n");
  if (!track.garminDisplayColor.empty()) {
    text.append("    <extensions>\r\n");
    text.appendf("      <gpxx:TrackExtension xmlns:gpxx=\"%s\">\r\n", kGarminExtensions);
    text.append("        <gpxx:DisplayColor>" + xml::XmlEscaped(track.garminDisplayColor) +
                "</gpxx:DisplayColor>\r\n");
    text.append("      </gpxx:TrackExtension>\r\n");
    text.append("    </extensions>\r\n");
  }
  text.append("    <trkseg>\r\n");
  for (const GpxTrackPoint& point : track.points) {
    text.appendf("      <trkpt lat=\"%.6f\" lon=\"%.6f\">\r\n", point.latitude, point.longitude);
    text.appendf("        <ele>%.*f</ele>\r\n", track.elevationDecimals, point.elevation);
    if (point.time) AppendTime(text, "        ", *point.time, "Z");
    if (point.depth) {
      text.append("        <extensions>\r\n");
      text.appendf("          <gpxx:TrackPointExtension xmlns:gpxx=\"%s\">\r\n", kGarminExtensions);
      text.appendf("            <gpxx:Depth>%.6f</gpxx:Depth>\r\n", *point.depth);
      text.append("          </gpxx:TrackPointExtension>\r\n");
      text.append("        </extensions>\r\n");
    }
    text.append("      </trkpt>\r\n");
    if (!text.ok()) return;
  }
  text.append("    </trkseg>\r\n");
  text.append("  </trk>\r\n");
}

}  // namespace

double SemicircleToDegrees(core::Semicircle value) {
  return core::SemicircleToRadians(value) * 57.29577951308;
}

bool BuildGpxTrackText(std::span<const GpxTrack> tracks, const core::CalendarTime& now, std::string& text) {
  Bounds bounds;
  for (const GpxTrack& track : tracks) {
    for (const GpxTrackPoint& point : track.points) bounds.add(point.latitude, point.longitude);
  }
  KmlTextBuffer buffer;
  AppendHeader(buffer, now, bounds);
  for (const GpxTrack& track : tracks) AppendTrack(buffer, track);
  buffer.append("</gpx>\r\n");
  if (!buffer.ok()) return false;
  text = buffer.take();
  return true;
}

int WriteGpxTrack(ui::MessageBoxes& ui, std::span<const core::TrackPoint> points, const core::CalendarTime& now,
                  std::string& text) {
  GpxTrack track;
  track.name = "Track 001";
  try {
    track.points.reserve(points.size());
  } catch (const std::exception&) {
    ui::ShowError(ui, "Memory allocation error", "Save GPX track log file");
    return -1;
  }
  for (const core::TrackPoint& point : points) {
    track.points.push_back({SemicircleToDegrees(point.latitude), SemicircleToDegrees(point.longitude),
                            point.gpsAltitude * 0.1, point.time, std::nullopt});
  }
  if (!BuildGpxTrackText(std::span<const GpxTrack>(&track, 1), now, text)) {
    ui::ShowError(ui, "Memory allocation error", "Save GPX track log file");
    return -1;
  }
  return 0;
}

int WriteGpxWaypoints(ui::MessageBoxes& ui, std::span<const core::Waypoint> waypoints,
                      const core::CalendarTime& now, std::string& text) {
  Bounds bounds;
  for (const core::Waypoint& w : waypoints) {
    bounds.add(SemicircleToDegrees(w.latitude), SemicircleToDegrees(w.longitude));
  }
  KmlTextBuffer buffer;
  AppendHeader(buffer, now, bounds);
  for (const core::Waypoint& w : waypoints) {
    buffer.appendf("  <wpt lat=\"%.6f\" lon=\"%.6f\">\r\n", SemicircleToDegrees(w.latitude),
                   SemicircleToDegrees(w.longitude));
    buffer.appendf("    <ele>%.1f</ele>\r\n", static_cast<double>(w.altitude));
    AppendTime(buffer, "    ", w.time, "");
    buffer.append("    <name>" + xml::XmlEscaped(w.id) + "</name>\r\n");
    buffer.append("    <cmt>" + xml::XmlEscaped(w.comment) + "</cmt>\r\n");
    buffer.append("  </wpt>\r\n");
  }
  buffer.append("</gpx>\r\n");
  if (!buffer.ok()) {
    ui::ShowError(ui, "Memory allocation error", "Save GPX waypoint file");
    return -1;
  }
  text = buffer.take();
  return 0;
}

}  // namespace logvane::formats::gpx
