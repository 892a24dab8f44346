// The XML waypoint files: the first two tags tell a GPX file from a KML
// file.

#include <cstring>

#include "formats/waypoints/WaypointFile.h"
#include "formats/gpx/GpxReader.h"
#include "formats/xml/XmlScanner.h"

namespace logvane::formats::waypoints {

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// -1 no first tag, -2 text before it other than the byte order mark, -3 a
// first tag other than the declaration, -4 no second tag; else 0 and the
// second tag's name.
int SecondTagName(char* text, std::string& name) {
  char* cursor = text;
  xml::XmlTag tag;
  int result = xml::ScanXmlTag(cursor, tag);
  if (result < 0) return -1;
  if (tag.textBefore != nullptr && std::strcmp(tag.textBefore, kUtf8Bom) != 0) {
    // The text before the tag keeps its trailing blanks.
    std::string before(tag.textBefore);
    while (!before.empty() && xml::IsXmlBlank(before.back())) before.pop_back();
    if (before != kUtf8Bom) return -2;
  }
  if (std::strcmp(tag.name, "?xml") != 0) return -3;
  result = xml::ScanXmlTag(cursor, tag);
  if (result < 0) return -4;
  name = tag.name;
  return 0;
}

}  // namespace

std::int32_t ReadXmlWaypointFile(WaypointRead& read, std::string_view text, std::vector<core::Waypoint>& out) {
  out.clear();
  std::string copy(text);
  std::string name;
  if (SecondTagName(copy.data(), name) != 0) {
    ui::ShowError(read.ui(), "Unknown waypoint file format", kDecodingCaption);
    return -1;
  }
  if (name == "kml") return ReadKmlWaypoints(read, text, out);
  if (name == "gpx") {
    gpx::GpxWaypointRules rules;
    rules.cleanId = [&read](const std::string& text, std::string& id) {
      switch (read.takeId(text, id)) {
        case WaypointRead::IdOutcome::Taken:
          return 0;
        case WaypointRead::IdOutcome::Skip:
          return 1;
        case WaypointRead::IdOutcome::Cancel:
          return -2;
        case WaypointRead::IdOutcome::Bad:
          break;
      }
      return -1;
    };
    rules.cleanComment = [](const std::string& text, std::string& comment) { CleanWaypointComment(text, comment); };
    std::string gpxText(text);
    return gpx::ReadGpxWaypoints(read.ui(), gpxText, rules, read.now(), out);
  }
  return 0;
}

}  // namespace logvane::formats::waypoints
