#include "sim/flytec/SyntheticFlight.h"

#include <cmath>
#include <cstdio>

namespace logvane::sim::flytec {
namespace {

// ddmmmmm with the hemisphere letter, as IGC writes it.
void AppendAngle(std::string& out, double degrees, int degreeDigits, char positive, char negative) {
  const char hemisphere = degrees < 0 ? negative : positive;
  const long milliMinutes = std::lround(std::fabs(degrees) * 60000.0);
  char text[64];
  std::snprintf(text, sizeof text, "%0*ld%02ld%03ld%c", degreeDigits, milliMinutes / 60000,
                milliMinutes / 1000 % 60, milliMinutes % 1000, hemisphere);
  out += text;
}

}  // namespace

std::string SyntheticIgcFlight(const SyntheticFlightPlan& plan) {
  std::string out;
  out.reserve(64 * 8 + static_cast<std::size_t>(plan.fixes) * 38 + 64);
  char line[96];
  std::snprintf(line, sizeof line, "AFLY%.3s\r\n", plan.loggerId.c_str());
  out += line;
  std::snprintf(line, sizeof line, "HFDTE%02d%02d%02d\r\n", plan.day, plan.month, plan.year % 100);
  out += line;
  out += "HFPLTPILOT:VIRTUAL PILOT\r\nHFGTYGLIDERTYPE:TEST WING\r\nHFDTM100GPSDATUM:WGS84\r\n";
  for (std::uint32_t i = 0; i < plan.fixes; ++i) {
    const std::uint32_t t = (plan.startSecondOfDay + i * plan.intervalSeconds) % 86400;
    const double turn = i * 0.01;
    const double radius = 0.0005 * (1.0 + i / 600.0);
    const double latitude = plan.startLatitude + radius * std::sin(turn) + i * 2e-6;
    const double longitude = plan.startLongitude + radius * std::cos(turn) + i * 3e-6;
    const int gps = 1500 + static_cast<int>(300.0 * std::sin(i / 900.0));
    std::snprintf(line, sizeof line, "B%02u%02u%02u", t / 3600, t / 60 % 60, t % 60);
    out += line;
    AppendAngle(out, latitude, 2, 'N', 'S');
    AppendAngle(out, longitude, 3, 'E', 'W');
    std::snprintf(line, sizeof line, "A%05d%05d\r\n", gps - 20, gps);
    out += line;
  }
  if (plan.signedRecord) out += "G5A3F0C1E9B7D2468ACE13579BDF02468\r\n";
  return out;
}

}  // namespace logvane::sim::flytec
