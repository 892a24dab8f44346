/*
 * Appends one flight to a KML text buffer as a folder: statistics first, then a placemark for each
 * distance result, then the track. WriteKmlTrackFolder settles the record's times before anything
 * is written, because the track's offsets and its signature depend on them. DistanceKinds
 * describes the distances as data that one routine prints, so a new kind needs a table entry
 * rather than new output code. AppendTrackPlacemark feeds a running SHA-1 with values as it writes
 * them and patches the result into space reserved earlier. Buffer failure is checked once, at the
 * end.
 */
#include "formats/kml/KmlTrackWriter.h"

#include <array>
#include <cstdio>
#include <vector>

#include "core/Geodesy.h"
#include "formats/kml/Sha1.h"
#include "formats/xml/XmlScanner.h"
#include "formats/xml/XmlText.h"

namespace logvane::formats::kml {

namespace {

using analysis::FlightStatistics;

// 443 splits into 4 and 43, which the metadata prints as version 4.43.
constexpr int kMajor = kKmlProgramVersion / 100;
constexpr int kMinor = kKmlProgramVersion % 100;
// Holds the place of the signature until the digest is known. It must be as long as the text from
// FormatSha1, since that text is written over it.
constexpr std::string_view kZeroHash = "0000000000000000000000000000000000000000";

// The factor is 180 divided by pi, degrees per radian.
double Degrees(core::Semicircle value) { return core::SemicircleToRadians(value) * 57.29577951308; }

// Altitude in metres as the file carries it: (decimetres + 5) / 10,
// truncated toward zero.
int Metres(std::int32_t decimetres) { return (decimetres + 5) / 10; }

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf returns the length the full text would have had, even when it was cut, so the length
// is capped at the 255 characters that line can hold. A format error or an empty result gives an
// empty string.
std::string Format(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return length <= 0 ? std::string() : std::string(line, std::min<std::size_t>(length, sizeof line - 1));
}

// The trailing Z marks UTC and is part of the text that goes into the signature, so the choice of
// zone changes the hash as well as the file.
std::string TimeText(core::GpsTime time, bool zone) {
  core::CalendarTime c;
  core::GpsTimeToCalendar(time, c);
  return Format("%d-%02d-%02dT%02d:%02d:%02d%s", c.year, c.month, c.day, c.hour, c.minute, c.second,
                zone ? "Z" : "");
}

// KML puts longitude before latitude. The track's signature covers this exact text, so a change in
// the number of decimals or in the rounding also changes the hash.
std::string CoordinateItem(const core::TrackPoint& p) {
  return Format("%.6f,%.6f,%d", Degrees(p.longitude), Degrees(p.latitude), Metres(p.gpsAltitude));
}

// The description in the CDATA section: UTF-8, "<" and ">" as entities
// (so that nothing in it can end the section), control characters other
// than TAB, CR and LF as blanks (XML allows none).
void AppendDescription(KmlTextBuffer& text, std::string_view description) {
  // Text is gathered here and handed over in pieces of about 4 KB. The size is tested only between
  // characters, so neither an entity nor a two-byte sequence is split between two appends.
  std::string out;
  for (const char ch : description) {
    // Where char is signed, bytes from 0x80 up would be negative and would pass the test for
    // control characters below.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') {
      out += ' ';
    } else if (c < 0x80) {
      out += ch;
    } else {
      // A Latin-1 character from 0x80 up takes two UTF-8 bytes, the upper two bits in the first
      // and the lower six in the second: 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    if (out.size() >= 4096) {
      text.append(out);
      out.clear();
    }
  }
  text.append(out);
}

// An index outside the record, such as a negative one, falls back to the first position, so a line
// string still gets a coordinate. The record must hold at least one point, which
// WriteKmlTrackFolder checks before it writes anything.
const core::TrackPoint& PointAt(const FlightStatistics& r, std::int32_t index) {
  const std::size_t i = index >= 0 && static_cast<std::size_t>(index) < r.points.size()
                            ? static_cast<std::size_t>(index)
                            : 0;
  return r.points[i];
}

// One row of a distance table; leg in metres from row B on.
void AppendRow(KmlTextBuffer& text, const FlightStatistics& r, const char* letter, std::int32_t index,
               const double* leg) {
  const analysis::DistanceRow row = analysis::MakeDistanceRow(r.points, letter, index, leg);
  if (leg == nullptr) {
    // Positions are counted from 1 in the table for people, but from 0 in the track_idx attribute.
    text.appendf(" %s %5d  %s  %s  %s\r\n", letter, index + 1, row.time.c_str(), row.latitude.c_str(),
                 row.longitude.c_str());
  } else {
    text.appendf(" %s %5d  %s  %s  %s  %.2f\r\n", letter, index + 1, row.time.c_str(), row.latitude.c_str(),
                 row.longitude.c_str(), *leg * 0.001);
  }
}

void AppendLineString(KmlTextBuffer& text, const FlightStatistics& r, const std::vector<std::int32_t>& indexes,
                      const char* indent) {
  const std::string in(indent);
  text.append(in + "<LineString>\r\n");
  text.append(in + "  <tessellate>1</tessellate>\r\n");
  text.append(in + "  <coordinates>\r\n");
  for (const std::int32_t index : indexes) text.append(in + "    " + CoordinateItem(PointAt(r, index)) + "\r\n");
  text.append(in + "  </coordinates>\r\n");
  text.append(in + "</LineString>\r\n");
}

struct DistanceKind {
  const char* type;
  const char* name;
  std::string heading;
  // indexes and legs run in parallel and must be equally long, at most five entries, because rows
  // are lettered A to E.
  std::vector<std::int32_t> indexes;  // track_idx order = row order
  // These pointers, like sum, point into the record's distance results, so the record must outlive
  // this object and its distances must stay unchanged until the placemark is written.
  std::vector<const double*> legs;  // per row; null for row A
  const double* sum;  // null: no Sum line
  std::vector<std::int32_t> line1;
  std::vector<std::int32_t> line2;  // empty: one line string
  const char* color;
};

void AppendDistancePlacemark(KmlTextBuffer& text, const FlightStatistics& r, const DistanceKind& kind) {
  static const char* const kLetters[] = {"A", "B", "C", "D", "E"};
  text.append("    <Placemark>\r\n");
  text.appendf("      <Metadata src=\"Logvane\" v=\"%d.%02d\" type=\"%s\">\r\n", kMajor, kMinor, kind.type);
  std::string indexes;
  // The blank goes before each index but the first, so the attribute has none at either end: "3 40
  // 97".
  for (const std::int32_t index : kind.indexes) indexes += (indexes.empty() ? "" : " ") + std::to_string(index);
  text.append("        <FsInfo track_idx=\"" + indexes + "\" />\r\n");
  text.append("      </Metadata>\r\n");
  text.appendf("      <name>%s</name>\r\n", kind.name);
  text.append("      <description>\r\n");
  text.append("        <![CDATA[\r\n<pre>\r\n");
  text.append(kind.heading);
  text.append("Pos.      Time      Latitude         Longitude         Distance\r\n");
  for (std::size_t i = 0; i < kind.indexes.size(); ++i) {
    AppendRow(text, r, kLetters[i], kind.indexes[i], kind.legs[i]);
  }
  // The empty string padded to 50 characters moves the sum to the right, towards the distance
  // column.
  if (kind.sum != nullptr) text.appendf("%50sSum  %.2f\r\n", "", *kind.sum * 0.001);
  text.append("</pre>]]>\r\n");
  text.append("      </description>\r\n");
  // A second line needs a MultiGeometry around both, because a placemark holds a single geometry
  // element.
  if (kind.line2.empty()) {
    AppendLineString(text, r, kind.line1, "      ");
  } else {
    text.append("      <MultiGeometry>\r\n");
    AppendLineString(text, r, kind.line1, "        ");
    AppendLineString(text, r, kind.line2, "        ");
    text.append("      </MultiGeometry>\r\n");
  }
  text.append("      <Style>\r\n");
  text.append("        <LineStyle>\r\n");
  text.appendf("          <color>%s</color>\r\n", kind.color);
  text.append("        </LineStyle>\r\n");
  text.append("      </Style>\r\n");
  text.append("    </Placemark>\r\n");
}

// Builds the descriptions in the order the placemarks appear in the file. gap only goes into the
// headings of the loop flights; it does not filter the results.
std::vector<DistanceKind> DistanceKinds(const FlightStatistics& r, std::uint32_t gap) {
  const analysis::DistanceResults& d = r.distances;
  // f must refer to a result inside the record, not to a copy, because the addresses of its sum
  // and legs are kept in the returned object.
  auto free = [](const analysis::FreeDistance& f, int n, const char* type, const char* name) {
    DistanceKind kind{type, name, Format("Greatest distance using %d points\r\n\r\n", n), {}, {}, &f.sum, {}, {},
                      "FFFF0000"};
    for (int i = 0; i < n; ++i) {
      kind.indexes.push_back(f.indexes[static_cast<std::size_t>(i)]);
      // n points have n - 1 legs, so row i shows leg i - 1: with three points, row B shows legs[0]
      // and row C legs[1].
      kind.legs.push_back(i == 0 ? nullptr : &f.legs[static_cast<std::size_t>(i - 1)]);
    }
    kind.line1 = kind.indexes;
    return kind;
  };
  std::vector<DistanceKind> kinds;
  kinds.push_back(free(d.free5, 5, "distance_5_point", "Distance over 5 points"));
  kinds.push_back(free(d.free4, 4, "distance_4_point", "Distance over 4 points"));
  kinds.push_back(free(d.free3, 3, "distance_3_point", "Distance over 3 points"));
  DistanceKind open = free(d.free2, 2, "distance_open", "Open distance");
  open.heading = "Greatest distance between any 2 points\r\n\r\n";
  // With two points the sum would only repeat the single leg in row B.
  open.sum = nullptr;
  open.color = "FF0000FF";
  kinds.push_back(open);

  const analysis::OutAndReturn& o = d.outAndReturn;
  // Row C shows the gap instead of a second leg. The line is drawn from point 2 through point 0 to
  // point 1, so it covers the gap and the outward leg.
  kinds.push_back({"distance_out_and_return", "Out-and-return distance",
                   Format("Out-and-return distance (max allowable gap %d)\r\n\r\n", static_cast<int>(gap)),
                   {o.indexes[0], o.indexes[1], o.indexes[2]},
                   {nullptr, &o.outLeg, &o.gap},
                   &o.result,
                   {o.indexes[2], o.indexes[0], o.indexes[1]},
                   {},
                   "FFFF0000"});
  // Rows B to D show the three sides and row E the gap. The first line returns to point 1 to close
  // the triangle, and the second joins points 0 and 4.
  auto triangle = [gap](const analysis::Triangle& t, const char* type, const char* name, const char* heading) {
    return DistanceKind{type,
                        name,
                        Format("%s (max allowable gap %d)\r\n\r\n", heading, static_cast<int>(gap)),
                        {t.indexes[0], t.indexes[1], t.indexes[2], t.indexes[3], t.indexes[4]},
                        {nullptr, &t.sides[0], &t.sides[1], &t.sides[2], &t.gap},
                        &t.result,
                        {t.indexes[1], t.indexes[2], t.indexes[3], t.indexes[1]},
                        {t.indexes[0], t.indexes[4]},
                        "FFFF0000"};
  };
  kinds.push_back(triangle(d.flatTriangle, "distance_flat_triangle", "Flat triangle", "Flat triangle"));
  kinds.push_back(triangle(d.faiTriangle, "distance_fai_triangle", "FAI triangle", "FAI triangle"));
  return kinds;
}

// Values written "%d " (the last "%d"), 25 to a line, each fed to the digest.
void AppendValueLines(KmlTextBuffer& text, Sha1& digest, const std::vector<std::int32_t>& values) {
  std::string line;
  // The digest sees the values as one run of text separated by single blanks, without the line
  // breaks. Moving the breaks therefore leaves the signature alone, while a change to the blanks
  // does not.
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::string item = std::to_string(values[i]);
    if (i + 1 < values.size()) item += ' ';
    digest.update(item);
    line += item;
    if ((i + 1) % 25 == 0) {
      text.append(line + "\r\n");
      line.clear();
    }
  }
  // Writes the last, partly filled line. With 27 values that line holds two; with 50 it is left
  // out, as the loop has already written both lines.
  if (values.size() % 25 != 0) text.append(line + "\r\n");
}

// The signature covers, in this order, the key's prefix, the first time, the instrument, the
// download time, the offsets, the pressure altitudes and the coordinates. Optional parts are fed
// only when they are written. The order has to match whatever recomputes the hash, so a step moved
// here changes the signature of every track.
void AppendTrackPlacemark(KmlTextBuffer& text, const FlightStatistics& r, const KmlFolderContext& context) {
  Sha1 digest;
  digest.update(context.key.prefix);
  text.append("    <Placemark>\r\n");
  text.appendf("      <Metadata src=\"Logvane\" v=\"%d.%02d\" type=\"track\">\r\n", kMajor, kMinor);
  text.append("        <FsInfo");
  const std::string first = TimeText(r.points.front().time, r.timesAreUtc);
  digest.update(first);
  text.append(" time_of_first_point=\"" + first + "\"");
  // The pilot ids are written for competition flights only, a negative id meaning none. They are
  // not fed to the digest.
  if (r.competition && (r.civlPilotId >= 0 || r.compPilotId >= 0)) {
    text.append("\r\n                ");
    if (r.civlPilotId >= 0) {
      text.appendf("civl_pilot_id=\"%d\"", r.civlPilotId);
      if (r.compPilotId >= 0) text.appendf(" comp_pilot_id=\"%d\"", r.compPilotId);
    } else {
      text.appendf("comp_pilot_id=\"%d\"", r.compPilotId);
    }
  }
  const std::string instrument = KmlInstrumentValue(context.productText);
  // The escaped form goes into the digest, exactly as it stands in the attribute.
  if (!instrument.empty()) {
    digest.update(instrument);
    text.append("\r\n                instrument=\"" + instrument + "\"");
  }
  if (r.downloaded != analysis::kNoDownloadTime) {
    const std::string downloaded = TimeText(r.downloaded, true);
    digest.update(downloaded);
    text.append("\r\n                downloaded=\"" + downloaded + "\"");
  }
  std::size_t hashAt = std::string::npos;
  if (r.fromInstrument) {
    text.append("\r\n                hash=\"");
    // Taken after the opening quote, so the position is that of the first digit. It is an offset
    // into the text and stays valid while more is appended.
    hashAt = text.length();
    text.append(std::string(kZeroHash) + "\"");
  }
  text.append(">\r\n");
  text.append("          <SecondsFromTimeOfFirstPoint>\r\n");
  std::vector<std::int32_t> values;
  values.reserve(r.points.size());
  for (const core::TrackPoint& p : r.points) {
    // Offsets count from the first position, so times 100, 105 and 112 give 0 5 12 and the first
    // value is 0 for every track.
    values.push_back(static_cast<std::int32_t>(p.time - r.points.front().time));
  }
  AppendValueLines(text, digest, values);
  text.append("          </SecondsFromTimeOfFirstPoint>\r\n");
  if (r.hasPressureAltitude) {
    text.append("          <PressureAltitude>\r\n");
    values.clear();
    for (const core::TrackPoint& p : r.points) values.push_back(p.pressureAltitude);
    AppendValueLines(text, digest, values);
    text.append("          </PressureAltitude>\r\n");
  }
  text.append("        </FsInfo>\r\n");
  text.append("      </Metadata>\r\n");
  text.append("      <name>Tracklog</name>\r\n");
  text.append("      <LineString>\r\n");
  bool absolute = false;
  // One position with a GPS altitude other than 0 is enough to make the whole track absolute.
  for (const core::TrackPoint& p : r.points) absolute = absolute || p.gpsAltitude != 0;
  text.append(absolute ? "        <altitudeMode>absolute</altitudeMode>\r\n"
                       : "        <altitudeMode>clampedToGround</altitudeMode>\r\n");
  text.append("        <coordinates>\r\n");
  std::string line;
  for (std::size_t i = 0; i < r.points.size(); ++i) {
    std::string item = CoordinateItem(r.points[i]);
    if (i + 1 < r.points.size()) item += ' ';
    // Same scheme as AppendValueLines, with five positions to a line: the separating blank is
    // signed, the line break is not.
    digest.update(item);
    line += item;
    if ((i + 1) % 5 == 0) {
      text.append(line + "\r\n");
      line.clear();
    }
  }
  if (r.points.size() % 5 != 0) text.append(line + "\r\n");
  text.append("        </coordinates>\r\n");
  text.append("      </LineString>\r\n");
  text.append("    </Placemark>\r\n");
  // The digest is complete only now, after the last coordinate. Both texts have equal length, so
  // nothing after the attribute moves.
  if (hashAt != std::string::npos) text.overwrite(hashAt, FormatSha1(digest.finish()));
}

}  // namespace

std::string KmlInstrumentValue(std::string_view productText) {
  std::string cut(productText.substr(0, 79));
  // NormalizeXmlText works on the characters in place and returns the new length, to which the
  // string is then cut.
  cut.resize(static_cast<std::size_t>(xml::NormalizeXmlText(cut.data())));
  std::string escaped = xml::XmlEscaped(cut);
  // Shortens the unescaped text and escapes it again, so that no entity is cut in the middle. If
  // every character grew to five bytes, the loop would stop at 15 characters, 75 bytes, because 16
  // would need 80.
  while (escaped.size() > 79 && !cut.empty()) {
    cut.pop_back();
    escaped = xml::XmlEscaped(cut);
  }
  return escaped;
}

int WriteKmlTrackFolder(KmlTextBuffer& text, FlightStatistics& r, std::string_view description,
                        const KmlFolderContext& context) {
  // Later steps use the first point without checking, so an empty record is refused before any
  // text is appended.
  if (r.points.empty()) return -1;
  bool badTimes = false;
  for (const core::TrackPoint& p : r.points) {
    badTimes = badTimes || p.time == 0 || p.time == 0x7FFFFFFFu || p.time == 0xFFFFFFFFu;
  }
  // A single unusable time replaces them all, since offsets from a mixture would mean nothing. The
  // positions then lie 5 seconds apart, 0, 5, 10 and so on, and no longer count as UTC. The
  // caller's record is changed too.
  if (badTimes) {
    for (std::size_t i = 0; i < r.points.size(); ++i) r.points[i].time = static_cast<core::GpsTime>(5 * i);
    r.timesAreUtc = false;
  }

  core::CalendarTime start, end;
  core::GpsTimeToCalendar(r.startTime, start);
  core::GpsTimeToCalendar(r.endTime, end);
  text.append("  <Folder>\r\n");
  text.appendf("    <Metadata src=\"Logvane\" v=\"%d.%02d\" type=\"trip\"/>\r\n", kMajor, kMinor);
  text.append("    <open>1</open>\r\n");
  text.append("    <name>Trip</name>\r\n");
  text.append("    <description><![CDATA[");
  AppendDescription(text, description);
  text.append("\r\n<pre>\r\n");
  text.append("Flight statistics\r\n");
  text.appendf("Date                 %4d-%02d-%02d\r\n", start.year, start.month, start.day);
  text.appendf("Start/finish         %02d:%02d:%02d - %02d:%02d:%02d\r\n", start.hour, start.minute, start.second,
               end.hour, end.minute, end.second);
  // Hours are not wrapped at 24. A duration of 3725 seconds prints as 1 : 02 : 05.
  text.appendf("Duration             %d : %02d : %02d\r\n", static_cast<int>(r.duration / 3600),
               static_cast<int>((r.duration / 60) % 60), static_cast<int>(r.duration % 60));
  text.appendf("Max./min. height     %d / %d m\r\n", r.maxHeight, r.minHeight);
  text.appendf("Max. mean/top speed  %d km/h / %d km/h\r\n", static_cast<int>(r.maxMeanSpeed + 0.5),
               static_cast<int>(r.topSpeed + 0.5));
  text.appendf("Max/min climb rate   %.2f / %.2f m/s over 60s\r\n", r.maxClimbRate, r.minClimbRate);
  text.appendf("Total distance       %.2f km\r\n", r.totalDistance * 0.001);
  text.append("</pre>]]>\r\n");
  text.append("    </description>\r\n");
  for (const DistanceKind& kind : DistanceKinds(r, context.loopFlightGap)) AppendDistancePlacemark(text, r, kind);
  AppendTrackPlacemark(text, r, context);
  text.append("  </Folder>\r\n");
  // The result of the appends above is not looked at one by one; ok() answers for the whole
  // folder.
  return text.ok() ? 0 : -1;
}

}  // namespace logvane::formats::kml
