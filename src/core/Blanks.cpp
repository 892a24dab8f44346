#include "core/Blanks.h"

namespace logvane::core {

std::size_t NormalizeBlanks(std::string& text) {
  constexpr char kBlank = ' ';
  std::size_t out = 0;
  bool pendingBlank = false;
  for (const char c : text) {
    if (c == kBlank) {
      pendingBlank = out > 0;
      continue;
    }
    if (pendingBlank) text[out++] = kBlank;
    pendingBlank = false;
    text[out++] = c;
  }
  text.resize(out);
  return out;
}

}  // namespace logvane::core
