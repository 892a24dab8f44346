/*
 * Builds OpenAir text by appending to one string that is handed down from the airspace block to
 * the segment record to the single coordinate. AppendOpenAirText picks the airspaces and writes
 * their name, floor and ceiling lines, then the segments in their stored order. WriteOpenAirText
 * wraps it for callers that want a cleared buffer, a length and a message when memory runs out.
 */
#include "airspace/OpenAirWriter.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace logvane::airspace {

namespace {

constexpr double kMetresToNauticalMiles = 0.000539903;
constexpr std::size_t kStartRoom = 10000;

// "%d:%02d:%02d.%d %c" of the coordinate in tenths of an arc second.
void AppendCoordinate(double degrees, char positive, char negative, std::string& out) {
  // Rounding to whole tenths of an arc second before splitting lets a carry run up into minutes
  // and degrees: 47.99999 gives 1728000 and so 48:00:00.0, not 47:59:60.0. The sign is dropped
  // here and comes back as the letter; zero takes the positive one.
  const auto v = static_cast<long long>(std::fabs(degrees) * 36000.0 + 0.5);
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld %c", v / 36000, (v % 36000) / 600, (v % 600) / 10,
                v % 10, degrees < 0.0 ? negative : positive);
  out += text;
}

void AppendPosition(const Degrees& position, std::string& out) {
  AppendCoordinate(position.latitude, 'N', 'S', out);
  out += "   ";
  AppendCoordinate(position.longitude, 'E', 'W', out);
}

void AppendCentre(const CtrSegment& segment, std::string& out) {
  out += "V X = ";
  AppendPosition(segment.centre, out);
  out += "\r\n";
}

void AppendDirection(const CtrSegment& segment, std::string& out) {
  out += "V D = ";
  // Any value other than '-' is written as '+'.
  out += segment.direction == '-' ? '-' : '+';
  out += "\r\n";
}

void AppendSegment(const CtrSegment& segment, std::string& out) {
  char text[96];
  // The V records go out before the DC, DB or DA record that depends on them, since that record
  // carries no centre or direction itself.
  switch (segment.kind) {
    case CtrSegmentKind::Point:
      out += "DP ";
      AppendPosition(segment.position, out);
      out += "\r\n";
      break;
    case CtrSegmentKind::Circle:
      AppendCentre(segment, out);
      // The radius is held in metres and written in nautical miles: 10000 becomes 5.3990.
      std::snprintf(text, sizeof text, "DC %.4f\r\n", segment.radius * kMetresToNauticalMiles);
      out += text;
      break;
    case CtrSegmentKind::ArcThroughPoints:
      AppendDirection(segment, out);
      AppendCentre(segment, out);
      out += "DB ";
      AppendPosition(segment.position, out);
      out += ",   ";
      AppendPosition(segment.end, out);
      out += "\r\n";
      break;
    case CtrSegmentKind::ArcByAngles:
      AppendDirection(segment, out);
      AppendCentre(segment, out);
      std::snprintf(text, sizeof text, "DA %.4f, %.2f, %.2f\r\n", segment.radius * kMetresToNauticalMiles,
                    segment.startAngle, segment.endAngle);
      out += text;
      break;
  }
}

void AppendSegments(const Ctr& ctr, std::string& out) {
  for (const CtrSegment& segment : ctr.segments) AppendSegment(segment, out);
}

}  // namespace

void AppendOpenAirText(const CtrList& list, std::size_t first, OpenAirMode mode, std::string& out) {
  // Also guards list[first] below, so an empty list or an index past the end appends nothing.
  if (first >= list.size()) return;
  if (mode == OpenAirMode::EditTemplate) {
    // The selected flag is not consulted for the template.
    const Ctr& ctr = list[first];
    out += "*Airspace name\r\nAN " + ctr.name + "\r\n";
    out += "*Airspace floor (Remark)\r\nAL " + ctr.floor + "\r\n";
    out += "*Airspace ceiling\r\nAH " + ctr.ceiling + "\r\n";
    out += "*Use records V, DP, DA, DB or DC\r\n";
    out += "*Pos. formats: DD.dd... or DD:MM.mm... or DD:MM:SS.s\r\n";
    AppendSegments(ctr, out);
    return;
  }
  bool firstWritten = true;
  for (std::size_t i = first; i < list.size(); ++i) {
    const Ctr& ctr = list[i];
    if (!ctr.selected) continue;
    if (!firstWritten) out += "\r\n";
    // Cleared by a written airspace, not by a skipped one, so unselected airspaces leave no blank
    // line at the top.
    firstWritten = false;
    out += "AN " + ctr.name + "\r\n";
    out += "AL " + ctr.floor + "\r\n";
    out += "AH " + ctr.ceiling + "\r\n";
    AppendSegments(ctr, out);
  }
}

std::int64_t WriteOpenAirText(ui::MessageBoxes& ui, const CtrList& list, std::size_t first, OpenAirMode mode,
                              std::string& out) {
  out.clear();
  try {
    out.reserve(kStartRoom);
    AppendOpenAirText(list, first, mode, out);
  } catch (const std::bad_alloc&) {
    // A failure halfway can leave part of the text behind; dropping it makes -1 come with an empty
    // buffer.
    out.clear();
    out.shrink_to_fit();
    ui::ShowError(ui, "File buffer memory allocation error", "Make CTR file buffer");
    return -1;
  }
  return static_cast<std::int64_t>(out.size());
}

}  // namespace logvane::airspace
