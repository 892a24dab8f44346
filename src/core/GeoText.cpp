#include "core/GeoText.h"

#include <cmath>
#include <cstdio>

namespace logvane::core {

namespace {

constexpr double kMinutesToRadians = 3.14159265358979323846 / 10800.0;

// A read position in one field of text.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  char peekAt(std::size_t ahead) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  void advance() { ++pos_; }
  std::size_t position() const { return pos_; }
  void seek(std::size_t pos) { pos_ = pos; }

  bool isDigit() const { return IsDigitChar(peek()); }
  static bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

  // Skips blanks; returns how many.
  std::size_t skipBlanks() {
    std::size_t n = 0;
    while (peek() == ' ') {
      advance();
      ++n;
    }
    return n;
  }

  // Only blanks up to the end.
  bool restIsBlank() {
    skipBlanks();
    return atEnd();
  }

  bool takeDecimalMark(bool allowComma) {
    if (peek() == '.' || (allowComma && peek() == ',')) {
      advance();
      return true;
    }
    return false;
  }

  // Decimal digits behind a decimal mark, as a fraction 0 <= f < 1.
  double readFraction() {
    double fraction = 0.0;
    double scale = 0.1;
    while (isDigit()) {
      fraction += (peek() - '0') * scale;
      scale *= 0.1;
      advance();
    }
    return fraction;
  }

  // Reads digits while the value stays below limit. Returns the value, or
  // -1 when no digit is there or the limit is reached.
  std::int64_t readBelow(std::int64_t limit) {
    if (!isDigit()) {
      return -1;
    }
    std::int64_t value = 0;
    while (isDigit()) {
      value = value * 10 + (peek() - '0');
      if (value >= limit) {
        return -1;
      }
      advance();
    }
    return value;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

int SignOf(char c, Axis axis) {
  if (c == '+') {
    return 1;
  }
  if (c == '-') {
    return -1;
  }
  if (axis == Axis::Latitude) {
    if (c == 'N' || c == 'n') {
      return 1;
    }
    if (c == 'S' || c == 's') {
      return -1;
    }
  } else {
    if (c == 'E' || c == 'e') {
      return 1;
    }
    if (c == 'W' || c == 'w') {
      return -1;
    }
  }
  return 0;
}

int HemisphereLetter(char c, Axis axis) {
  return (c == '+' || c == '-') ? 0 : SignOf(c, axis);
}

std::int64_t DegreeLimit(Axis axis) { return axis == Axis::Latitude ? 90 : 180; }

// Shared body of the two NMEA angle parsers: digits (value below limit),
// decimals, and what may follow them.
int ParseNmeaAngle(Cursor& cursor, std::int64_t limit, bool pointRequired, double& minutes) {
  cursor.skipBlanks();
  const std::int64_t whole = cursor.readBelow(limit);
  if (whole < 0) {
    return -1;
  }
  double fraction = 0.0;
  if (cursor.takeDecimalMark(false)) {
    fraction = cursor.readFraction();
  } else if (pointRequired) {
    return -1;
  }
  minutes = static_cast<double>(whole / 100) * 60.0 + static_cast<double>(whole % 100) + fraction;
  return 0;
}

}  // namespace

int ParseLatLonText(std::string_view text, Axis axis, double& radians) {
  Cursor c(text);
  c.skipBlanks();
  int sign = 1;
  if (const int s = SignOf(c.peek(), axis); s != 0) {
    sign = s;
    c.advance();
    c.skipBlanks();
  }
  const std::int64_t degrees = c.readBelow(DegreeLimit(axis));
  if (degrees < 0) {
    return -1;
  }
  double value = static_cast<double>(degrees);
  if (c.takeDecimalMark(true)) {
    value += c.readFraction();
  } else if (c.skipBlanks() > 0 && !c.atEnd()) {
    const std::int64_t minutes = c.readBelow(60);
    if (minutes < 0) {
      return -1;
    }
    value += static_cast<double>(minutes) / 60.0;
    if (c.takeDecimalMark(true)) {
      value += c.readFraction() / 60.0;
    } else if (c.skipBlanks() > 0 && !c.atEnd()) {
      const std::int64_t seconds = c.readBelow(60);
      if (seconds < 0) {
        return -1;
      }
      double secondsValue = static_cast<double>(seconds);
      if (c.takeDecimalMark(true)) {
        secondsValue += c.readFraction();
      }
      value += secondsValue / 3600.0;
    }
  }
  if (!c.restIsBlank()) {
    return -1;
  }
  radians = sign * value * kDegreesToRadians;
  return 0;
}

int ParseUtmZoneText(std::string_view text, std::int32_t& zone, char& band) {
  Cursor c(text);
  c.skipBlanks();
  if (!c.isDigit()) {
    return -2;
  }
  std::int32_t value = 0;
  while (c.isDigit()) {
    value = value * 10 + (c.peek() - '0');
    if (value > 60) {
      return -1;
    }
    c.advance();
  }
  if (value == 0) {
    return -2;
  }
  c.skipBlanks();
  char letter = c.peek();
  if (letter >= 'a' && letter <= 'z') {
    letter = static_cast<char>(letter - 'a' + 'A');
  }
  if (letter < 'B' || letter > 'X' || letter == 'I' || letter == 'O') {
    return -3;
  }
  c.advance();
  if (!c.restIsBlank()) {
    return -4;
  }
  zone = value;
  band = letter;
  return 0;
}

int ParseDecimalText(std::string_view text, double& value) {
  Cursor c(text);
  c.skipBlanks();
  double sign = 1.0;
  if (c.peek() == '+' || c.peek() == '-') {
    sign = c.peek() == '-' ? -1.0 : 1.0;
    c.advance();
  }
  if (!c.isDigit()) {
    return -1;
  }
  std::int64_t whole = 0;
  while (c.isDigit()) {
    if (whole > 214748364) {
      return -2;
    }
    whole = whole * 10 + (c.peek() - '0');
    c.advance();
  }
  double result = static_cast<double>(whole);
  if (c.takeDecimalMark(true)) {
    result += c.readFraction();
  }
  if (!c.restIsBlank()) {
    return -4;
  }
  value = sign * result;
  return 0;
}

int ParseNmeaLatLon(std::string_view text, Axis axis, double& radians) {
  Cursor c(text);
  double minutes = 0.0;
  if (ParseNmeaAngle(c, DegreeLimit(axis) * 100, true, minutes) != 0) {
    return -1;
  }
  const int sign = HemisphereLetter(c.peek(), axis);
  if (sign == 0) {
    return -1;
  }
  c.advance();
  if (!c.restIsBlank()) {
    return -1;
  }
  radians = sign * minutes * kMinutesToRadians;
  return 0;
}

int ParseNmeaMinutes(std::string_view text, double& radians) {
  Cursor c(text);
  double minutes = 0.0;
  if (ParseNmeaAngle(c, 18000, false, minutes) != 0 || !c.restIsBlank()) {
    return -1;
  }
  radians = minutes * kMinutesToRadians;
  return 0;
}

int ParseNmeaTime(std::string_view text, std::int32_t& secondsOfDay, double& fraction) {
  Cursor c(text);
  c.skipBlanks();
  const std::int64_t hhmmss = c.readBelow(236000);
  if (hhmmss < 0) {
    return -1;
  }
  double part = 0.0;
  if (c.takeDecimalMark(false)) {
    part = c.readFraction();
  }
  if (!c.restIsBlank()) {
    return -1;
  }
  secondsOfDay = static_cast<std::int32_t>((hhmmss / 10000) * 3600 + (hhmmss / 100 % 100) * 60 +
                                           hhmmss % 100);
  fraction = part;
  return 0;
}

std::optional<GeoDmsValue> ParseGeoDms(std::string_view text, Axis axis) {
  Cursor c(text);
  c.skipBlanks();
  const int sign = HemisphereLetter(c.peek(), axis);
  if (sign == 0) {
    return std::nullopt;
  }
  c.advance();
  c.skipBlanks();
  const std::int64_t degrees = c.readBelow(DegreeLimit(axis));
  if (degrees < 0) {
    return std::nullopt;
  }
  double value = static_cast<double>(degrees);
  double unit = 1.0;  // size of the last field read, in degrees
  // Minutes and seconds follow after blanks; the decimals belong to the
  // last field present.
  for (int field = 0; field < 2; ++field) {
    const std::size_t mark = c.position();
    if (c.skipBlanks() == 0 || !c.isDigit()) {
      c.seek(mark);
      break;
    }
    const std::int64_t part = c.readBelow(60);
    if (part < 0) {
      return std::nullopt;
    }
    unit /= 60.0;
    value += static_cast<double>(part) * unit;
  }
  const std::size_t mark = c.position();
  if (c.takeDecimalMark(true)) {
    if (c.isDigit()) {
      value += c.readFraction() * unit;
    } else {
      c.seek(mark);
    }
  }
  return GeoDmsValue{sign * value, c.position()};
}

std::string FormatDms(std::int32_t centiArcsec, Axis axis) {
  const bool negative = centiArcsec < 0;
  const std::int64_t v = negative ? -static_cast<std::int64_t>(centiArcsec) : centiArcsec;
  const char letter =
      axis == Axis::Latitude ? (negative ? 'S' : 'N') : (negative ? 'W' : 'E');
  const char* format =
      axis == Axis::Latitude ? "%c %02d  %02d  %02d.%02d" : "%c %03d  %02d  %02d.%02d";
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, letter, static_cast<int>(v / 360000),
                static_cast<int>((v / 6000) % 60), static_cast<int>((v / 100) % 60),
                static_cast<int>(v % 100));
  return buffer;
}

std::string FormatUtmZone(std::int32_t zone, char band) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%02d%c", static_cast<int>(zone), band);
  return buffer;
}

std::string FormatUtmWholeMetres(double metres) {
  const double rounded = std::trunc(metres + 0.5);
  char buffer[48];
  if (!(std::fabs(rounded) < 2147483647.0)) {
    std::snprintf(buffer, sizeof buffer, "%07.0f", std::isfinite(rounded) ? rounded : 0.0);
  } else {
    std::snprintf(buffer, sizeof buffer, "%07d", static_cast<int>(rounded));
  }
  return buffer;
}

std::string FormatUtmMetres(double metres) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%012.4f", metres);
  return buffer;
}

std::string FormatArcSeconds(double radians, Axis axis) {
  const bool negative = radians < 0.0;
  const char letter =
      axis == Axis::Latitude ? (negative ? 'S' : 'N') : (negative ? 'W' : 'E');
  double seconds = std::fabs(radians) * kRadiansToArcsec;
  if (!(seconds < 1e12)) {
    seconds = 0.0;  // not an angle (NaN or far beyond any turn)
  }
  std::int64_t whole = static_cast<std::int64_t>(seconds);
  std::int64_t decimals = std::llround((seconds - static_cast<double>(whole)) * 100000.0);
  if (decimals > 99999) {
    decimals = 0;
    whole += 1;
  }
  if (decimals < 0) {
    decimals = 0;
  }
  const char* format =
      axis == Axis::Latitude ? "%c %02d %02d %02d.%05d" : "%c %03d %02d %02d.%05d";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, letter, static_cast<int>(whole / 3600),
                static_cast<int>((whole / 60) % 60), static_cast<int>(whole % 60),
                static_cast<int>(decimals));
  return buffer;
}

}  // namespace logvane::core
