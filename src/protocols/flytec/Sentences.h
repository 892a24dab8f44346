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

// The requests as sent: one XON byte, then the sentence.
std::string ProductDataRequest();  // "\x11$PBRSNP,*21\r\n"
std::string TrackListRequest();  // "\x11$PBRTL,*74\r\n"
std::string LatestTrackRequest();  // "\x11$PBRIGC,*21\r\n"
// One listed track, number 0..99 as two decimal digits.
std::string ListedTrackRequest(int trackNumber);

}  // namespace logvane::protocols::flytec
