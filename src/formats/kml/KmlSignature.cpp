#include "formats/kml/KmlSignature.h"

namespace logvane::formats::kml {

KmlSignatureKey DefaultKmlSignatureKey() {
  // Stored with each character lowered by its position, restored here.
  static constexpr unsigned char kStored[kKmlSignaturePrefixLength] = {
      0x4C, 0x6E, 0x65, 0x73, 0x5D, 0x69, 0x5F, 0x2D, 0x4E, 0x5A, 0x3D, 0x64, 0x5F, 0x23, 0x57, 0x64, 0x3A};
  KmlSignatureKey key;
  for (std::size_t i = 0; i < kKmlSignaturePrefixLength; ++i) {
    key.prefix.push_back(static_cast<char>(kStored[i] + i));
  }
  return key;
}

std::optional<KmlSignatureKey> KmlSignatureKeyFrom(std::string_view stored) {
  if (stored.size() != kKmlSignaturePrefixLength) return std::nullopt;
  for (const char c : stored) {
    if (c < 0x21 || c > 0x7E) return std::nullopt;
  }
  return KmlSignatureKey{std::string(stored)};
}

}  // namespace logvane::formats::kml
