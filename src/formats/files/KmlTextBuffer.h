#pragma once
// The growing output text every text-file writer builds its file in: lines
// are appended one by one and the whole text is written in one piece.
// When the text cannot grow the buffer fails for good: what was built is
// released and every later append is refused, so a writer checks once
// (ok()) where it is convenient and reports "Memory allocation error".

#include <cstdarg>
#include <string>
#include <string_view>

namespace logvane::formats {

class KmlTextBuffer {
 public:
  // The callers start with room for 10000 bytes.
  explicit KmlTextBuffer(std::size_t capacity = 10000);

  // Appends the bytes as they are; false when the buffer failed.
  bool append(std::string_view text);
  // Appends one printf-formatted line (no longer than 255 bytes; a longer
  // one is cut there); false when the buffer failed.
  bool appendf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Overwrites bytes at offset (within the text), e.g. a placeholder.
  void overwrite(std::size_t offset, std::string_view bytes);

  bool ok() const { return ok_; }
  std::size_t length() const { return text_.size(); }
  const std::string& text() const { return text_; }
  // Hands the text over; the buffer is empty afterwards.
  std::string take();

 private:
  std::string text_;
  bool ok_ = true;
};

}  // namespace logvane::formats
