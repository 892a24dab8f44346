#include "access/DebugTrace.h"

namespace logvane::access {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The room rules: a hex group needs the length below 99997, a line break
// below 99998, an eight-digit value below 99992.
constexpr std::int32_t kHexGroupLimit = DebugTrace::kCapacity - 3;
constexpr std::int32_t kLineBreakLimit = DebugTrace::kCapacity - 2;
constexpr std::int32_t kHex32Limit = DebugTrace::kCapacity - 8;

}  // namespace

void DebugTrace::TraceReset() {
  std::lock_guard lock(mutex_);
  length_ = 0;
}

void DebugTrace::TraceByte(std::uint8_t byte) {
  std::lock_guard lock(mutex_);
  if (length_ < kCapacity) put(byte);
}

void DebugTrace::TraceText(std::string_view text) {
  std::lock_guard lock(mutex_);
  for (char c : text) {
    if (c == '\0' || length_ >= kCapacity) break;
    put(static_cast<std::uint8_t>(c));
  }
}

void DebugTrace::TraceHex(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (length_ >= kHexGroupLimit) return;
    put(' ');
    put(static_cast<std::uint8_t>(kHexDigits[bytes[i] >> 4]));
    put(static_cast<std::uint8_t>(kHexDigits[bytes[i] & 0x0F]));
    if ((i + 1) % 16 == 0 && length_ < kLineBreakLimit) {
      put('\r');
      put('\n');
    }
  }
  if (n % 16 != 0 && length_ < kLineBreakLimit) {
    put('\r');
    put('\n');
  }
}

void DebugTrace::TraceHex32(std::uint32_t value) {
  std::lock_guard lock(mutex_);
  if (length_ >= kHex32Limit) return;
  for (int shift = 28; shift >= 0; shift -= 4) {
    put(static_cast<std::uint8_t>(kHexDigits[(value >> shift) & 0x0F]));
  }
}

std::int32_t DebugTrace::length() const {
  std::lock_guard lock(mutex_);
  return length_;
}

std::vector<std::uint8_t> DebugTrace::snapshot() const {
  std::lock_guard lock(mutex_);
  return std::vector<std::uint8_t>(buffer_.begin(), buffer_.begin() + length_);
}

}  // namespace logvane::access
