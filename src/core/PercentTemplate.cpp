#include "core/PercentTemplate.h"

namespace logvane::core {
namespace {

void AppendDecimal(std::string& out, std::int32_t value) {
  if (value == 0) {
    out.push_back('0');
    return;
  }
  // Counts are never negative; a negative value is written with its sign.
  char digits[12];
  int n = 0;
  const bool negative = value < 0;
  while (value != 0) {
    const int digit = value % 10;
    digits[n++] = static_cast<char>('0' + (digit < 0 ? -digit : digit));
    value /= 10;
  }
  if (negative) out.push_back('-');
  while (n > 0) out.push_back(digits[--n]);
}

}  // namespace

std::string FormatPercentTemplate(std::string_view pattern, std::int32_t a, std::int32_t b,
                                  std::int32_t c, std::int32_t d) {
  const std::int32_t values[4] = {a, b, c, d};
  std::string out;
  out.reserve(pattern.size() + 16);
  int used = 0;
  for (char ch : pattern) {
    if (ch != '%') {
      out.push_back(ch);
      continue;
    }
    AppendDecimal(out, values[used < 3 ? used : 3]);
    ++used;
  }
  return out;
}

}  // namespace logvane::core
