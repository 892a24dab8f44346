#include "protocols/garmin/WaypointRecords.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace logvane::protocols::garmin {
namespace {

// Where the fields of a type are.
struct Layout {
  std::uint32_t size;
  bool variable;             // identifier and comment as strings from identAt
  std::size_t identAt;
  std::size_t commentAt;     // fixed types only
  std::size_t latitudeAt;
  enum class Altitude { None, Float32, Int16 } altitude;
  std::size_t altitudeAt;
  enum class Symbol { Default, Byte, Word } symbol;
  std::size_t symbolAt;
};

bool LayoutOf(std::uint16_t type, Layout& l) {
  using A = Layout::Altitude;
  using S = Layout::Symbol;
  switch (type) {
    case 100: l = {58, false, 0, 18, 6, A::None, 0, S::Default, 0}; return true;
    case 101: l = {63, false, 0, 18, 6, A::None, 0, S::Byte, 62}; return true;
    case 102: l = {64, false, 0, 18, 6, A::None, 0, S::Word, 62}; return true;
    case 103: l = {60, false, 0, 18, 6, A::None, 0, S::Byte, 58}; return true;
    case 104: l = {65, false, 0, 18, 6, A::None, 0, S::Word, 62}; return true;
    case 107: l = {65, false, 0, 18, 6, A::None, 0, S::Byte, 58}; return true;
    case 108: l = {48, true, 48, 0, 24, A::Float32, 32, S::Word, 4}; return true;
    case 109: l = {52, true, 52, 0, 24, A::Float32, 32, S::Word, 4}; return true;
    case 110: l = {62, true, 62, 0, 24, A::Float32, 32, S::Word, 4}; return true;
    case 150: l = {115, false, 0, 75, 9, A::Int16, 17, S::Default, 0}; return true;
    case 151:
    case 152: l = {124, false, 0, 18, 6, A::Int16, 118, S::Default, 0}; return true;
    case 154: l = {126, false, 0, 18, 6, A::Int16, 118, S::Word, 124}; return true;
    case 155: l = {127, false, 0, 18, 6, A::Int16, 118, S::Word, 124}; return true;
    default: return false;
  }
}

constexpr std::size_t kFixedIdent = 6;
constexpr std::size_t kFixedComment = 40;

// Upper-cased (a..z only), ended at a NUL or the end, cut after the last
// non-blank, at most max characters.
std::string CleanText(std::span<const std::uint8_t> bytes, std::size_t max) {
  std::string out;
  for (std::uint8_t b : bytes) {
    if (b == 0 || out.size() == max) break;
    char c = static_cast<char>(b);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A NUL-terminated string from at, within the packet; the position after it.
std::span<const std::uint8_t> StringAt(std::span<const std::uint8_t> d, std::size_t& at) {
  const std::size_t start = std::min(at, d.size());
  std::size_t end = start;
  while (end < d.size() && d[end] != 0) ++end;
  at = end + 1;
  return d.subspan(start, end - start);
}

std::int32_t RoundMetres(float value) {
  if (value >= 0.0f && value <= 20000.0f) return static_cast<std::int32_t>(value + 0.5f);
  if (value < 0.0f && value >= -20000.0f) return -static_cast<std::int32_t>(-value + 0.5f);
  return 0;  // beyond any altitude, the receivers' "unknown" value, NaN
}

enum class Field { Ident, VariableComment, FixedComment };

char MapCharacter(char c, Field field) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c == ' ') return c;
  if (field == Field::FixedComment) return '-';
  return c == '-' ? c : ' ';
}

std::string MappedText(std::string_view text, std::size_t max, Field field) {
  std::string out;
  for (char c : text) {
    if (c == '\0' || out.size() == max) break;
    out.push_back(MapCharacter(c, field));
  }
  return out;
}

void PutFixed(Packet& p, std::size_t at, std::string_view text, std::size_t width, Field field) {
  std::string t = MappedText(text, width, field);
  t.resize(width, ' ');
  std::copy(t.begin(), t.end(), p.data.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

int DecodeWaypoint(const Packet& packet, std::uint16_t type, core::GpsTime downloadTime,
                   core::Waypoint& w) {
  Layout l;
  if (packet.id != kPidWaypoint || !LayoutOf(type, l) || packet.size < l.size) return -1;
  const auto d = packet.bytes();
  if ((type == 109 || type == 110) && (d[0] != 1 || d[3] != (type == 109 ? 0x70 : 0x80))) return -2;
  w = core::Waypoint{};
  w.latitude = GetI32(d, l.latitudeAt);
  w.longitude = GetI32(d, l.latitudeAt + 4);
  w.time = type == 110 ? GetU32(d, 56) : downloadTime;
  if (l.variable) {
    std::size_t at = l.identAt;
    w.id = CleanText(StringAt(d, at), core::kWaypointIdMax);
    w.comment = CleanText(StringAt(d, at), core::kWaypointCommentMax);
  } else {
    w.id = CleanText(d.subspan(l.identAt, kFixedIdent), core::kWaypointIdMax);
    w.comment = CleanText(d.subspan(l.commentAt, kFixedComment), core::kWaypointCommentMax);
  }
  switch (l.altitude) {
    case Layout::Altitude::None: w.altitude = 0; break;
    case Layout::Altitude::Float32: w.altitude = RoundMetres(GetFloat(d, l.altitudeAt)); break;
    case Layout::Altitude::Int16:
      w.altitude = static_cast<std::int16_t>(GetU16(d, l.altitudeAt));
      break;
  }
  switch (l.symbol) {
    case Layout::Symbol::Default: w.symbol = core::kNewWaypointSymbol; break;
    case Layout::Symbol::Byte: w.symbol = d[l.symbolAt]; break;
    case Layout::Symbol::Word: w.symbol = GetU16(d, l.symbolAt); break;
  }
  return 0;
}

void EncodeWaypoint(const core::Waypoint& w, std::uint16_t type, Packet& p) {
  Layout l;
  if (!LayoutOf(type, l)) l = {58, false, 0, 18, 6, Layout::Altitude::None, 0, Layout::Symbol::Default, 0};
  p.clear(kPidWaypoint, l.size);
  PutU32(p.data, l.latitudeAt, static_cast<std::uint32_t>(w.latitude));
  PutU32(p.data, l.latitudeAt + 4, static_cast<std::uint32_t>(w.longitude));
  if (l.variable) {
    if (type == 108) {
      p.data[1] = 0xFF;
      p.data[3] = 0x60;
    } else {
      p.data[0] = 1;
      p.data[2] = 0x1F;
      p.data[3] = type == 109 ? 0x70 : 0x80;
    }
    PutU16(p.data, 4, static_cast<std::uint16_t>(w.symbol));
    PutFloat(p.data, 32, static_cast<float>(w.altitude));
    if (type == 110) PutU32(p.data, 56, w.time);
    const std::string ident = MappedText(w.id, core::kWaypointIdMax, Field::Ident);
    const std::string comment = MappedText(w.comment, core::kWaypointCommentMax, Field::VariableComment);
    std::size_t at = l.identAt;
    std::copy(ident.begin(), ident.end(), p.data.begin() + static_cast<std::ptrdiff_t>(at));
    at += ident.size() + 1;
    std::copy(comment.begin(), comment.end(), p.data.begin() + static_cast<std::ptrdiff_t>(at));
    at += comment.size() + 1;
    p.size = static_cast<std::uint32_t>(at);
    return;
  }
  PutFixed(p, l.identAt, w.id, kFixedIdent, Field::Ident);
  PutFixed(p, l.commentAt, w.comment, kFixedComment, Field::FixedComment);
  if (l.altitude == Layout::Altitude::Int16)
    PutU16(p.data, l.altitudeAt, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                                     std::clamp<std::int32_t>(w.altitude, -32768, 32767))));
  if (l.symbol == Layout::Symbol::Byte) p.data[l.symbolAt] = static_cast<std::uint8_t>(w.symbol);
  if (l.symbol == Layout::Symbol::Word) PutU16(p.data, l.symbolAt, static_cast<std::uint16_t>(w.symbol));
}

}  // namespace logvane::protocols::garmin
