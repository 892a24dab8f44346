#include "airspace/CtrOutline.h"

#include <cmath>
#include <numbers>

namespace logvane::airspace {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kStepsPerRadian = 5.729577951308229;  // one step per started 10 degrees
constexpr double kFullCircleTolerance = 1e-6;  // degrees

core::GeoPosition ToRadians(const Degrees& position) {
  return {position.latitude * core::kDegreesToRadians, position.longitude * core::kDegreesToRadians};
}

// A plane about the centre's meridian; the centre lies on its y axis.
class CentrePlane {
 public:
  explicit CentrePlane(const Degrees& centre)
      : meridian_(ToRadians(centre).longitude), centre_(core::TransverseMercator(ToRadians(centre), meridian_)) {}

  core::PlanePoint project(const Degrees& position) const {
    return core::TransverseMercator(ToRadians(position), meridian_);
  }
  // A ground distance from the centre as a plane distance.
  static double planeRadius(double metres) { return metres * core::wgs84::kK0; }
  // The position at plane radius r and mathematical angle theta about the centre.
  core::GeoPosition at(double r, double theta) const {
    return core::InverseTransverseMercator({centre_.x + r * std::cos(theta), centre_.y + r * std::sin(theta)},
                                           meridian_);
  }
  const core::PlanePoint& centre() const { return centre_; }

 private:
  double meridian_;
  core::PlanePoint centre_;
};

// Degrees clockwise from north as a mathematical angle in radians.
double MathAngle(double bearing) {
  const double degrees = bearing >= 270.0 ? 450.0 - bearing : 90.0 - bearing;
  return degrees * core::kDegreesToRadians;
}

bool IsFullCircle(const CtrSegment& segment) {
  if (segment.kind == CtrSegmentKind::Circle) return true;
  return segment.kind == CtrSegmentKind::ArcByAngles && std::fabs(segment.startAngle) < kFullCircleTolerance &&
         std::fabs(segment.endAngle - 360.0) < kFullCircleTolerance;
}

std::vector<core::GeoPosition> CircleOutline(const CtrSegment& segment) {
  const CentrePlane plane(segment.centre);
  const double r = CentrePlane::planeRadius(segment.radius);
  std::vector<core::GeoPosition> positions;
  positions.reserve(kCircleOutlinePoints);
  for (int k = 0; k < kCircleOutlinePoints - 1; ++k) positions.push_back(plane.at(r, k * 10.0 * core::kDegreesToRadians));
  positions.push_back(positions.front());
  return positions;
}

// The candidates of an outline with the spacing rule.
class OutlineBuilder {
 public:
  void candidate(const core::GeoPosition& position) {
    if (positions_.empty()) {
      positions_.push_back(position);
      return;
    }
    const std::optional<double> distance = core::GeodesicDistance(positions_.back(), position);
    if (distance && *distance >= kOutlineMinimumSpacing) positions_.push_back(position);
  }
  void rememberStart(const core::GeoPosition& start) {
    if (!hasStart_) start_ = start;
    hasStart_ = true;
  }
  // Steps an arc of sweep s (radians, positive) from angle a; the radius
  // goes from r1 to r2. The first and last candidates are the given ends.
  void arc(const CentrePlane& plane, double a, double s, char direction, double r1, double r2,
           const core::GeoPosition& start, const core::GeoPosition& end) {
    int n = 1 + static_cast<int>(s * kStepsPerRadian);
    if (n < 2) n = 2;
    const double step = direction == '+' ? -s / n : s / n;
    rememberStart(start);
    candidate(start);
    for (int k = 1; k < n; ++k) candidate(plane.at(r1 + (r2 - r1) * k / n, a + k * step));
    candidate(end);
  }

  std::optional<std::vector<core::GeoPosition>> close() {
    if (positions_.size() < 2) return std::nullopt;
    const std::optional<double> distance = core::GeodesicDistance(positions_.back(), start_);
    if (!distance) return std::nullopt;
    if (*distance > kOutlineMinimumSpacing) positions_.push_back(start_);
    return std::move(positions_);
  }

 private:
  std::vector<core::GeoPosition> positions_;
  core::GeoPosition start_;
  bool hasStart_ = false;
};

void ArcThroughPoints(const CtrSegment& segment, OutlineBuilder& outline) {
  const CentrePlane plane(segment.centre);
  const core::PlanePoint c = plane.centre();
  const core::PlanePoint p1 = plane.project(segment.position);
  const core::PlanePoint p2 = plane.project(segment.end);
  const double r1 = std::hypot(p1.x - c.x, p1.y - c.y);
  const double r2 = std::hypot(p2.x - c.x, p2.y - c.y);
  const double a = std::atan2(p1.y - c.y, p1.x - c.x);
  const double b = std::atan2(p2.y - c.y, p2.x - c.x);
  double s = b - a;
  if (s < 0.0) s += 2.0 * kPi;
  if (segment.direction == '+') s = 2.0 * kPi - s;
  outline.arc(plane, a, s, segment.direction, r1, r2, ToRadians(segment.position), ToRadians(segment.end));
}

void ArcByAngles(const CtrSegment& segment, char direction, OutlineBuilder& outline) {
  const CentrePlane plane(segment.centre);
  const double r = CentrePlane::planeRadius(segment.radius);
  const double a = MathAngle(segment.startAngle);
  double d = segment.endAngle - segment.startAngle;
  if (d < 0.0) d += 360.0;
  if (direction == '-') d = 360.0 - d;
  outline.arc(plane, a, d * core::kDegreesToRadians, direction, r, r, plane.at(r, a),
              plane.at(r, MathAngle(segment.endAngle)));
}

}  // namespace

std::optional<std::vector<core::GeoPosition>> OutlinePositions(const Ctr& ctr) {
  if (ctr.segments.empty()) return std::nullopt;
  if (IsFullCircle(ctr.segments.front())) return CircleOutline(ctr.segments.front());
  OutlineBuilder outline;
  for (const CtrSegment& segment : ctr.segments) {
    switch (segment.kind) {
      case CtrSegmentKind::Point: {
        const core::GeoPosition point = ToRadians(segment.position);
        outline.rememberStart(point);
        outline.candidate(point);
        break;
      }
      case CtrSegmentKind::ArcThroughPoints:
        ArcThroughPoints(segment, outline);
        break;
      case CtrSegmentKind::ArcByAngles:
        ArcByAngles(segment, segment.direction, outline);
        break;
      case CtrSegmentKind::Circle: {
        // A circle within an outline: the whole circle, clockwise from north.
        CtrSegment whole = segment;
        whole.startAngle = 0.0;
        whole.endAngle = 360.0;
        ArcByAngles(whole, '+', outline);
        break;
      }
    }
  }
  return outline.close();
}

std::string OutlinePointId(std::int32_t airspaceNumber, std::int32_t index) {
  const auto letter = [](std::int32_t value) { return static_cast<char>('A' + value % 26); };
  std::string id(6, 'A');
  id[0] = 'C';
  id[1] = letter(airspaceNumber / 26);
  id[2] = letter(airspaceNumber);
  id[3] = letter(index / 676);
  id[4] = letter(index / 26);
  id[5] = letter(index);
  return id;
}

std::int32_t CtrOutline(const Ctr& ctr, std::int32_t airspaceNumber, core::GpsTime now,
                        std::vector<core::Waypoint>& outline) {
  outline.clear();
  const std::optional<std::vector<core::GeoPosition>> positions = OutlinePositions(ctr);
  if (!positions) return -1;
  outline.reserve(positions->size());
  for (std::size_t i = 0; i < positions->size(); ++i) {
    const core::SemicirclePosition position = core::RadiansToSemicircles((*positions)[i]);
    core::Waypoint waypoint;
    waypoint.latitude = position.latitude;
    waypoint.longitude = position.longitude;
    waypoint.time = now;
    waypoint.symbol = core::kNewWaypointSymbol;
    waypoint.id = OutlinePointId(airspaceNumber, static_cast<std::int32_t>(i));
    outline.push_back(std::move(waypoint));
  }
  return 0;
}

void InstallOutlineTrackLog(core::TrackLog& log, const std::vector<core::Waypoint>& outline, core::GpsTime now) {
  std::vector<core::TrackPoint> points;
  points.reserve(outline.size());
  for (std::size_t i = 0; i < outline.size(); ++i) {
    core::TrackPoint point;
    point.flags = i == 0 ? core::kSegmentStartFlag : 0;
    point.time = now + static_cast<core::GpsTime>(5 * i);
    point.latitude = outline[i].latitude;
    point.longitude = outline[i].longitude;
    points.push_back(point);
  }
  log.points = std::move(points);
  log.source.logClass = 0;
  log.source.timesAreUtc = false;
  log.source.hasPressureAltitude = false;
  log.source.protocol = core::ProtocolType::GarminSerial;
  log.saved = false;
}

double ParseAltitudeText(std::string_view text) {
  std::size_t i = 0;
  const auto digit = [&] { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  while (i < text.size() && text[i] == ' ') ++i;
  if (!digit()) return 0.0;
  double value = 0.0;
  while (digit()) value = value * 10.0 + (text[i++] - '0');
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    ++i;
    double f = 0.1;
    while (digit()) {
      value += (text[i++] - '0') * f;
      f *= 0.1;
    }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  const std::string_view rest = text.substr(i);
  const auto unitEnds = [&](std::size_t length) { return rest.size() == length || rest[length] == ' '; };
  if (!rest.empty() && (rest[0] == 'm' || rest[0] == 'M')) return unitEnds(1) ? value : 0.0;
  if (rest.starts_with("ft") || rest.starts_with("FT")) return unitEnds(2) ? value * 0.3048 : 0.0;
  return value;
}

}  // namespace logvane::airspace
