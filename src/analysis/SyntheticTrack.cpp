#include "analysis/SyntheticTrack.h"

#include <charconv>
#include <optional>

#include "core/Geodesy.h"
#include "core/GpsTime.h"

namespace logvane::analysis {

namespace {

// "%d,%d,%d" as scanf reads it: blanks before each number, an optional
// sign, digits; anything after the third number is ignored.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  std::optional<std::int32_t> number() {
    while (pos_ < line_.size() && IsSpace(line_[pos_])) ++pos_;
    std::size_t start = pos_;
    if (pos_ < line_.size() && line_[pos_] == '+') start = ++pos_;
    std::int64_t value = 0;
    const char* first = line_.data() + start;
    const char* last = line_.data() + line_.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first) return std::nullopt;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    pos_ = static_cast<std::size_t>(end - line_.data());
    return static_cast<std::int32_t>(value);
  }

  bool comma() {
    if (pos_ < line_.size() && line_[pos_] == ',') {
      ++pos_;
      return true;
    }
    return false;
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
  std::string_view line_;
  std::size_t pos_ = 0;
};

struct Offsets {
  std::int32_t east = 0;
  std::int32_t north = 0;
  std::int32_t steps = 0;
};

std::optional<Offsets> ReadLine(std::string_view line) {
  LineReader reader(line);
  Offsets o;
  const auto east = reader.number();
  if (!east || !reader.comma()) return std::nullopt;
  const auto north = reader.number();
  if (!north || !reader.comma()) return std::nullopt;
  const auto steps = reader.number();
  if (!steps) return std::nullopt;
  return Offsets{*east, *north, *steps};
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

SyntheticTrack DecodeSyntheticTrack(std::string_view text) {
  SyntheticTrack track;
  const double degrees = core::kDegreesToRadians;
  const core::UtmPosition origin = core::LatLonToUtm({60.0 * degrees, 10.0 * degrees}, 0);
  core::GpsTime time = core::CalendarToGpsTime({2009, 7, 0, 1, 12, 0, 0, 0});

  auto add = [&](double east, double north, std::uint32_t flags) {
    core::UtmPosition utm = origin;
    utm.easting += east;
    utm.northing += north;
    const core::SemicirclePosition p = core::RadiansToSemicircles(core::UtmToLatLon(utm));
    core::TrackPoint point;
    point.flags = flags;
    point.time = time++;
    point.latitude = p.latitude;
    point.longitude = p.longitude;
    track.points.push_back(point);
  };
  add(0.0, 0.0, core::kSegmentStartFlag);

  double east = 0.0;
  double north = 0.0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && !IsLineEnd(text[end])) ++end;
    if (end == text.size()) break;  // a last line without its line end
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    while (pos < text.size() && IsLineEnd(text[pos])) ++pos;

    const std::optional<Offsets> o = ReadLine(line);
    if (!o) {
      track.status = SyntheticTrackStatus::BadParameter;
      return track;
    }
    if (o->steps > 0 &&
        static_cast<std::int64_t>(track.points.size()) + o->steps > kMaxSyntheticPoints) {
      track.status = SyntheticTrackStatus::TooManyPoints;
      return track;
    }
    const double dEast = o->east - east;
    const double dNorth = o->north - north;
    for (std::int32_t s = 1; s <= o->steps; ++s) {
      add(east + dEast * s / o->steps, north + dNorth * s / o->steps, 0);
    }
    east = o->east;
    north = o->north;
  }
  return track;
}

}  // namespace logvane::analysis
