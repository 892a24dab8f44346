#include "formats/files/KmlTextBuffer.h"

#include <cstdio>
#include <new>

namespace logvane::formats {

KmlTextBuffer::KmlTextBuffer(std::size_t capacity) {
  try {
    text_.reserve(capacity);
  } catch (const std::bad_alloc&) {
    ok_ = false;
  }
}

bool KmlTextBuffer::append(std::string_view text) {
  if (!ok_) return false;
  try {
    text_.append(text);
  } catch (const std::exception&) {
    text_ = std::string();
    ok_ = false;
  }
  return ok_;
}

bool KmlTextBuffer::appendf(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) return append({});
  return append(std::string_view(line, static_cast<std::size_t>(length) < sizeof line
                                           ? static_cast<std::size_t>(length)
                                           : sizeof line - 1));
}

void KmlTextBuffer::overwrite(std::size_t offset, std::string_view bytes) {
  if (!ok_ || offset > text_.size()) return;
  text_.replace(offset, std::min(bytes.size(), text_.size() - offset), bytes);
}

std::string KmlTextBuffer::take() {
  std::string taken = std::move(text_);
  text_ = std::string();
  return taken;
}

}  // namespace logvane::formats
