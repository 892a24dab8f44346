#pragma once
// The common readers of numbers typed into dialogs, given on the command
// line or read from text files. Only the blank character (0x20) counts as
// a blank. Each reader returns 0, or -1 for a text it does not accept (its
// output is then left alone).

#include <cstdint>
#include <string_view>

namespace logvane::core {

// Blanks, decimal digits, blanks; an empty or blank text is 0. A number
// above 2147483647 is refused.
int ParseUnsigned(std::string_view text, std::int32_t& value);
// Blanks, an optional "-" or "+" followed by blanks, decimal digits,
// blanks; an empty or blank text is 0.
int ParseSigned(std::string_view text, std::int32_t& value);
// Blanks, decimal digits (possibly none), optionally "." or "," and
// decimal digits, blanks; an empty or blank text is 0.0.
int ParseUnsignedDecimal(std::string_view text, double& value);
// Blanks, an optional "-" or "+" followed by blanks, at least one decimal
// digit, optionally "." or "," and decimal digits, blanks. An empty text
// is refused.
int ParseSignedDecimal(std::string_view text, double& value);

}  // namespace logvane::core
