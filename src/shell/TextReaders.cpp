#include "shell/TextReaders.h"

#include <limits>

namespace logvane::shell {

namespace {

constexpr char kBlank = ' ';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks a text from the front.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return i_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[i_]; }
  bool take(char c) {
    if (atEnd() || text_[i_] != c) return false;
    ++i_;
    return true;
  }
  void skipBlanks() {
    while (take(kBlank)) {
    }
  }
  // Decimal digits into a whole number; refuses a number above 214748364
  // that would take a further digit, and any value beyond the 32-bit range.
  bool wholeDigits(std::int64_t& value, int& digits) {
    value = 0;
    digits = 0;
    while (IsDigit(peek())) {
      if (value > 214748364) return false;
      value = value * 10 + (text_[i_++] - '0');
      if (value > std::numeric_limits<std::int32_t>::max()) return false;
      ++digits;
    }
    return true;
  }
  // Blanks, at least one digit, blanks (for the date and time fields).
  bool field(int& value, char separator) {
    skipBlanks();
    std::int64_t v = 0;
    int digits = 0;
    if (!wholeDigits(v, digits) || digits == 0) return false;
    if (separator != kBlank) skipBlanks();
    value = static_cast<int>(v);
    return true;
  }
  // The separator between two fields (with a blank separator, the run of
  // blanks).
  bool separator(char c) {
    if (c != kBlank) return take(c);
    if (!take(kBlank)) return false;
    skipBlanks();
    return true;
  }

 private:
  std::string_view text_;
  std::size_t i_ = 0;
};

bool ValidDay(int day, int month, bool leapYear) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if ((month == 4 || month == 6 || month == 9 || month == 11) && day > 30) return false;
  if (month == 2 && (day > 29 || (day == 29 && !leapYear))) return false;
  return true;
}

// Three fields with two separators and nothing else.
bool ThreeFields(std::string_view text, char separator, int& a, int& b, int& c) {
  Cursor cursor(text);
  if (!cursor.field(a, separator) || !cursor.separator(separator)) return false;
  if (!cursor.field(b, separator) || !cursor.separator(separator)) return false;
  if (!cursor.field(c, separator)) return false;
  cursor.skipBlanks();
  return cursor.atEnd();
}

}  // namespace

std::size_t ReadFieldText(std::string_view field, std::string& out, std::size_t size) {
  const std::size_t lineEnd = field.find_first_of("\r\n");
  if (lineEnd != std::string_view::npos) field = field.substr(0, lineEnd);
  const std::size_t room = size > 0 ? size - 1 : 0;
  out.assign(field.substr(0, room));
  return NormalizeBlanks(out);
}

int ParseDateDmy(std::string_view text, int& day, int& month, int& year) {
  if (text.size() != 8 || text[2] != '.' || text[5] != '.') return -1;
  for (const std::size_t i : {0, 1, 3, 4, 6, 7}) {
    if (!IsDigit(text[i])) return -1;
  }
  const auto two = [&](std::size_t i) { return (text[i] - '0') * 10 + (text[i + 1] - '0'); };
  const int d = two(0);
  const int m = two(3);
  const int y = two(6);
  if (!ValidDay(d, m, y % 4 == 0)) return -1;
  day = d;
  month = m;
  year = y;
  return 0;
}

int ParseDateYmd(std::string_view text, char separator, int& year, int& month, int& day) {
  int y = 0;
  int m = 0;
  int d = 0;
  if (!ThreeFields(text, separator, y, m, d)) return -1;
  if (y >= 3000 || !ValidDay(d, m, y % 4 == 0)) return -1;
  year = y;
  month = m;
  day = d;
  return 0;
}

int ParseTimeHms(std::string_view text, char separator, int& hour, int& minute, int& second) {
  int h = 0;
  int m = 0;
  int s = 0;
  if (!ThreeFields(text, separator, h, m, s)) return -1;
  if (h >= 24 || m >= 60 || s >= 60) return -1;
  hour = h;
  minute = m;
  second = s;
  return 0;
}

PathParts SplitPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {std::string(), std::string(path)};
  return {std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash)),
          std::string(path.substr(slash + 1))};
}

}  // namespace logvane::shell
