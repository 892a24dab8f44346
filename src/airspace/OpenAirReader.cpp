#include "airspace/OpenAirReader.h"

#include <cstdio>
#include <new>
#include <utility>

#include "core/Blanks.h"

namespace logvane::airspace {

namespace {

constexpr char kBlank = ' ';
constexpr double kNauticalMile = 1852.185;  // metres
constexpr double kMaxRadius = 10000.0;  // in the radius's own unit
constexpr double kMaxAngle = 360.0;

enum class State { Outside, Inside, CentrePending, ArcDrawn };

enum class Axis { Latitude, Longitude };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A reading position in one record's value; the value ends at its size.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool atEnd() const { return pos_ >= text_.size(); }
  bool take(char c) {
    if (peek() != c || atEnd()) return false;
    ++pos_;
    return true;
  }
  void skipBlanks() {
    while (!atEnd() && text_[pos_] == kBlank) ++pos_;
  }
  std::string_view rest() const { return text_.substr(pos_ < text_.size() ? pos_ : text_.size()); }

  // Whole digits that must stay below limit while they are read; false
  // without a digit or over the limit.
  bool wholeBelow(int limit, int& value) {
    if (!IsDigit(peek())) return false;
    value = 0;
    while (IsDigit(peek())) {
      value = value * 10 + (text_[pos_++] - '0');
      if (value >= limit) return false;
    }
    return true;
  }
  // Digits of a fraction after its separator (possibly none).
  double fraction() {
    double value = 0.0;
    double f = 0.1;
    while (IsDigit(peek())) {
      value += (text_[pos_++] - '0') * f;
      f *= 0.1;
    }
    return value;
  }
  bool takeFractionSeparator(bool commaToo) { return take('.') || (commaToo && take(',')); }
  // Digits with an optional fraction; false without a leading digit.
  bool decimal(bool commaStartsFraction, double& value) {
    if (!IsDigit(peek())) return false;
    value = 0.0;
    while (IsDigit(peek())) value = value * 10.0 + (text_[pos_++] - '0');
    if (takeFractionSeparator(commaStartsFraction)) value += fraction();
    return true;
  }
  // The end of a record: blanks, then the end of the line or a comment.
  bool atRecordEnd() {
    skipBlanks();
    return atEnd() || peek() == '*';
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// One coordinate: degrees, optionally ":" minutes (and ":" seconds) with a
// fraction of the last part, blanks, and the hemisphere letter.
bool ReadCoordinate(Cursor& cursor, Axis axis, double& degrees) {
  cursor.skipBlanks();
  int whole = 0;
  if (!cursor.wholeBelow(axis == Axis::Latitude ? 90 : 180, whole)) return false;
  double value = whole;
  if (cursor.take(':')) {
    int minutes = 0;
    if (!cursor.wholeBelow(60, minutes)) return false;
    if (cursor.take(':')) {
      int seconds = 0;
      if (!cursor.wholeBelow(60, seconds)) return false;
      double s = seconds;
      if (cursor.takeFractionSeparator(true)) s += cursor.fraction();
      value += (s / 60.0 + minutes) / 60.0;
    } else {
      double m = minutes;
      if (cursor.takeFractionSeparator(true)) m += cursor.fraction();
      value += m / 60.0;
    }
  } else if (cursor.takeFractionSeparator(true)) {
    value += cursor.fraction();
  }
  cursor.skipBlanks();
  const char letter = cursor.peek();
  const bool positive = axis == Axis::Latitude ? (letter == 'N' || letter == 'n') : (letter == 'E' || letter == 'e');
  const bool negative = axis == Axis::Latitude ? (letter == 'S' || letter == 's') : (letter == 'W' || letter == 'w');
  if (!positive && !negative) return false;
  cursor.take(letter);
  degrees = negative ? -value : value;
  return true;
}

// A latitude, a blank right after its letter, a longitude. What follows
// the longitude's letter is for the caller to check.
bool ReadPositionPair(Cursor& cursor, Degrees& position) {
  if (!ReadCoordinate(cursor, Axis::Latitude, position.latitude)) return false;
  if (cursor.peek() != kBlank || cursor.atEnd()) return false;
  return ReadCoordinate(cursor, Axis::Longitude, position.longitude);
}

// After a position pair: a blank, the line's end or a comment.
bool PairEnds(const Cursor& cursor) {
  return cursor.atEnd() || cursor.peek() == kBlank || cursor.peek() == '*';
}

// A radius in nautical miles, or kilometres with the unit "km" or "KM";
// above 0 and at most 10000 in its unit. Gives whole metres.
bool ReadRadius(Cursor& cursor, bool commaStartsFraction, std::int32_t& metres) {
  cursor.skipBlanks();
  double value = 0.0;
  if (!cursor.decimal(commaStartsFraction, value)) return false;
  if (!(value > 0.0 && value <= kMaxRadius)) return false;
  cursor.skipBlanks();
  double factor = kNauticalMile;
  const std::string_view rest = cursor.rest();
  if (rest.starts_with("km") || rest.starts_with("KM")) {
    cursor.take(rest[0]);
    cursor.take(rest[1]);
    factor = 1000.0;
    cursor.skipBlanks();
  }
  metres = static_cast<std::int32_t>(value * factor + 0.5);
  return true;
}

bool ReadAngle(Cursor& cursor, double& angle) {
  cursor.skipBlanks();
  if (!cursor.decimal(false, angle)) return false;
  return angle <= kMaxAngle;
}

std::string Numbered(const char* format, std::int32_t line) {
  char text[96];
  std::snprintf(text, sizeof text, format, static_cast<int>(line));
  return text;
}

// A record value as AN, AH and AL keep it: blanks normalised, cut to 50.
std::string RecordText(std::string_view value) {
  std::string text(value);
  core::NormalizeBlanks(text);
  if (text.size() > kCtrTextMax) text.resize(kCtrTextMax);
  return text;
}

bool IsPassedOver(std::string_view record) {
  static constexpr std::string_view kPassedOver[] = {"AT", "SB", "SP", "AY", "AF",
                                                     "AG", "AI", "AX", "AR", "AA"};
  for (const std::string_view name : kPassedOver) {
    if (record == name) return true;
  }
  return false;
}

class Reader {
 public:
  Reader(const CtrNotice& notice, CtrList& list) : notice_(notice), list_(list) {}

  // False with error_ set.
  bool record(std::string_view name, std::string_view value, std::int32_t line);
  bool finish(std::int32_t line);

  std::int32_t count() const { return count_; }
  OpenAirParse failure() const { return {-1, error_, errorLine_}; }

 private:
  bool fail(const char* format, std::int32_t line) {
    error_ = Numbered(format, line);
    errorLine_ = line;
    return false;
  }
  bool failPlain(const char* text, std::int32_t line) {
    error_ = text;
    errorLine_ = line;
    return false;
  }
  bool hasSegment() const { return !list_.empty() && !list_.back().segments.empty(); }
  void append(CtrSegment segment) { list_.back().segments.push_back(segment); }

  bool airspaceName(std::string_view value, std::int32_t line);
  bool variable(std::string_view value, std::int32_t line);
  bool arcByAngles(std::string_view value, std::int32_t line);
  bool arcThroughPoints(std::string_view value, std::int32_t line);
  bool circle(std::string_view value, std::int32_t line);
  bool point(std::string_view value, std::int32_t line);
  bool arcAboutCentre(CtrSegment arc, bool read, std::int32_t line);
  void drop();

  const CtrNotice& notice_;
  CtrList& list_;
  State state_ = State::Outside;
  Degrees centre_;
  char direction_ = '+';
  bool skipNotices_ = false;
  std::int32_t count_ = 0;
  std::string error_;
  std::int32_t errorLine_ = 0;
};

bool Reader::record(std::string_view name, std::string_view value, std::int32_t line) {
  if (state_ == State::Outside) {
    return name == "AN" ? airspaceName(value, line) : true;
  }
  if (name == "AN") return airspaceName(value, line);
  if (name == "TO" || name == "TC") {
    if (!hasSegment()) return fail("No segments in airspace (line %d)", line);
    state_ = State::Outside;
    return true;
  }
  if (name == "AC") {
    // The next airspace's block begins; one that has no segment yet is
    // still being described (files that put AN before AC).
    if (hasSegment()) state_ = State::Outside;
    return true;
  }
  if (IsPassedOver(name)) return true;
  if (name == "AH") {
    list_.back().ceiling = RecordText(value);
    return true;
  }
  if (name == "AL") {
    list_.back().floor = RecordText(value);
    return true;
  }
  if (name == "V") return variable(value, line);
  if (name == "DA") return arcByAngles(value, line);
  if (name == "DB") return arcThroughPoints(value, line);
  if (name == "DC") return circle(value, line);
  if (name == "DP") return point(value, line);
  if (name == "DY") {
    drop();
    return true;
  }
  return fail("Unknown record type on line %d", line);
}

bool Reader::airspaceName(std::string_view value, std::int32_t line) {
  std::string name = RecordText(value);
  if (name.empty()) return failPlain("Missing airspace name", line);
  if (state_ != State::Outside && !hasSegment()) return fail("No segments in airspace (line %d)", line);
  Ctr ctr;
  ctr.name = std::move(name);
  ctr.sourceLine = line;
  ctr.segments.reserve(1);
  list_.push_back(std::move(ctr));
  direction_ = '+';
  state_ = State::Inside;
  ++count_;
  return true;
}

bool Reader::variable(std::string_view value, std::int32_t line) {
  Cursor cursor(value);
  cursor.skipBlanks();
  const char letter = cursor.peek();
  if (letter != 'D' && letter != 'X' && letter != 'W' && letter != 'Z' && letter != 'T') {
    return fail("Bad variable assignment format on line %d", line);
  }
  cursor.take(letter);
  cursor.skipBlanks();
  if (!cursor.take('=')) return fail("Bad variable assignment format on line %d", line);
  cursor.skipBlanks();
  if (cursor.atEnd()) return fail("Bad variable assignment format on line %d", line);
  if (letter == 'D') {
    const char sign = cursor.peek();
    if (sign != '+' && sign != '-') return fail("Bad direction format on line %d", line);
    cursor.take(sign);
    if (!cursor.atEnd() && cursor.peek() != kBlank) return fail("Bad direction format on line %d", line);
    direction_ = sign;
    return true;
  }
  if (letter == 'X') {
    Degrees centre;
    if (!ReadPositionPair(cursor, centre) || !PairEnds(cursor)) {
      return fail("Bad position format on line %d", line);
    }
    if (state_ == State::CentrePending) return failPlain("Multiple V record types", line);
    centre_ = centre;
    state_ = State::CentrePending;
  }
  return true;  // W, Z and T are accepted and passed over
}

bool Reader::arcByAngles(std::string_view value, std::int32_t line) {
  Cursor cursor(value);
  CtrSegment arc;
  arc.kind = CtrSegmentKind::ArcByAngles;
  const bool read = ReadRadius(cursor, false, arc.radius) && cursor.take(',') &&
                    ReadAngle(cursor, arc.startAngle) && (cursor.skipBlanks(), cursor.take(',')) &&
                    ReadAngle(cursor, arc.endAngle) && cursor.atRecordEnd();
  return arcAboutCentre(arc, read, line);
}

bool Reader::arcThroughPoints(std::string_view value, std::int32_t line) {
  Cursor cursor(value);
  CtrSegment arc;
  arc.kind = CtrSegmentKind::ArcThroughPoints;
  bool read = ReadPositionPair(cursor, arc.position);
  if (read) {
    cursor.skipBlanks();
    read = cursor.take(',') && ReadPositionPair(cursor, arc.end) && PairEnds(cursor);
  }
  return arcAboutCentre(arc, read, line);
}

// An arc is drawn about the pending centre; a second arc about the same
// centre leaves the reader where the first did, so that points, further
// arcs or a new centre may follow.
bool Reader::arcAboutCentre(CtrSegment arc, bool read, std::int32_t line) {
  if (!read) return fail("Bad arc position format on line %d", line);
  if (state_ == State::Inside) return fail("Missing centre for DB record (line %d)", line);
  arc.centre = centre_;
  arc.direction = direction_;
  append(arc);
  state_ = State::ArcDrawn;
  return true;
}

bool Reader::circle(std::string_view value, std::int32_t line) {
  Cursor cursor(value);
  CtrSegment circle;
  circle.kind = CtrSegmentKind::Circle;
  if (!ReadRadius(cursor, true, circle.radius) || !cursor.atRecordEnd()) {
    return fail("Bad radius format on line %d", line);
  }
  if (state_ != State::CentrePending) return fail("Missing centre for DC record (line %d)", line);
  circle.centre = centre_;
  append(circle);
  direction_ = '+';
  state_ = State::Inside;
  return true;
}

bool Reader::point(std::string_view value, std::int32_t line) {
  Cursor cursor(value);
  CtrSegment point;
  point.kind = CtrSegmentKind::Point;
  if (!ReadPositionPair(cursor, point.position) || !PairEnds(cursor)) {
    return fail("Bad position format on line %d", line);
  }
  if (state_ == State::CentrePending) return fail("Expected a DB or DC record (line %d)", line);
  append(point);
  direction_ = '+';
  return true;
}

void Reader::drop() {
  if (!skipNotices_ && notice_) skipNotices_ = notice_(DroppedCtrNoticeText(list_.back().sourceLine));
  list_.pop_back();
  state_ = State::Outside;
}

bool Reader::finish(std::int32_t line) {
  if ((state_ == State::Inside || state_ == State::ArcDrawn) && !hasSegment()) {
    return fail("No segments in airspace (line %d)", line);
  }
  if (state_ == State::CentrePending) return fail("Missing DB or DC segment (line %d)", line);
  return true;
}

OpenAirParse Parse(std::string_view text, const CtrNotice& notice, CtrList& list) {
  Reader reader(notice, list);
  std::int32_t line = 1;
  std::size_t pos = 0;
  const std::size_t end = std::min(text.size(), text.find('\0'));
  while (pos < end) {
    std::size_t stop = pos;
    while (stop < end && text[stop] != '\r' && text[stop] != '\n') ++stop;
    std::size_t first = pos;
    while (first < stop && text[first] == kBlank) ++first;
    if (first < stop && text[first] != '*') {
      const std::string_view content = text.substr(first, stop - first);
      const std::size_t blank = content.find(kBlank);
      const std::string_view name = content.substr(0, blank);
      const std::string_view value =
          blank == std::string_view::npos ? std::string_view{} : content.substr(blank + 1);
      if (!reader.record(name, value, line)) {
        list.clear();
        return reader.failure();
      }
    }
    pos = stop;
    if (pos < end) {
      if (text[pos] == '\n') ++line;
      ++pos;
    }
  }
  if (!reader.finish(line)) {
    list.clear();
    return reader.failure();
  }
  return {reader.count(), {}, 0};
}

}  // namespace

std::string DroppedCtrNoticeText(std::int32_t sourceLine) {
  return Numbered("CTR at line %d:  DY record (not implemented)", sourceLine);
}

OpenAirParse ParseOpenAirText(std::string_view text, const CtrNotice& notice, CtrList& list) {
  list.clear();
  try {
    return Parse(text, notice, list);
  } catch (const std::bad_alloc&) {
    list.clear();
    list.shrink_to_fit();
    return {-1, "Memory allocation error", 0};
  }
}

std::int32_t ReadOpenAirText(ui::MessageBoxes& ui, const CtrNotice& notice, std::string_view text,
                             CtrList& list) {
  const OpenAirParse parse = ParseOpenAirText(text, notice, list);
  if (parse.count < 0) ui::ShowError(ui, parse.error, kParsingCaption);
  return parse.count;
}

}  // namespace logvane::airspace
