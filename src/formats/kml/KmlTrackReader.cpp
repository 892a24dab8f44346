#include "formats/kml/KmlTrackReader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/Geodesy.h"
#include "formats/files/TrackChoiceForm.h"
#include "formats/kml/Sha1.h"
#include "formats/xml/XmlWalker.h"

namespace logvane::formats::kml {

namespace {

bool Is(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }

// The parts of one track placemark: pointers into the text.
struct TrackParts {
  char* attributes = nullptr;  // FsInfo's, normalised
  char* offsets = nullptr;
  char* pressure = nullptr;
  char* coordinates = nullptr;
};

// Thrown through nothing: the reader's failures are returned as texts.
struct Failure {
  std::string message;
};

// The next blank-separated item of a normalised text, or empty at its end.
std::string_view NextItem(const char*& p) {
  if (*p == ' ') ++p;
  const char* start = p;
  while (*p != '\0' && *p != ' ') ++p;
  return {start, static_cast<std::size_t>(p - start)};
}

// An optional "-" and at least one digit, within 32 bits.
bool ParseOffset(std::string_view item, std::int32_t& value) {
  std::size_t i = 0;
  const bool negative = !item.empty() && item[0] == '-';
  if (negative) i = 1;
  if (i == item.size() || item.size() - i > 10) return false;
  std::int64_t v = 0;
  for (; i < item.size(); ++i) {
    if (item[i] < '0' || item[i] > '9') return false;
    v = v * 10 + (item[i] - '0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

// An optional sign, at least one digit and an optional "." with digits.
bool ParseNumber(std::string_view text, double& value) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits || i - digits > 12) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  }
  if (i != text.size()) return false;
  const std::size_t from = text[0] == '+' ? 1 : 0;
  return std::from_chars(text.data() + from, text.data() + text.size(), value).ec == std::errc();
}

bool ParseCoordinate(std::string_view item, double& lon, double& lat, std::int32_t& alt) {
  const std::size_t c1 = item.find(',');
  if (c1 == std::string_view::npos) return false;
  const std::size_t c2 = item.find(',', c1 + 1);
  if (c2 == std::string_view::npos) return false;
  double altitude = 0.0;
  if (!ParseNumber(item.substr(0, c1), lon) || !ParseNumber(item.substr(c1 + 1, c2 - c1 - 1), lat) ||
      !ParseNumber(item.substr(c2 + 1), altitude)) {
    return false;
  }
  if (std::fabs(lon) >= 180.0 || std::fabs(lat) >= 90.0 || std::fabs(altitude) > 1e6) return false;
  alt = static_cast<std::int32_t>(std::trunc(altitude + 0.5));
  return true;
}

std::string Attribute(const char* attributes, const char* name, std::size_t max) {
  std::string value;
  if (xml::GetXmlAttrText(attributes, name, value, max) != 0) value.clear();
  return value;
}

std::string TrackRow(const TrackParts& track) {
  std::string first;
  if (xml::GetXmlAttrText(track.attributes, "time_of_first_point", first, 40) != 0) return "Missing track time";
  bool hasZone = false;
  const core::GpsTime time = xml::ParseXmlDateTime(first.c_str(), hasZone);
  return time == xml::kBadXmlDateTime ? "Bad track time" : TrackChoiceRow(time);
}

// The positions of one track and its signature check.
void ReadTrack(const TrackParts& track, const KmlSignatureKey& key, KmlTrackRead& out) {
  if (track.attributes == nullptr || track.attributes[0] == '\0') throw Failure{"No track log information found"};
  if (xml::NormalizeXmlText(track.offsets) == 0) throw Failure{"No track log time offsets found"};
  if (xml::NormalizeXmlText(track.coordinates) == 0) throw Failure{"No track log positions found"};
  xml::NormalizeXmlText(track.pressure);

  Sha1 digest;
  digest.update(key.prefix);
  core::GpsTime base = 0;
  bool hasZone = false;
  const std::string first = Attribute(track.attributes, "time_of_first_point", 79);
  if (!first.empty()) {
    base = xml::ParseXmlDateTime(first.c_str(), hasZone);
    if (base == xml::kBadXmlDateTime) throw Failure{"Bad time_of_first_point"};
    digest.update(first);
  }
  for (const char* name : {"instrument", "downloaded"}) {
    const std::string value = Attribute(track.attributes, name, 79);
    if (!value.empty()) digest.update(value);
  }
  digest.update(track.offsets);

  std::vector<core::TrackPoint>& points = out.points;
  points.reserve(1000);
  for (const char* p = track.offsets; *p != '\0';) {
    std::int32_t offset = 0;
    if (!ParseOffset(NextItem(p), offset)) throw Failure{"Bad <SecondsFromTimeOfFirstPoint> data"};
    core::TrackPoint point;
    point.time = base + static_cast<core::GpsTime>(offset);
    point.flags = points.empty() ? core::kSegmentStartFlag : 0u;
    points.push_back(point);
  }
  if (points.empty()) throw Failure{"No track log positions found"};

  out.hasPressureAltitude = track.pressure != nullptr;
  if (track.pressure != nullptr) {
    std::size_t i = 0;
    for (const char* p = track.pressure; *p != '\0'; ++i) {
      std::int32_t value = 0;
      if (!ParseOffset(NextItem(p), value)) throw Failure{"Bad <PressureAltitude> data"};
      if (i >= points.size()) throw Failure{"Bad number of positions in <PressureAltitude>"};
      points[i].pressureAltitude = value;
      std::string item = std::to_string(value);
      if (i + 1 < points.size()) item += ' ';
      digest.update(item);
    }
    if (i != points.size()) throw Failure{"Bad number of positions in <PressureAltitude>"};
  }

  std::size_t i = 0;
  for (const char* p = track.coordinates; *p != '\0'; ++i) {
    double lon = 0.0, lat = 0.0;
    std::int32_t alt = 0;
    if (!ParseCoordinate(NextItem(p), lon, lat, alt)) throw Failure{"Bad <coordinates> data"};
    if (i >= points.size()) throw Failure{"Bad number of positions in <coordinates>"};
    char item[80];
    std::snprintf(item, sizeof item, "%.6f,%.6f,%d%s", lon, lat, alt, i + 1 < points.size() ? " " : "");
    digest.update(item);
    points[i].latitude = core::RadiansToSemicircle(lat * 0.01745329251994);
    points[i].longitude = core::RadiansToSemicircle(lon * 0.01745329251994);
    points[i].gpsAltitude = alt * 10;
  }
  if (i != points.size()) throw Failure{"Bad number of positions in <coordinates>"};

  const std::string hash = Attribute(track.attributes, "hash", 80);
  const bool signedTrack = !hash.empty() && hash == FormatSha1(digest.finish());
  out.logClass = signedTrack ? 7 : 0;
  out.timesAreUtc = signedTrack && hasZone;
}

}  // namespace

std::int32_t ReadKmlTrackFile(ui::Ui& ui, std::string& text, const KmlSignatureKey& key, KmlTrackRead& out) {
  out = KmlTrackRead{};
  try {
    xml::XmlWalker walker(text.data(), xml::KmlProlog());
    std::vector<TrackParts> tracks;
    int state = 0;
    int folderDepth = 0, placemarkDepth = 0, metadataDepth = 0, fsInfoDepth = 0, lineDepth = 0;
    bool folderHasTrack = false, placemarkHasTrack = false;
    TrackParts folderTrack, placemark;
    for (bool reading = true; reading;) {
      const xml::XmlEvent event = walker.next();
      if (event == xml::XmlEvent::Error) throw Failure{walker.error()};
      if (event == xml::XmlEvent::End) break;
      const char* name = walker.name();
      const int depth = walker.depth();
      if (event == xml::XmlEvent::Open) {
        switch (state) {
          case 0:
            if (Is(name, "Folder")) {
              if (tracks.size() == static_cast<std::size_t>(kKmlMaxTracks)) {
                char message[64];
                std::snprintf(message, sizeof message, "Number of tracks limited to %d", kKmlMaxTracks);
                ui::ShowError(ui, message, kKmlTrackCaption);
                reading = false;
                break;
              }
              state = 1;
              folderDepth = depth;
              folderHasTrack = false;
            }
            break;
          case 1:
            if (Is(name, "Placemark")) {
              state = 2;
              placemarkDepth = depth;
              placemarkHasTrack = false;
              placemark = TrackParts{};
            }
            break;
          case 2:
            if (depth == placemarkDepth + 1 && Is(name, "Metadata")) {
              xml::NormalizeXmlText(walker.attributes());
              if (Attribute(walker.attributes(), "type", 30) == "track") {
                if (placemarkHasTrack) throw Failure{"Multiple tracks in one <Placemark> element"};
                placemarkHasTrack = true;
                state = 3;
                metadataDepth = depth;
              }
            } else if (depth == placemarkDepth + 1 && Is(name, "LineString")) {
              state = 10;
              lineDepth = depth;
            }
            break;
          case 3:
            if (depth == metadataDepth + 1 && Is(name, "FsInfo")) {
              state = 4;
              fsInfoDepth = depth;
              placemark.attributes = walker.attributes();
              xml::NormalizeXmlText(placemark.attributes);
            }
            break;
          case 4:
            if (depth == fsInfoDepth + 1 && Is(name, "SecondsFromTimeOfFirstPoint")) state = 5;
            if (depth == fsInfoDepth + 1 && Is(name, "PressureAltitude")) state = 6;
            break;
          case 10:
            if (depth == lineDepth + 1 && Is(name, "coordinates")) state = 11;
            break;
          default:
            break;
        }
        continue;
      }
      // A closing tag; depth is the level after closing.
      if ((state == 5 || state == 6) && depth == fsInfoDepth) {
        (state == 5 ? placemark.offsets : placemark.pressure) = walker.text();
        // An element without text still counts as present.
        static char noValues[1] = {'\0'};
        if (state == 6 && placemark.pressure == nullptr) placemark.pressure = noValues;
        state = 4;
      } else if (state == 4 && depth == metadataDepth) {
        state = 3;
      } else if (state == 11 && depth == lineDepth) {
        placemark.coordinates = walker.text();
        state = 10;
      } else if (state == 10 && depth == placemarkDepth) {
        state = 2;
      } else if (state == 3 && depth == placemarkDepth) {
        state = 2;
      } else if (state == 2 && depth == placemarkDepth - 1) {
        state = 1;
        if (placemarkHasTrack) {
          if (folderHasTrack) throw Failure{"Multiple tracks in one <Folder> element"};
          folderHasTrack = true;
          folderTrack = placemark;
        }
      } else if (state == 1 && depth == folderDepth - 1) {
        state = 0;
        if (folderHasTrack) tracks.push_back(folderTrack);
      }
    }
    if (tracks.empty()) throw Failure{"No track log found"};
    std::size_t chosen = 0;
    if (tracks.size() > 1) {
      std::vector<std::string> rows;
      for (const TrackParts& track : tracks) rows.push_back(TrackRow(track));
      const int row = ChooseTrack(ui, std::move(rows));
      if (row < 0) return 0;
      chosen = static_cast<std::size_t>(row);
    }
    ReadTrack(tracks[chosen], key, out);
    return static_cast<std::int32_t>(out.points.size());
  } catch (const Failure& failure) {
    out = KmlTrackRead{};
    ui::ShowError(ui, failure.message, kKmlTrackCaption);
    return 0;
  } catch (const std::bad_alloc&) {
    out = KmlTrackRead{};
    ui::ShowError(ui, "Track log memory allocation", kKmlTrackCaption);
    return 0;
  }
}

}  // namespace logvane::formats::kml
