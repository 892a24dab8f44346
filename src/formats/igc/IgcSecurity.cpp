#include "formats/igc/IgcSecurity.h"

namespace logvane::formats::igc {
namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) {
      value = (value & 1u) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    }
    table[i] = value;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

IgcKeyMaterial DefaultIgcKeyMaterial() {
  return IgcKeyMaterial{0x5d,
                        {39, 23, 46, 12, 21, 57, 54, 24, 33, 19, 6, 30, 48, 37, 5, 34,
                         58, 8, 47, 61, 55, 20, 42, 52, 56, 16, 60, 14, 40, 28, 63, 15,
                         62, 41, 22, 31, 43, 27, 59, 17, 45, 25, 0, 49, 13, 44, 51, 38,
                         10, 50, 36, 29, 3, 2, 32, 1, 53, 26, 11, 4, 9, 18, 7, 35}};
}

bool IsValidIgcKeyMaterial(const IgcKeyMaterial& keys) {
  std::array<bool, 64> seen{};
  for (std::uint8_t index : keys.permutation) {
    if (index >= 64 || seen[index]) return false;
    seen[index] = true;
  }
  return true;
}

std::uint32_t IgcCrcStep(std::uint32_t crc, std::uint8_t byte) {
  return kCrcTable[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
}

std::uint32_t IgcCrcUpdate(std::uint32_t crc, std::string_view bytes) {
  for (char c : bytes) crc = IgcCrcStep(crc, static_cast<std::uint8_t>(c));
  return crc;
}

std::array<std::uint8_t, 8> ComputeIgcSecurityValue(std::uint32_t crc, const IgcKeyMaterial& keys) {
  const std::uint32_t r1 = IgcCrcStep(crc, keys.securityByte);
  std::uint32_t r2 = kIgcCrcStart;
  for (int shift = 24; shift >= 0; shift -= 8) {
    r2 = IgcCrcStep(r2, static_cast<std::uint8_t>(r1 >> shift));
  }
  for (int i = 0; i < 4; ++i) r2 = IgcCrcStep(r2, keys.securityByte);

  std::array<std::uint8_t, 8> block{};
  for (int i = 0; i < 4; ++i) {
    block[i] = static_cast<std::uint8_t>(r1 >> (8 * i));
    block[4 + i] = static_cast<std::uint8_t>(r2 >> (8 * i));
  }
  std::array<std::uint8_t, 8> out{};
  for (int bit = 0; bit < 64; ++bit) {
    const int from = keys.permutation[bit] & 63;
    if ((block[from / 8] >> (from % 8)) & 1u) {
      out[bit / 8] = static_cast<std::uint8_t>(out[bit / 8] | (1u << (bit % 8)));
    }
  }
  return out;
}

std::string FormatIgcSecurityValue(const std::array<std::uint8_t, 8>& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(16);
  for (int i = 7; i >= 0; --i) {
    text += kHex[value[i] >> 4];
    text += kHex[value[i] & 0x0F];
  }
  return text;
}

IgcSecurityCheck CheckIgcSecurity(std::string_view text, const IgcKeyMaterial& keys) {
  const std::size_t size = text.size();
  std::uint32_t crc = kIgcCrcStart;
  std::size_t pos = 0;

  // A covered record: every byte from its letter up to and including its LF.
  auto feed = [&]() {
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) return false;
    crc = IgcCrcUpdate(crc, text.substr(pos, lf - pos + 1));
    pos = lf + 1;
    return true;
  };
  // A record outside the check: up to its CR or LF, then every CR and LF after it.
  auto skip = [&]() {
    const std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) return false;
    pos = end;
    while (pos < size && IsLineEnd(text[pos])) ++pos;
    return true;
  };

  while (pos < size) {
    bool whole = false;
    switch (text[pos]) {
      case 'A':
      case 'B':
      case 'I':
        whole = feed();
        break;
      case 'H':
        whole = (pos + 1 < size && text[pos + 1] == 'F') ? feed() : skip();
        break;
      case 'L':
        whole = (pos + 1 < size && text[pos + 1] == 'X') ? feed() : skip();
        break;
      case 'G': {
        if (size - pos - 1 < 16) return IgcSecurityCheck::Failed;
        const std::string expected = FormatIgcSecurityValue(ComputeIgcSecurityValue(crc, keys));
        if (text.substr(pos + 1, 16) != expected) return IgcSecurityCheck::Failed;
        for (std::size_t i = pos + 17; i < size; ++i) {
          if (!IsLineEnd(text[i])) return IgcSecurityCheck::Failed;
        }
        return IgcSecurityCheck::Passed;
      }
      default:
        return IgcSecurityCheck::Failed;
    }
    if (!whole) return IgcSecurityCheck::Failed;
  }
  return IgcSecurityCheck::NoSecurityRecord;
}

const char* IgcSecurityCheckText(IgcSecurityCheck result) {
  switch (result) {
    case IgcSecurityCheck::Passed:
      return "Security check PASSED";
    case IgcSecurityCheck::NoSecurityRecord:
      return "No security record";
    case IgcSecurityCheck::Failed:
      break;
  }
  return "Security check FAILED";
}

}  // namespace logvane::formats::igc
