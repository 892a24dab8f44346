#include "core/NumberText.h"

#include <limits>

namespace logvane::core {

namespace {

constexpr char kBlank = ' ';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && text.front() == kBlank) text.remove_prefix(1);
  return text;
}

// A sign "-" or "+" followed by blanks; true for "-".
bool TakeSign(std::string_view& text) {
  if (text.empty() || (text.front() != '-' && text.front() != '+')) return false;
  const bool negative = text.front() == '-';
  text = SkipBlanks(text.substr(1));
  return negative;
}

// Digits, then blanks to the end.
int DigitsToEnd(std::string_view text, std::int32_t& value) {
  constexpr std::int32_t kLimit = std::numeric_limits<std::int32_t>::max();
  std::int32_t number = 0;
  while (!text.empty() && IsDigit(text.front())) {
    const std::int32_t digit = text.front() - '0';
    if (number > (kLimit - digit) / 10) return -1;
    number = number * 10 + digit;
    text.remove_prefix(1);
  }
  if (!SkipBlanks(text).empty()) return -1;
  value = number;
  return 0;
}

// Digits of an integer part and, after "." or ",", of a fraction; gives
// the number of integer digits.
int DecimalDigits(std::string_view& text, double& value) {
  value = 0.0;
  int integerDigits = 0;
  while (!text.empty() && IsDigit(text.front())) {
    value = value * 10.0 + (text.front() - '0');
    text.remove_prefix(1);
    ++integerDigits;
  }
  if (!text.empty() && (text.front() == '.' || text.front() == ',')) {
    text.remove_prefix(1);
    double f = 0.1;
    while (!text.empty() && IsDigit(text.front())) {
      value += (text.front() - '0') * f;
      f *= 0.1;
      text.remove_prefix(1);
    }
  }
  return integerDigits;
}

}  // namespace

int ParseUnsigned(std::string_view text, std::int32_t& value) { return DigitsToEnd(SkipBlanks(text), value); }

int ParseSigned(std::string_view text, std::int32_t& value) {
  text = SkipBlanks(text);
  const bool negative = TakeSign(text);
  std::int32_t number = 0;
  if (DigitsToEnd(text, number) < 0) return -1;
  value = negative ? -number : number;
  return 0;
}

int ParseUnsignedDecimal(std::string_view text, double& value) {
  text = SkipBlanks(text);
  double v = 0.0;
  DecimalDigits(text, v);
  if (!SkipBlanks(text).empty()) return -1;
  value = v;
  return 0;
}

int ParseSignedDecimal(std::string_view text, double& value) {
  text = SkipBlanks(text);
  const bool negative = TakeSign(text);
  double v = 0.0;
  if (DecimalDigits(text, v) == 0) return -1;
  if (!SkipBlanks(text).empty()) return -1;
  value = negative ? -v : v;
  return 0;
}

}  // namespace logvane::core
