#pragma once
// Helpers of the IGC tests: instrument-like track logs, a temporary
// folder, whole-file reading and writing.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Geodesy.h"
#include "core/GpsTime.h"
#include "core/TrackLog.h"

namespace igctest {

inline logvane::core::GpsTime Utc(int year, int month, int day, int hour = 0, int minute = 0,
                                  int second = 0) {
  logvane::core::CalendarTime c;
  c.year = static_cast<std::uint16_t>(year);
  c.month = static_cast<std::uint16_t>(month);
  c.day = static_cast<std::uint16_t>(day);
  c.hour = static_cast<std::uint16_t>(hour);
  c.minute = static_cast<std::uint16_t>(minute);
  c.second = static_cast<std::uint16_t>(second);
  return logvane::core::CalendarToGpsTime(c);
}

inline logvane::core::CalendarTime Calendar(int year, int month, int day, int hour = 0,
                                            int minute = 0, int second = 0) {
  logvane::core::CalendarTime c;
  logvane::core::GpsTimeToCalendar(Utc(year, month, day, hour, minute, second), c);
  return c;
}

// A flight as an instrument delivers it: one fix a second, circling and
// drifting from (lat0, lon0) degrees, GPS altitude in decimetres with odd
// tenths, pressure altitude in metres, an ENL-like depth.
inline std::vector<logvane::core::TrackPoint> InstrumentLikeLog(int count,
                                                                logvane::core::GpsTime start,
                                                                double lat0, double lon0) {
  std::vector<logvane::core::TrackPoint> points;
  const double toRadians = 3.14159265358979323846 / 180.0;
  for (int i = 0; i < count; ++i) {
    const double a = i * 0.05;
    const double lat = lat0 + 0.002 * std::sin(a) + i * 1.3e-5;
    const double lon = lon0 + 0.003 * std::cos(a) + i * 2.1e-5;
    logvane::core::TrackPoint p;
    p.flags = i == 0 ? 1u : 0u;
    p.time = start + static_cast<logvane::core::GpsTime>(i);
    p.latitude = logvane::core::RadiansToSemicircle(lat * toRadians);
    p.longitude = logvane::core::RadiansToSemicircle(lon * toRadians);
    p.gpsAltitude = 15000 + static_cast<std::int32_t>(3000 * std::sin(a / 7)) + (i % 10);
    p.pressureAltitude = 1480 + static_cast<std::int32_t>(290 * std::sin(a / 7));
    p.depth = static_cast<float>((i * 7) % 400) / 3.0f;
    points.push_back(p);
  }
  return points;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("logvane-igc-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The lines of a text, each without its CR LF.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) lf = text.size();
    std::string line = text.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = lf + 1;
  }
  return lines;
}

}  // namespace igctest
