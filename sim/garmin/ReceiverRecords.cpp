#include "sim/garmin/ReceiverRecords.h"

#include <algorithm>
#include <cstring>

namespace logvane::sim::garmin {
namespace {

class Writer {
 public:
  explicit Writer(std::size_t size) : bytes_(size, 0) {}
  void u8(std::size_t at, std::uint8_t v) { bytes_[at] = v; }
  void u16(std::size_t at, std::uint16_t v) {
    bytes_[at] = static_cast<std::uint8_t>(v);
    bytes_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void u32(std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void f32(std::size_t at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(at, bits);
  }
  // A fixed character field, blank padded.
  void chars(std::size_t at, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
      bytes_[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
  }
  void fill(std::size_t at, std::size_t n, std::uint8_t v) {
    std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), n, v);
  }
  // A NUL-terminated string appended at the end.
  void string(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> d) : d_(d) {}
  std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(d_[at] | d_[at + 1] << 8); }
  std::uint32_t u32(std::size_t at) const {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(d_[at + i]) << (8 * i);
    return v;
  }
  std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
  float f32(std::size_t at) const {
    const std::uint32_t bits = u32(at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  std::string chars(std::size_t at, std::size_t width) const {
    std::string s;
    for (std::size_t i = 0; i < width && d_[at + i] != 0; ++i) s.push_back(static_cast<char>(d_[at + i]));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  std::string string(std::size_t& at) const {
    std::string s;
    while (at < d_.size() && d_[at] != 0) s.push_back(static_cast<char>(d_[at++]));
    ++at;
    return s;
  }
  std::size_t size() const { return d_.size(); }

 private:
  std::span<const std::uint8_t> d_;
};

// What a fixed-field receiver keeps of a text: upper case, the field's width.
std::string FixedText(const std::string& text, std::size_t width) {
  std::string s = text.substr(0, std::min(text.size(), width));
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

struct FixedLayout {
  std::size_t size, commentAt, latAt, altAt, symbolAt;
  int symbolBytes;  // 0 none, 1 or 2
};

// The fixed-field types; false for the D108..D110 types.
bool FixedLayoutOf(int type, FixedLayout& l) {
  switch (type) {
    case 100: l = {58, 18, 6, 0, 0, 0}; return true;
    case 101: l = {63, 18, 6, 0, 62, 1}; return true;
    case 102: l = {64, 18, 6, 0, 62, 2}; return true;
    case 103: l = {60, 18, 6, 0, 58, 1}; return true;
    case 104: l = {65, 18, 6, 0, 62, 2}; return true;
    case 107: l = {65, 18, 6, 0, 58, 1}; return true;
    case 150: l = {115, 75, 9, 17, 0, 0}; return true;
    case 151:
    case 152: l = {124, 18, 6, 118, 0, 0}; return true;
    case 154: l = {126, 18, 6, 118, 124, 2}; return true;
    case 155: l = {127, 18, 6, 118, 124, 2}; return true;
    default: return false;
  }
}

std::size_t VariableIdentAt(int type) { return type == 108 ? 48 : type == 109 ? 52 : 62; }

std::int16_t WholeMetres(float altitude) {
  if (!(altitude > -32768.0f && altitude < 32767.0f)) return 0;
  return static_cast<std::int16_t>(altitude < 0 ? altitude - 0.5f : altitude + 0.5f);
}

}  // namespace

bool IsReceiverWaypointType(int t) {
  FixedLayout l;
  return FixedLayoutOf(t, l) || t == 108 || t == 109 || t == 110;
}

bool IsReceiverTrackType(int t) { return t >= 300 && t <= 304; }

std::vector<std::uint8_t> WaypointRecord(const StoredWaypoint& w, int type) {
  FixedLayout l;
  if (FixedLayoutOf(type, l)) {
    Writer out(l.size);
    out.chars(0, FixedText(w.ident, 6), 6);
    out.u32(l.latAt, static_cast<std::uint32_t>(w.latitude));
    out.u32(l.latAt + 4, static_cast<std::uint32_t>(w.longitude));
    out.chars(l.commentAt, FixedText(w.comment, 40), 40);
    if (type == 150) {
      out.chars(6, "", 2);
      out.chars(19, "", 24);
      out.chars(43, "", 2);
      out.chars(45, "", 30);
      out.u8(8, 4);  // a user waypoint
    }
    if (type >= 151) {
      out.f32(58, 0.0f);
      out.chars(62, "", 30);
      out.chars(92, "", 24);
      out.chars(116, "", 2);
      out.chars(120, "", 2);
      out.u8(123, type == 151 ? 2 : 4);  // a user waypoint
    }
    if (l.altAt != 0) {
      out.u16(l.altAt, static_cast<std::uint16_t>(WholeMetres(w.altitude)));
    }
    if (l.symbolBytes == 1) out.u8(l.symbolAt, static_cast<std::uint8_t>(w.symbol));
    if (l.symbolBytes == 2) out.u16(l.symbolAt, w.symbol);
    return out.take();
  }
  if (type != 108 && type != 109 && type != 110) return {};
  Writer out(VariableIdentAt(type));
  if (type == 108) {
    out.u8(1, 0xFF);  // default colour
    out.u8(3, 0x60);
  } else {
    out.u8(0, 0x01);
    out.u8(2, 0x1F);  // default colour, symbol and name shown
    out.u8(3, type == 109 ? 0x70 : 0x80);
  }
  out.u16(4, w.symbol);
  out.fill(6, 18, 0xFF);
  out.u32(24, static_cast<std::uint32_t>(w.latitude));
  out.u32(28, static_cast<std::uint32_t>(w.longitude));
  out.f32(32, w.altitude);
  out.f32(36, kUnknownFloat);  // depth
  out.f32(40, kUnknownFloat);  // proximity distance
  out.chars(44, "", 2);
  out.chars(46, "", 2);
  if (type >= 109) out.u32(48, 0xFFFFFFFFu);  // estimated time en route
  if (type == 110) {
    out.f32(52, kUnknownFloat);  // temperature
    out.u32(56, w.time);
    out.u16(60, 0);  // category
  }
  out.string(w.ident);
  out.string(w.comment);
  out.string("");  // facility
  out.string("");  // city
  out.string("");  // address
  out.string("");  // cross road
  return out.take();
}

std::optional<StoredWaypoint> ReadWaypointRecord(std::span<const std::uint8_t> record, int type) {
  Reader in(record);
  StoredWaypoint w;
  FixedLayout l;
  if (FixedLayoutOf(type, l)) {
    if (record.size() < l.size) return std::nullopt;
    w.ident = in.chars(0, 6);
    w.comment = in.chars(l.commentAt, 40);
    w.latitude = in.i32(l.latAt);
    w.longitude = in.i32(l.latAt + 4);
    if (l.altAt != 0) w.altitude = static_cast<std::int16_t>(in.u16(l.altAt));
    if (l.symbolBytes == 1) w.symbol = record[l.symbolAt];
    if (l.symbolBytes == 2) w.symbol = in.u16(l.symbolAt);
    return w;
  }
  if (type != 108 && type != 109 && type != 110) return std::nullopt;
  std::size_t at = VariableIdentAt(type);
  if (record.size() < at + 2) return std::nullopt;
  w.symbol = in.u16(4);
  w.latitude = in.i32(24);
  w.longitude = in.i32(28);
  w.altitude = in.f32(32);
  if (type == 110) w.time = in.u32(56);
  w.ident = in.string(at);
  w.comment = in.string(at);
  return w;
}

std::vector<std::uint8_t> TrackPointRecord(const StoredTrackPoint& p, int type) {
  static constexpr std::size_t kSizes[] = {13, 21, 25, 17, 23};
  if (!IsReceiverTrackType(type)) return {};
  Writer out(kSizes[type - 300]);
  out.u32(0, static_cast<std::uint32_t>(p.latitude));
  out.u32(4, static_cast<std::uint32_t>(p.longitude));
  out.u32(8, p.time);
  switch (type) {
    case 300: out.u8(12, p.newSegment); break;
    case 301:
      out.f32(12, p.altitude);
      out.f32(16, p.depth);
      out.u8(20, p.newSegment);
      break;
    case 302:
      out.f32(12, p.altitude);
      out.f32(16, p.depth);
      out.f32(20, kUnknownFloat);  // temperature
      out.u8(24, p.newSegment);
      break;
    case 303:
      out.f32(12, p.altitude);
      out.u8(16, 0);  // no heart rate
      break;
    case 304:
      out.f32(12, p.altitude);
      out.f32(16, kUnknownFloat);  // distance
      out.u8(20, 0);
      out.u8(21, 0xFF);  // no cadence
      out.u8(22, 0);
      break;
  }
  return out.take();
}

std::optional<StoredTrackPoint> ReadTrackPointRecord(std::span<const std::uint8_t> record, int type) {
  static constexpr std::size_t kSizes[] = {13, 21, 25, 17, 23};
  if (!IsReceiverTrackType(type) || record.size() < kSizes[type - 300]) return std::nullopt;
  Reader in(record);
  StoredTrackPoint p;
  p.latitude = in.i32(0);
  p.longitude = in.i32(4);
  p.time = in.u32(8);
  if (type == 300) p.newSegment = record[12] != 0;
  if (type != 300) p.altitude = in.f32(12);
  if (type == 301 || type == 302) p.depth = in.f32(16);
  if (type == 301) p.newSegment = record[20] != 0;
  if (type == 302) p.newSegment = record[24] != 0;
  return p;
}

std::vector<std::uint8_t> TrackHeaderRecord(const std::string& name, std::uint16_t index, int type) {
  if (type == 311) {
    Writer out(2);
    out.u16(0, index);
    return out.take();
  }
  Writer out(2);
  out.u8(0, 1);                           // displayed
  out.u8(1, type == 312 ? 0xFF : 0);      // default colour
  out.string(name.substr(0, std::min<std::size_t>(name.size(), 50)));
  return out.take();
}

std::string ReadTrackHeaderName(std::span<const std::uint8_t> record, int type) {
  if (type == 311 || record.size() < 3) return {};
  Reader in(record);
  std::size_t at = 2;
  return in.string(at);
}

}  // namespace logvane::sim::garmin
