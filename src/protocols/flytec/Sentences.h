#pragma once
// Framing of the sentences the Flytec/Brauniger IQ family speaks: "$", body,
// "*", two hexadecimal checksum digits, CR LF. The checksum is the XOR of
// every byte between "$" and "*".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace logvane::protocols::flytec {

inline constexpr char kXon = 0x11;
inline constexpr char kXoff = 0x13;

inline bool IsFlowControlByte(unsigned char byte) { return byte == 0x11 || byte == 0x13; }

// XOR of every byte of body (the text between "$" and "*").
std::uint8_t NmeaChecksum(std::string_view body);

// "$" body "*" HH CR LF with upper-case digits.
std::string FrameSentence(std::string_view body);

// The value of one hexadecimal digit (either case), or nothing.
std::optional<int> HexDigitValue(unsigned char byte);

// The end of a reply sentence after its "*": two hexadecimal digits of the
// checksum, CR, and the byte that completes the line.
class ChecksumTail {
 public:
  static constexpr int kMore = 1;

  void reset() {
    seen_ = 0;
    received_ = 0;
  }
  // kMore while the tail goes on; when the last byte arrived 0 if the
  // checksum equals running, else -13. A line end in place of a digit is
  // -10, another non-hex character -11, anything but CR after the digits -12.
  int feed(unsigned char byte, std::uint8_t running);

 private:
  int seen_ = 0;
  std::uint8_t received_ = 0;
};

// The requests as sent: one XON byte, then the sentence.
std::string ProductDataRequest();  // "\x11$PBRSNP,*21\r\n"
std::string TrackListRequest();  // "\x11$PBRTL,*74\r\n"
std::string LatestTrackRequest();  // "\x11$PBRIGC,*21\r\n"
// One listed track, number 0..99 as two decimal digits.
std::string ListedTrackRequest(int trackNumber);

}  // namespace logvane::protocols::flytec
