// KML waypoint files: a folder named "Waypoints" with one placemark per
// waypoint, for Google Earth. Texts are Latin-1 inside the program and
// UTF-8 in the file.

#include <cstdio>
#include <cstring>
#include <optional>

#include "formats/waypoints/WaypointFile.h"
#include "formats/xml/XmlScanner.h"
#include "formats/xml/XmlWalker.h"

namespace logvane::formats::waypoints {

namespace {

constexpr char kParsingCaption[] = "Parsing waypoint file";

// The text with XML's special characters as entities, so that a name
// holding "&" or "<" keeps the file well-formed, and Latin-1 as UTF-8.
std::string Escaped(std::string_view text) {
  // Each source byte is handled once and the entities added are not scanned again, so nothing is
  // escaped twice.
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
          escaped += c;
        } else {
          // Latin-1 codes equal the first 256 code points of Unicode, so a byte from 0x80 up
          // becomes exactly two UTF-8 bytes: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
          escaped += static_cast<char>(0xC0 | (byte >> 6));
          escaped += static_cast<char>(0x80 | (byte & 0x3F));
        }
      }
    }
  }
  return escaped;
}

// The five entities of XML, and character references below 256, back to
// their characters; anything else stays as it is.
std::string Unescaped(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string plain;
  // Decoding runs once from left to right and does not look at its own result again: "&amp;lt;"
  // becomes "&lt;" and not "<".
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      bool replaced = false;
      for (const auto& [entity, c] : kEntities) {
        if (text.substr(i).starts_with(entity)) {
          plain += c;
          // Stops on the entity's ";", as the loop's own ++i takes the last step.
          i += entity.size() - 1;
          replaced = true;
          break;
        }
      }
      if (!replaced && text.substr(i).starts_with("&#")) {
        const std::size_t end = text.find(';', i);
        const bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
        const std::size_t first = i + (hex ? 3 : 2);
        // Six digits at most keep value far from overflow (0xFFFFFF in hex), and a ";" far behind
        // a stray "&#" is not taken for its end.
        if (end != std::string_view::npos && end > first && end - first <= 6) {
          unsigned value = 0;
          bool digits = true;
          for (std::size_t k = first; k < end && digits; ++k) {
            const char d = text[k];
            if (d >= '0' && d <= '9') value = value * (hex ? 16 : 10) + static_cast<unsigned>(d - '0');
            else if (hex && d >= 'a' && d <= 'f') value = value * 16 + static_cast<unsigned>(d - 'a' + 10);
            else if (hex && d >= 'A' && d <= 'F') value = value * 16 + static_cast<unsigned>(d - 'A' + 10);
            else digits = false;
          }
          // "&#233;" and "&#xE9;" both give the byte 0xE9. A code from 256 up has no Latin-1 byte,
          // so the reference stays in the text as written.
          if (digits && value > 0 && value < 256) {
            plain += static_cast<char>(value);
            i = end;
            replaced = true;
          }
        }
      }
      if (replaced) continue;
    }
    plain += text[i];
  }
  return plain;
}

// A text of the file: normalised, decoded from UTF-8, its entities
// replaced.
std::string ElementText(char* text) {
  // An element without text gives an empty string, which the reader tells apart from an element
  // that is not there.
  if (text == nullptr) return {};
  xml::NormalizeXmlText(text);
  // UTF-8 has to be decoded before the entities: "&#233;" yields a bare Latin-1 byte, which this
  // step would take for the start of a two-byte sequence. Source and destination may be the same
  // because the result never grows.
  xml::Utf8ToLatin1(text, text);
  return Unescaped(text);
}

// Optional sign, at least one digit, optionally "." and digits.
bool ReadNumber(std::string_view text, double& value) {
  std::size_t i = 0;
  // The sign is kept apart from the digits, so that "-0.5", whose whole part is 0, stays negative.
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t digits = i;
  double v = 0.0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') v = v * 10 + (text[i++] - '0');
  // An empty text, a lone sign and ".5" all fail here; "5." passes.
  if (i == digits) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    double f = 0.1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v += (text[i++] - '0') * f;
      f *= 0.1;
    }
  }
  // The whole text must be used up: a blank, an exponent or a second number is refused, and value
  // then stays unchanged.
  if (i != text.size()) return false;
  value = negative ? -v : v;
  return true;
}

// One item "longitude,latitude,altitude"; KML lets other programs leave
// the altitude out, which then is 0.
bool ReadCoordinates(std::string_view text, core::Waypoint& waypoint) {
  const std::size_t first = text.find(',');
  if (first == std::string_view::npos) return false;
  const std::size_t second = text.find(',', first + 1);
  double longitude = 0;
  double latitude = 0;
  double altitude = 0;
  // "8.5,47.25" gives longitude 8.5, latitude 47.25 and altitude 0. A list of several points
  // fails, because ReadNumber meets the blank between two of them.
  if (!ReadNumber(text.substr(0, first), longitude) ||
      !ReadNumber(text.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1),
                  latitude) ||
      (second != std::string_view::npos && !ReadNumber(text.substr(second + 1), altitude))) {
    return false;
  }
  // The limits themselves are excluded: on the scale of SemicircleToDegrees 180 degrees is
  // 2147483648, one more than a signed 32-bit number holds.
  if (!(longitude > -180 && longitude < 180 && latitude > -90 && latitude < 90)) return false;
  const double rounded = altitude + 0.5;
  // Converting a double outside the 32-bit range is undefined, so it is refused first, infinity
  // from a very long row of digits included. The waypoint is written only after every check has
  // passed.
  if (!(rounded > -2147483648.0 && rounded < 2147483648.0)) return false;
  waypoint.longitude = DegreesToSemicircle(longitude);
  waypoint.latitude = DegreesToSemicircle(latitude);
  waypoint.altitude = static_cast<std::int32_t>(rounded);
  return true;
}

// What one placemark held.
struct Placemark {
  // No value means the element did not occur ("Missing tag(s)"), an empty string that it held no
  // text ("Missing data").
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> coordinates;
};

}  // namespace

std::int32_t ReadKmlWaypoints(WaypointRead& read, std::string_view fileText, std::vector<core::Waypoint>& out) {
  out.clear();
  out.reserve(100);
  // A writable copy, since ElementText changes the walker's texts in place. It has to outlive the
  // walker, which works on this buffer.
  std::string text(fileText);
  xml::XmlWalker walker(text.data(), xml::KmlProlog());
  // The names of the open elements by level (1 = the root).
  const char* path[xml::kXmlMaxDepth + 2] = {};
  const auto at = [&path](int level, const char* name) { return path[level] != nullptr && std::strcmp(path[level], name) == 0; };
  const auto inFolder = [&] { return at(1, "kml") && at(2, "Document") && at(3, "Folder"); };
  bool waypointsFolder = false;
  Placemark placemark;
  std::int32_t number = 0;
  // Drops the waypoints read so far, so a failed read hands out no partial list.
  const auto fail = [&](const std::string& message) {
    out.clear();
    ui::ShowError(read.ui(), message, kParsingCaption);
    return -1;
  };

  while (true) {
    const xml::XmlEvent event = walker.next();
    if (event == xml::XmlEvent::Error) return fail(walker.error());
    if (event == xml::XmlEvent::End) break;
    const int depth = walker.depth();
    if (event == xml::XmlEvent::Open) {
      path[depth] = walker.name();
      // Each new folder starts as not wanted until its own name is read. Placemarks standing
      // before the folder's name are therefore left out.
      if (depth == 3 && inFolder()) waypointsFolder = false;
      // Cleared at the opening tag, so that a placemark without a name or coordinates cannot
      // inherit those of the one before.
      if (depth == 4 && inFolder() && at(4, "Placemark")) placemark = Placemark{};
      continue;
    }
    // A closing tag: the element was at depth + 1.
    const int level = depth + 1;
    const char* name = walker.name();
    if (level == 4 && inFolder() && std::strcmp(name, "name") == 0) {
      waypointsFolder = ElementText(walker.text()) == "Waypoints";
    } else if (level == 5 && inFolder() && at(4, "Placemark")) {
      if (std::strcmp(name, "name") == 0) placemark.name = ElementText(walker.text());
      if (std::strcmp(name, "description") == 0) placemark.description = ElementText(walker.text());
    } else if (level == 6 && inFolder() && at(4, "Placemark") && at(5, "Point") &&
               std::strcmp(name, "coordinates") == 0) {
      placemark.coordinates = ElementText(walker.text());
    } else if (level == 4 && inFolder() && std::strcmp(name, "Placemark") == 0 && waypointsFolder) {
      // Counts the skipped placemarks too, so the number in a message is the position among the
      // placemarks of "Waypoints" folders.
      ++number;
      const std::string count = std::to_string(number);
      if (!placemark.name || !placemark.coordinates) return fail("Missing tag(s) for waypoint " + count);
      if (placemark.name->empty() || placemark.coordinates->empty()) {
        return fail("Missing data for waypoint " + count);
      }
      core::Waypoint waypoint = read.newWaypoint();
      switch (read.takeId(*placemark.name, waypoint.id)) {
        case WaypointRead::IdOutcome::Taken:
          break;
        case WaypointRead::IdOutcome::Skip:
          // The continue jumps past the clearing at the end of the loop, so the level is cleared
          // here.
          path[level] = nullptr;
          continue;
        case WaypointRead::IdOutcome::Cancel:
          out.clear();
          return -1;
        case WaypointRead::IdOutcome::Bad:
          return fail("Bad ID for waypoint " + count);
      }
      // The text is Latin-1 by now, one byte per character, so the cut cannot split a character.
      // Unlike the ID, it keeps its case and punctuation.
      if (placemark.description) waypoint.comment = placemark.description->substr(0, core::kWaypointCommentMax);
      if (!ReadCoordinates(*placemark.coordinates, waypoint)) {
        return fail("Bad <coordinates> in waypoint " + waypoint.id);
      }
      out.push_back(std::move(waypoint));
    }
    path[level] = nullptr;
  }
  // 0 when no folder named "Waypoints" held a placemark that was kept; ReadWaypointFile then shows
  // the message for it.
  return static_cast<std::int32_t>(out.size());
}

int WriteKmlWaypoints(std::span<const core::Waypoint> waypoints, std::string& text) {
  text.clear();
  text.reserve(4000);
  text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  text += "<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\n";
  // The folder's name comes before the placemarks, as ReadKmlWaypoints needs it to accept them.
  text += "  <Document>\r\n    <Folder>\r\n      <name>Waypoints</name>\r\n";
  char coordinates[128];
  for (const core::Waypoint& waypoint : waypoints) {
    // KML puts the longitude first. Six decimals are coarser than a semicircle (about 0.00000008
    // degrees), so a position may come back about six semicircles off.
    std::snprintf(coordinates, sizeof coordinates, "%.6f,%.6f,%.6f", SemicircleToDegrees(waypoint.longitude),
                  SemicircleToDegrees(waypoint.latitude), static_cast<double>(waypoint.altitude));
    text += "      <Placemark>\r\n";
    text += "        <name>" + Escaped(waypoint.id) + "</name>\r\n";
    text += "        <description>" + Escaped(waypoint.comment) + "</description>\r\n";
    text += "        <Point>\r\n";
    text += std::string("        <coordinates>") + coordinates + "</coordinates>\r\n";
    text += "        </Point>\r\n";
    text += "      </Placemark>\r\n";
  }
  text += "    </Folder>\r\n  </Document>\r\n</kml>\r\n";
  return 0;
}

}  // namespace logvane::formats::waypoints
