#include "cli/AirspaceCommands.h"

#include <cstdio>

#include "airspace/CtrOutline.h"
#include "airspace/OpenAirReader.h"
#include "cli/Json.h"
#include "cli/TrackFiles.h"

namespace logvane::cli {

namespace {

using airspace::Ctr;
using airspace::CtrSegment;
using airspace::CtrSegmentKind;
using airspace::Degrees;

const char* KindName(CtrSegmentKind kind) {
  switch (kind) {
    case CtrSegmentKind::Point:
      return "point";
    case CtrSegmentKind::ArcThroughPoints:
      return "arc through points";
    case CtrSegmentKind::ArcByAngles:
      return "arc by angles";
    case CtrSegmentKind::Circle:
      return "circle";
  }
  return "";
}

std::string PlainPosition(const Degrees& position) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f %.6f", position.latitude, position.longitude);
  return text;
}

std::string JsonPosition(const Degrees& position) {
  return JsonArray({JsonNumber(position.latitude), JsonNumber(position.longitude)});
}

std::string PlainSegment(const CtrSegment& segment) {
  std::string line = KindName(segment.kind);
  char text[96];
  switch (segment.kind) {
    case CtrSegmentKind::Point:
      return line + " " + PlainPosition(segment.position);
    case CtrSegmentKind::ArcThroughPoints:
      return line + " " + std::string(1, segment.direction) + " centre " + PlainPosition(segment.centre) +
             " from " + PlainPosition(segment.position) + " to " + PlainPosition(segment.end);
    case CtrSegmentKind::ArcByAngles:
      std::snprintf(text, sizeof text, " radius %d m from %g to %g degrees", static_cast<int>(segment.radius),
                    segment.startAngle, segment.endAngle);
      return line + " " + std::string(1, segment.direction) + " centre " + PlainPosition(segment.centre) + text;
    case CtrSegmentKind::Circle:
      std::snprintf(text, sizeof text, " radius %d m", static_cast<int>(segment.radius));
      return line + " centre " + PlainPosition(segment.centre) + text;
  }
  return line;
}

std::string JsonSegment(const CtrSegment& segment) {
  JsonObject json;
  json.add("kind", std::string_view(KindName(segment.kind)));
  switch (segment.kind) {
    case CtrSegmentKind::Point:
      json.addRaw("position", JsonPosition(segment.position));
      break;
    case CtrSegmentKind::ArcThroughPoints:
      json.add("direction", std::string_view(&segment.direction, 1));
      json.addRaw("centre", JsonPosition(segment.centre));
      json.addRaw("start", JsonPosition(segment.position));
      json.addRaw("end", JsonPosition(segment.end));
      break;
    case CtrSegmentKind::ArcByAngles:
      json.add("direction", std::string_view(&segment.direction, 1));
      json.addRaw("centre", JsonPosition(segment.centre));
      json.add("radius_m", static_cast<double>(segment.radius));
      json.add("start_angle", segment.startAngle);
      json.add("end_angle", segment.endAngle);
      break;
    case CtrSegmentKind::Circle:
      json.addRaw("centre", JsonPosition(segment.centre));
      json.add("radius_m", static_cast<double>(segment.radius));
      break;
  }
  return json.text();
}

std::size_t OutlinePointCount(const Ctr& ctr) {
  const auto outline = airspace::OutlinePositions(ctr);
  return outline ? outline->size() : 0;
}

std::string JsonAirspace(const Ctr& ctr) {
  JsonObject json;
  json.add("name", ctr.name);
  json.add("floor", ctr.floor);
  json.add("ceiling", ctr.ceiling);
  json.add("warning_distance_m", static_cast<double>(ctr.warningDistance));
  json.add("line", static_cast<double>(ctr.sourceLine));
  std::vector<std::string> segments;
  segments.reserve(ctr.segments.size());
  for (const CtrSegment& segment : ctr.segments) segments.push_back(JsonSegment(segment));
  json.addRaw("segments", JsonArray(segments));
  json.add("outline_points", static_cast<double>(OutlinePointCount(ctr)));
  return json.text();
}

}  // namespace

int RunAirspace(const std::vector<std::string>& args, const CliOptions& options, std::ostream& out,
                std::ostream& err) {
  if (args.size() != 1) return ReportUsage(options, out, err, "airspace");
  CollectedMessages messages;
  std::string text;
  if (formats::ReadWholeFile(messages, args[0], airspace::kCtrFileTexts, text) != 0) {
    return ReportMessages(messages, options, out, err, kExitUsage);
  }
  airspace::CtrList list;
  const airspace::CtrNotice notice = [&err](const std::string& message) {
    err << airspace::kCtrNoticeTitle << ": " << message << '\n';
    return false;
  };
  const airspace::OpenAirParse parse = airspace::ParseOpenAirText(text, notice, list);
  text.clear();
  text.shrink_to_fit();
  if (parse.count < 0) {
    if (options.json) {
      JsonObject json;
      json.add("error", parse.error);
      if (parse.line > 0) json.add("line", static_cast<double>(parse.line));
      out << json.text() << '\n';
    }
    err << airspace::kParsingCaption << ": " << parse.error << '\n';
    return kExitUsage;
  }
  if (options.json) {
    std::vector<std::string> airspaces;
    for (const Ctr& ctr : list) airspaces.push_back(JsonAirspace(ctr));
    JsonObject json;
    json.add("file", args[0]);
    json.add("read", static_cast<double>(parse.count));
    json.addRaw("airspaces", JsonArray(airspaces));
    out << json.text() << '\n';
    return kExitOk;
  }
  out << parse.count << " CTRs read, " << list.size() << " kept\n";
  for (const Ctr& ctr : list) {
    out << ctr.name << " (line " << ctr.sourceLine << ")\n"
        << "  floor: " << ctr.floor << "\n  ceiling: " << ctr.ceiling << "\n  warning distance: "
        << ctr.warningDistance << " m\n  outline: " << OutlinePointCount(ctr) << " points\n  segments: "
        << ctr.segments.size() << '\n';
    for (const CtrSegment& segment : ctr.segments) out << "    " << PlainSegment(segment) << '\n';
  }
  return kExitOk;
}

}  // namespace logvane::cli
