#pragma once
// The key material of the KML track signature: a prefix of 17 characters
// that goes first into the SHA-1 digest of every signed track. The program
// has its own; the settings store may supply another (the same in writer
// and reader). Never print or log it.

#include <optional>
#include <string>
#include <string_view>

namespace logvane::formats::kml {

inline constexpr std::size_t kKmlSignaturePrefixLength = 17;

struct KmlSignatureKey {
  std::string prefix;  // 17 characters
};

// The program's own prefix.
KmlSignatureKey DefaultKmlSignatureKey();

// A prefix from the settings: 17 printable ASCII characters, else nothing.
std::optional<KmlSignatureKey> KmlSignatureKeyFrom(std::string_view stored);

}  // namespace logvane::formats::kml
