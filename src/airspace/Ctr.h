#pragma once
// The airspace model: one airspace ("CTR") with its outline elements as
// the OpenAir file gave them, and the list of airspaces the program holds.
// Positions are degrees (north and east positive).

#include <cstdint>
#include <string>
#include <vector>

namespace logvane::airspace {

inline constexpr std::size_t kCtrTextMax = 50;  // name, ceiling and floor texts
inline constexpr std::int32_t kDefaultWarningDistance = 200;  // metres

struct Degrees {
  double latitude = 0.0;
  double longitude = 0.0;
  friend bool operator==(const Degrees&, const Degrees&) = default;
};

enum class CtrSegmentKind : std::int32_t {
  Point = 0,  // DP
  ArcThroughPoints = 1,  // V X=, DB
  ArcByAngles = 2,  // V X=, DA
  Circle = 3,  // V X=, DC
};

// One element of an outline. Fields a kind does not use stay zero.
struct CtrSegment {
  CtrSegmentKind kind = CtrSegmentKind::Point;
  char direction = 0;  // arcs: '+' clockwise, '-' counter-clockwise
  std::int32_t radius = 0;  // metres: arcs by angles and circles
  Degrees centre;  // arcs and circles
  Degrees position;  // the point, or an arc's start
  Degrees end;  // an arc's end
  double startAngle = 0.0;  // degrees clockwise from north, 0..360
  double endAngle = 0.0;
  friend bool operator==(const CtrSegment&, const CtrSegment&) = default;
};

struct Ctr {
  std::string name;  // AN, at most 50 characters
  std::string ceiling;  // AH text, e.g. "FL 95"
  std::string floor;  // AL text, also called the remark
  std::int32_t sourceLine = 0;  // line of the AN record
  bool selected = false;  // set just before a command acts
  std::int32_t warningDistance = kDefaultWarningDistance;
  std::vector<CtrSegment> segments;
};

// The airspaces in list order.
using CtrList = std::vector<Ctr>;

}  // namespace logvane::airspace
