#pragma once
// The trace of device traffic: every byte sent to or received from an
// instrument, and short texts about the exchanges, in one buffer of 100000
// bytes that never wraps (once full, further appends are dropped). It is
// cleared at the start of every access and can be saved to a file.

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace logvane::access {

// What a protocol routine writes its trace into.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void TraceReset() = 0;
  // Appends the byte while the buffer has room.
  virtual void TraceByte(std::uint8_t byte) = 0;
  // Appends the characters up to the end of the text or its first NUL,
  // while the buffer has room (the text may be cut).
  virtual void TraceText(std::string_view text) = 0;
  // Each byte as a blank and two upper-case hexadecimal digits, CR LF after
  // every sixteenth and at the end when the count is not a multiple of 16.
  virtual void TraceHex(std::span<const std::uint8_t> bytes) = 0;
  // Eight upper-case hexadecimal digits, most significant first.
  virtual void TraceHex32(std::uint32_t value) = 0;
};

// The program's trace buffer. Appends and reads are serialised, so a dump
// taken while a worker appends sees the bytes present at that moment.
class DebugTrace final : public TraceSink {
 public:
  static constexpr std::int32_t kCapacity = 100000;

  void TraceReset() override;
  void TraceByte(std::uint8_t byte) override;
  void TraceText(std::string_view text) override;
  void TraceHex(std::span<const std::uint8_t> bytes) override;
  void TraceHex32(std::uint32_t value) override;

  std::int32_t length() const;
  // A copy of the bytes present (length bytes).
  std::vector<std::uint8_t> snapshot() const;

 private:
  void put(std::uint8_t byte) { buffer_[static_cast<std::size_t>(length_++)] = byte; }

  mutable std::mutex mutex_;
  std::array<std::uint8_t, kCapacity> buffer_{};
  std::int32_t length_ = 0;
};

}  // namespace logvane::access
