#include "protocols/flytec/Sentences.h"

namespace logvane::protocols::flytec {

std::uint8_t NmeaChecksum(std::string_view body) {
  std::uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<std::uint8_t>(c);
  return sum;
}

std::string FrameSentence(std::string_view body) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::uint8_t sum = NmeaChecksum(body);
  std::string out;
  out.reserve(body.size() + 6);
  out.push_back('$');
  out.append(body);
  out.push_back('*');
  out.push_back(kHex[sum >> 4]);
  out.push_back(kHex[sum & 0x0F]);
  out.append("\r\n");
  return out;
}

std::optional<int> HexDigitValue(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return std::nullopt;
}

namespace {
std::string Request(std::string_view body) {
  std::string out(1, kXon);
  out += FrameSentence(body);
  return out;
}
}  // namespace

std::string ProductDataRequest() { return Request("PBRSNP,"); }
std::string TrackListRequest() { return Request("PBRTL,"); }
std::string LatestTrackRequest() { return Request("PBRIGC,"); }

std::string ListedTrackRequest(int trackNumber) {
  std::string body = "PBRTR,";
  body.push_back(static_cast<char>('0' + (trackNumber / 10) % 10));
  body.push_back(static_cast<char>('0' + trackNumber % 10));
  return Request(body);
}

int ChecksumTail::feed(unsigned char byte, std::uint8_t running) {
  if (seen_ < 2) {
    if (byte == '\r' || byte == '\n') return -10;
    const std::optional<int> digit = HexDigitValue(byte);
    if (!digit) return -11;
    received_ = static_cast<std::uint8_t>((received_ << 4) | *digit);
    ++seen_;
    return kMore;
  }
  if (seen_ == 2) {
    if (byte != '\r') return -12;
    ++seen_;
    return kMore;
  }
  return received_ == running ? 0 : -13;
}

}  // namespace logvane::protocols::flytec
