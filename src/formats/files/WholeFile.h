#pragma once
// Whole-file reading and writing for every file format and command, with
// the failures reported the way the program reports operating-system
// errors: the system's text for the error, the operation as the caption.

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/Ui.h"

namespace logvane::formats {

// The captions of the steps of reading a whole file.
struct FileReadTexts {
  const char* openFailed;  // system-error report
  const char* sizeFailed;  // system-error report; null: openFailed is used
  const char* emptyCaption;  // "File is empty" is shown with this caption
  const char* memoryFailed;  // system-error report
  const char* readFailed;  // system-error report
};

// Reads the whole file into text. Returns 0, or -1 after the message of
// the step that failed.
std::int32_t ReadWholeFile(ui::MessageBoxes& ui, const std::string& path, const FileReadTexts& texts,
                           std::string& text);

// Writes bytes in place of the file path (ReplacementFile: links followed,
// the old file's mode kept, synced), so a failed write leaves an existing
// file as it was. A file that cannot be
// created gives the system-error report "Error opening file", a failed
// write or rename "File write error". Returns 0 or -1.
std::int32_t WriteFileReplacing(ui::MessageBoxes& ui, const std::string& path, std::string_view bytes);

}  // namespace logvane::formats
