#pragma once
// The G security record of the IGC files this program writes: a CRC-32
// register run over the covered records, turned into 8 bytes by a secret
// byte and a bit permutation, and the check that recomputes it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace logvane::formats::igc {

// The key material of the G record. The defaults are the program's own
// values; the settings store may supply others. Never print or log these.
struct IgcKeyMaterial {
  std::uint8_t securityByte;
  // Output bit 8*i+j (bit j of byte i) is the input bit permutation[8*i+j].
  std::array<std::uint8_t, 64> permutation;
};

// The program's key material.
IgcKeyMaterial DefaultIgcKeyMaterial();

// True when the permutation holds each bit index 0..63 exactly once.
bool IsValidIgcKeyMaterial(const IgcKeyMaterial& keys);

inline constexpr std::uint32_t kIgcCrcStart = 0xFFFFFFFFu;

// One table-driven CRC-32 step (reflected, polynomial 0xEDB88320), no
// final inversion.
std::uint32_t IgcCrcStep(std::uint32_t crc, std::uint8_t byte);
std::uint32_t IgcCrcUpdate(std::uint32_t crc, std::string_view bytes);

// The 8 bytes of the G record value for the running register crc.
std::array<std::uint8_t, 8> ComputeIgcSecurityValue(std::uint32_t crc, const IgcKeyMaterial& keys);

// The 16 upper-case hexadecimal digits of a G record: byte 7 first.
std::string FormatIgcSecurityValue(const std::array<std::uint8_t, 8>& value);

enum class IgcSecurityCheck {
  Passed,  // "Security check PASSED"
  Failed,  // "Security check FAILED"
  NoSecurityRecord,  // "No security record"
};

// Walks the text record by record, feeds the covered ones (A, B, I, HF...,
// LX...) into the register and compares the G record.
IgcSecurityCheck CheckIgcSecurity(std::string_view text, const IgcKeyMaterial& keys);

// The message text of a check result.
const char* IgcSecurityCheckText(IgcSecurityCheck result);

}  // namespace logvane::formats::igc
