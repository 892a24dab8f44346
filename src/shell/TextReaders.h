#pragma once
// The readers every dialog and file command uses for typed texts: blanks,
// field texts, whole and decimal numbers, dates and times, and the split of
// a path into folder and file name. Only the blank character (0x20) counts
// as a blank. Each reader returns 0, or -1 for a text it does not accept
// (its outputs are then left alone).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Blanks.h"
#include "core/NumberText.h"

namespace logvane::shell {

// Removes leading blanks, reduces every run of blanks to one and removes a
// trailing blank; returns the new length.
using core::NormalizeBlanks;

// The field's first line, cut to size - 1 characters (size is the room of
// the output with its terminator), with NormalizeBlanks applied. Returns
// the length; 0 means "missing".
std::size_t ReadFieldText(std::string_view field, std::string& out, std::size_t size);

// The number readers (core/NumberText.h).
using core::ParseSigned;
using core::ParseSignedDecimal;
using core::ParseUnsigned;
using core::ParseUnsignedDecimal;

// Exactly "DD.MM.YY". The day must exist in the month; 29 February only
// when the two-digit year is divisible by 4.
int ParseDateDmy(std::string_view text, int& day, int& month, int& year);
// Year, separator, month, separator, day, blanks allowed around each
// number; the year below 3000, 29 February only when it is divisible by 4.
int ParseDateYmd(std::string_view text, char separator, int& year, int& month, int& day);
// Hour, separator, minute, separator, second, blanks allowed around each
// number; hour below 24, minute and second below 60.
int ParseTimeHms(std::string_view text, char separator, int& hour, int& minute, int& second);

// Folder and file name of a path: everything before and after the last
// "/". Without a "/" the folder is empty and the name is the whole path; a
// file in the root folder has the folder "/".
struct PathParts {
  std::string directory;
  std::string fileName;
};
PathParts SplitPath(std::string_view path);

}  // namespace logvane::shell
