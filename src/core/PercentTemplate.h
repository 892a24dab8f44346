#pragma once
// Progress and message templates whose "%" marks take counts.

#include <cstdint>
#include <string>
#include <string_view>

namespace logvane::core {

// Replaces the 1st "%" by a, the 2nd by b, the 3rd by c and every later one by d.
std::string FormatPercentTemplate(std::string_view pattern, std::int32_t a, std::int32_t b = 0,
                                  std::int32_t c = 0, std::int32_t d = 0);

}  // namespace logvane::core
