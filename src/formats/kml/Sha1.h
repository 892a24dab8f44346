#pragma once
// SHA-1 (FIPS 180-4), for the signature of KML track files.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace logvane::formats::kml {

class Sha1 {
 public:
  Sha1();
  void update(std::string_view bytes);
  // The five 32-bit words of the digest; the object is spent afterwards.
  std::array<std::uint32_t, 5> finish();

 private:
  void block(const std::uint8_t* data);
  std::array<std::uint32_t, 5> h_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

// The digest as "%08X%08X%08X%08X%08X": 40 upper-case hexadecimal digits.
std::string FormatSha1(const std::array<std::uint32_t, 5>& digest);

}  // namespace logvane::formats::kml
