#include "sim/garmin/ReceiverFiles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace logvane::sim::garmin {
namespace {

std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

// The value of attribute name in the tag text, or empty.
std::string Attribute(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    if (at > 0 && tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n') continue;
    std::size_t p = at + name.size();
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) continue;
    const char quote = tag[p];
    const std::size_t end = tag.find(quote, p + 1);
    if (end == std::string_view::npos) return {};
    return std::string(tag.substr(p + 1, end - p - 1));
  }
  return {};
}

std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const std::size_t semi = text.find(';', i);
      if (semi != std::string_view::npos) {
        const std::string_view entity = text.substr(i + 1, semi - i - 1);
        const char c = entity == "amp" ? '&' : entity == "lt" ? '<' : entity == "gt" ? '>'
                       : entity == "quot" ? '"' : entity == "apos" ? '\'' : '\0';
        if (c != '\0') {
          out.push_back(c);
          i = semi;
          continue;
        }
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// The text of the first <name>...</name> child inside body, or empty.
std::string Child(std::string_view body, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  const std::size_t a = body.find(open);
  if (a == std::string_view::npos) return {};
  const std::size_t b = body.find(close, a);
  if (b == std::string_view::npos) return {};
  std::string_view inner = body.substr(a + open.size(), b - a - open.size());
  while (!inner.empty() && (inner.front() == ' ' || inner.front() == '\n')) inner.remove_prefix(1);
  if (inner.starts_with("<![CDATA[")) {
    const std::size_t end = inner.find("]]>");
    if (end != std::string_view::npos) return std::string(inner.substr(9, end - 9));
  }
  return Unescaped(inner);
}

std::uint32_t IsoTime(const std::string& text) {
  int y, mo, d, h, mi, s;
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return 0;
  return ReceiverTime(y, mo, d, h, mi, s);
}

// The element from "<tag" at at to its end ("/>" or "</tag>"); the open tag's text.
bool Element(std::string_view text, std::size_t at, std::string_view tag, std::string_view& open,
             std::string_view& body, std::size_t& end) {
  const std::size_t gt = text.find('>', at);
  if (gt == std::string_view::npos) return false;
  open = text.substr(at, gt - at);
  if (gt > 0 && text[gt - 1] == '/') {
    body = {};
    end = gt + 1;
    return true;
  }
  const std::string close = "</" + std::string(tag) + ">";
  const std::size_t c = text.find(close, gt);
  if (c == std::string_view::npos) return false;
  body = text.substr(gt + 1, c - gt - 1);
  end = c + close.size();
  return true;
}

std::size_t FindTag(std::string_view text, std::string_view tag, std::size_t from) {
  const std::string open = "<" + std::string(tag);
  for (std::size_t at = text.find(open, from); at != std::string_view::npos;
       at = text.find(open, at + 1)) {
    const char next = at + open.size() < text.size() ? text[at + open.size()] : '\0';
    if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' || next == '\r') return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::uint32_t ReceiverTime(int year, int month, int day, int hour, int minute, int second) {
  const std::int64_t days = DaysFromCivil(year, month, day) - DaysFromCivil(1989, 12, 31);
  return static_cast<std::uint32_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

std::int32_t DegreesToSemicircles(double degrees) {
  return static_cast<std::int32_t>(std::llround(degrees * 2147483648.0 / 180.0));
}

bool ReadGpx(std::string_view text, ReceiverStore& store) {
  const std::size_t before = store.waypoints.size() + store.tracks.size();
  std::string_view open, body;
  std::size_t end = 0;
  for (std::size_t at = FindTag(text, "wpt", 0); at != std::string_view::npos; at = FindTag(text, "wpt", end)) {
    if (!Element(text, at, "wpt", open, body, end)) break;
    StoredWaypoint w;
    w.latitude = DegreesToSemicircles(std::atof(Attribute(open, "lat").c_str()));
    w.longitude = DegreesToSemicircles(std::atof(Attribute(open, "lon").c_str()));
    w.ident = Child(body, "name");
    w.comment = Child(body, "cmt");
    if (w.comment.empty()) w.comment = Child(body, "desc");
    const std::string ele = Child(body, "ele");
    if (!ele.empty()) w.altitude = static_cast<float>(std::atof(ele.c_str()));
    const std::string time = Child(body, "time");
    if (!time.empty()) w.time = IsoTime(time);
    store.waypoints.push_back(std::move(w));
  }
  std::string_view trkOpen, trkBody;
  std::size_t trkEnd = 0;
  for (std::size_t at = FindTag(text, "trk", 0); at != std::string_view::npos;
       at = FindTag(text, "trk", trkEnd)) {
    if (!Element(text, at, "trk", trkOpen, trkBody, trkEnd)) break;
    StoredTrack track;
    const std::size_t firstSeg = FindTag(trkBody, "trkseg", 0);
    track.name = Child(trkBody.substr(0, firstSeg == std::string_view::npos ? trkBody.size() : firstSeg), "name");
    std::string_view segOpen, segBody;
    std::size_t segEnd = 0;
    for (std::size_t s = firstSeg; s != std::string_view::npos; s = FindTag(trkBody, "trkseg", segEnd)) {
      if (!Element(trkBody, s, "trkseg", segOpen, segBody, segEnd)) break;
      bool first = true;
      std::size_t ptEnd = 0;
      for (std::size_t p = FindTag(segBody, "trkpt", 0); p != std::string_view::npos;
           p = FindTag(segBody, "trkpt", ptEnd)) {
        std::string_view ptOpen, ptBody;
        if (!Element(segBody, p, "trkpt", ptOpen, ptBody, ptEnd)) break;
        StoredTrackPoint point;
        point.latitude = DegreesToSemicircles(std::atof(Attribute(ptOpen, "lat").c_str()));
        point.longitude = DegreesToSemicircles(std::atof(Attribute(ptOpen, "lon").c_str()));
        const std::string ele = Child(ptBody, "ele");
        if (!ele.empty()) point.altitude = static_cast<float>(std::atof(ele.c_str()));
        point.time = IsoTime(Child(ptBody, "time"));
        point.newSegment = first;
        first = false;
        track.points.push_back(point);
      }
    }
    if (!track.points.empty()) store.tracks.push_back(std::move(track));
  }
  return store.waypoints.size() + store.tracks.size() > before;
}

bool ReadIgc(std::string_view text, const std::string& name, ReceiverStore& store) {
  StoredTrack track;
  track.name = name;
  int year = 0, month = 0, day = 0;
  int previous = -1;
  std::int64_t dayOffset = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t eol = text.find('\n', at);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(at, eol - at);
    at = eol + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view date;
    if (line.starts_with("HFDTEDATE:")) date = line.substr(10);
    else if (line.starts_with("HFDTE")) date = line.substr(5);
    if (date.size() >= 6 && year == 0) {
      const std::string d(date.substr(0, 6));
      day = std::atoi(d.substr(0, 2).c_str());
      month = std::atoi(d.substr(2, 2).c_str());
      year = 2000 + std::atoi(d.substr(4, 2).c_str());
    }
    if (line.size() < 35 || line[0] != 'B' || year == 0) continue;
    const std::string l(line);
    auto number = [&l](std::size_t pos, std::size_t n) { return std::atoi(l.substr(pos, n).c_str()); };
    const int secondOfDay = number(1, 2) * 3600 + number(3, 2) * 60 + number(5, 2);
    if (previous >= 0 && secondOfDay + 3600 <= previous) dayOffset += 86400;
    previous = secondOfDay;
    double lat = number(7, 2) + number(9, 5) / 60000.0;
    if (l[14] == 'S') lat = -lat;
    double lon = number(15, 3) + number(18, 5) / 60000.0;
    if (l[23] == 'W') lon = -lon;
    StoredTrackPoint p;
    p.latitude = DegreesToSemicircles(lat);
    p.longitude = DegreesToSemicircles(lon);
    p.time = static_cast<std::uint32_t>(ReceiverTime(year, month, day, 0, 0, 0) + dayOffset + secondOfDay);
    p.altitude = static_cast<float>(number(30, 5));
    p.newSegment = track.points.empty();
    track.points.push_back(p);
  }
  if (track.points.empty()) return false;
  store.tracks.push_back(std::move(track));
  return true;
}

bool LoadReceiverFile(const std::string& path, ReceiverStore& store, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const bool gpx = path.size() >= 4 && (path.ends_with(".gpx") || path.ends_with(".GPX"));
  std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  const bool ok = gpx ? ReadGpx(text, store) : ReadIgc(text, name.substr(0, 20), store);
  if (!ok) error = path + (gpx ? ": no waypoints or tracks" : ": no date or no B record");
  return ok;
}

ReceiverStore BuiltInStore(std::size_t trackPoints) {
  ReceiverStore store;
  struct Spot {
    const char* ident;
    const char* comment;
    double lat, lon;
    float alt;
  };
  static const Spot kSpots[] = {
      {"PLANFA", "PLANFAIT TAKE OFF", 45.8653, 6.1983, 1240},
      {"DOUSSA", "DOUSSARD LANDING", 45.7761, 6.2211, 455},
      {"FORCLA", "COL DE LA FORCLAZ", 45.8120, 6.2473, 1157},
      {"ROC", "ROC DES BOEUFS", 45.7331, 6.1875, 1774},
      {"TALLOI", "TALLOIRES", 45.8414, 6.2135, 447},
      {"SEMNOZ", "SEMNOZ SUMMIT", 45.7978, 6.1017, 1699},
  };
  const std::uint32_t created = ReceiverTime(2024, 6, 1, 8, 0, 0);
  for (const Spot& s : kSpots) {
    StoredWaypoint w;
    w.ident = s.ident;
    w.comment = s.comment;
    w.latitude = DegreesToSemicircles(s.lat);
    w.longitude = DegreesToSemicircles(s.lon);
    w.altitude = s.alt;
    w.time = created;
    store.waypoints.push_back(w);
  }
  StoredTrack track;
  track.name = "ACTIVE LOG";
  const std::uint32_t start = ReceiverTime(2024, 6, 1, 11, 30, 0);
  for (std::size_t i = 0; i < trackPoints; ++i) {
    const double t = static_cast<double>(i);
    StoredTrackPoint p;
    p.latitude = DegreesToSemicircles(45.8653 - 0.00012 * t + 0.002 * std::sin(t / 40.0));
    p.longitude = DegreesToSemicircles(6.1983 + 0.00005 * t + 0.002 * std::cos(t / 40.0));
    p.altitude = static_cast<float>(1240.0 + 200.0 * std::sin(t / 90.0) - 0.8 * t * 0.1);
    p.depth = kUnknownFloat;
    p.time = start + static_cast<std::uint32_t>(i);
    p.newSegment = i == 0;
    track.points.push_back(p);
  }
  if (!track.points.empty()) store.tracks.push_back(std::move(track));
  return store;
}

}  // namespace logvane::sim::garmin
