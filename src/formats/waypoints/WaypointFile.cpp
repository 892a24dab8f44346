/*
 * Picks the reader for a waypoint file from the first bytes of its text and runs it. All readers
 * of one call share a WaypointRead, which carries the question and the time of the read. Their
 * result is passed on as a count or a negative value, and the cleaning up after a failure and the
 * message for an empty result are done here.
 */
#include "formats/waypoints/WaypointFile.h"

namespace logvane::formats::waypoints {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

}  // namespace

// The comparison is exact and starts at the first byte. Whatever matches nothing goes to the XML
// reader, which does its own check and shows the message for an unknown format.
WaypointFileKind RecognizeWaypointFile(std::string_view text) {
  if (StartsWith(text, "OziExplorer Waypoint File")) return WaypointFileKind::Ozi;
  if (StartsWith(text, "$FormatGEO")) return WaypointFileKind::Geo;
  if (StartsWith(text, "$FormatUTM")) return WaypointFileKind::Utm;
  if (StartsWith(text, "Title,Code,Country,Latitude,Longitude") ||
      StartsWith(text, "name,code,country,lat,lon,elev,style,")) {
    return WaypointFileKind::Cup;
  }
  if (StartsWith(text, "MsRcd")) return WaypointFileKind::MapSource;
  return WaypointFileKind::Xml;
}

std::int32_t ReadWaypointFile(ui::MessageBoxes& ui, std::string_view text, const IdQuestion& question,
                              std::vector<core::Waypoint>& out) {
  out.clear();
  // Cut at the first zero byte, so that readers working on views and those working on
  // zero-terminated text see the same end.
  text = text.substr(0, text.find('\0'));
  WaypointRead read(ui, question);
  std::int32_t result = -1;
  switch (RecognizeWaypointFile(text)) {
    case WaypointFileKind::Ozi:
      result = ReadOziWaypoints(read, text, out);
      break;
    case WaypointFileKind::Geo:
      result = ReadGeoWaypoints(read, text, out);
      break;
    case WaypointFileKind::Utm:
      result = ReadUtmWaypoints(read, text, out);
      break;
    case WaypointFileKind::Cup:
      result = ReadCupWaypoints(read, text, out);
      break;
    case WaypointFileKind::MapSource:
      ui::ShowError(ui, "MapSource waypoint files are not yet supported", kDecodingCaption);
      return -1;
    case WaypointFileKind::Xml:
      result = ReadXmlWaypointFile(read, text, out);
      break;
  }
  // Callers may rely on an empty list after a failure, whatever the reader had collected.
  if (result < 0) out.clear();
  if (result == 0) ui::ShowError(ui, "No waypoints found", kDecodingCaption);
  return result;
}

}  // namespace logvane::formats::waypoints
