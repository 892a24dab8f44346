#pragma once
// Tracks and waypoints for the GPX tests, and the headless front end that
// answers their dialogs.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/Geodesy.h"
#include "core/GpsTime.h"
#include "core/TrackLog.h"
#include "core/Waypoint.h"
#include "ui/headless/HeadlessUi.h"

namespace logvane::gpxtest {

inline core::GpsTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  core::CalendarTime c;
  c.year = static_cast<std::uint16_t>(y);
  c.month = static_cast<std::uint16_t>(mo);
  c.day = static_cast<std::uint16_t>(d);
  c.hour = static_cast<std::uint16_t>(h);
  c.minute = static_cast<std::uint16_t>(mi);
  c.second = static_cast<std::uint16_t>(s);
  return core::CalendarToGpsTime(c);
}

inline core::CalendarTime Calendar(core::GpsTime time) {
  core::CalendarTime c;
  core::GpsTimeToCalendar(time, c);
  return c;
}

inline core::Semicircle Degrees(double degrees) {
  return core::RadiansToSemicircle(degrees * core::kDegreesToRadians);
}

// A flight of count points, 2 s apart, wandering from (lat, lon).
inline std::vector<core::TrackPoint> Flight(int count, core::GpsTime start, double lat, double lon) {
  std::vector<core::TrackPoint> points;
  for (int i = 0; i < count; ++i) {
    core::TrackPoint p;
    p.time = start + static_cast<core::GpsTime>(2 * i);
    p.latitude = Degrees(lat + 0.0003 * i + 0.002 * std::sin(i * 0.05));
    p.longitude = Degrees(lon + 0.0002 * i * std::cos(i * 0.01));
    p.gpsAltitude = 12000 + 37 * i - (i % 13) * 91;
    p.pressureAltitude = 1150 + i;
    points.push_back(p);
  }
  return points;
}

struct Ui {
  std::ostringstream errors;
  ui::headless::HeadlessUi headless{errors};
  std::string lastMessage() const {
    const auto shown = headless.messages();
    return shown.empty() ? std::string() : shown.back().text;
  }
  std::string lastCaption() const {
    const auto shown = headless.messages();
    return shown.empty() ? std::string() : shown.back().caption;
  }
};

}  // namespace logvane::gpxtest
