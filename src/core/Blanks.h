#pragma once
// The blank rule of typed texts and record values: only the blank
// character (0x20) counts.

#include <cstddef>
#include <string>

namespace logvane::core {

// Removes leading blanks, reduces every run of blanks to one and removes a
// trailing blank; returns the new length.
std::size_t NormalizeBlanks(std::string& text);

}  // namespace logvane::core
