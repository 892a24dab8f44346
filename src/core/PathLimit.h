#pragma once
// The longest path the program takes: the system's path limit (PATH_MAX,
// 4096 bytes with the terminator on Linux). File paths, folders and port
// names are held up to this length and refused beyond it, never cut.

#include <cstddef>

namespace logvane::core {

inline constexpr std::size_t kPathMax = 4095;  // characters, without the terminator

}  // namespace logvane::core
