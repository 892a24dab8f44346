#pragma once
// The stored angle unit: a signed 32-bit value, 2^31 units = 180 degrees.

#include <cstdint>

namespace logvane::core {

using Semicircle = std::int32_t;

struct SemicirclePosition {
  Semicircle latitude = 0;
  Semicircle longitude = 0;
  friend bool operator==(const SemicirclePosition&, const SemicirclePosition&) = default;
};

}  // namespace logvane::core
