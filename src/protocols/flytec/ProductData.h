#pragma once
// The product data reply of the Flytec/IQ family ("$PBRSNP,model,pilot,
// serial,version*HH"), the instrument name derived from it and the rule that
// decides whether a model lists its tracks.

#include <cstdint>
#include <string>
#include <string_view>

#include "protocols/flytec/Sentences.h"

namespace logvane::protocols::flytec {

struct ProductData {
  std::string productText;  // model ", SN" serial ", SW" version
  std::string modelName;  // upper-cased, up to 16 characters
  std::string pilotName;  // blanks trimmed, up to 40 characters
  std::string serialNumber;  // up to 7 characters
  std::string softwareVersion;  // up to 6 characters
};

inline constexpr std::size_t kModelNameMax = 16;
inline constexpr std::size_t kPilotNameMax = 40;
inline constexpr std::size_t kSerialNumberMax = 7;
inline constexpr std::size_t kSoftwareVersionMax = 6;

// Leading blanks removed, runs of blanks reduced to one, a trailing blank
// removed; only 0x20 counts as a blank.
std::string NormalizeBlanks(std::string_view text);

// Byte-wise parser of the product reply. Restartable: every "$" begins a new
// reply, so noise or an echoed request before the reply is harmless. The
// caller drops XON/XOFF bytes before feeding.
class ProductReplyParser {
 public:
  static constexpr int kMore = 1;

  // Returns kMore while the reply is incomplete, 0 when a reply with a good
  // checksum is complete, or a negative error number (-1 .. -14).
  int feed(unsigned char byte);

  const ProductData& data() const { return data_; }

 private:
  int afterPrefix(unsigned char byte);
  void begin();

  int state_ = 0;
  std::size_t field_ = 0;  // characters of the current field (or prefix) seen
  std::uint8_t running_ = 0;
  ChecksumTail tail_;
  ProductData data_;
};

// Message for a negative parser result: "E105 Bad/missing user name" for -4,
// else "E105 Format error N".
std::string ProductReplyErrorText(int error);

// The instrument name the product text stands for ("Compeo+", "Galileo",
// ..., "Unknown").
std::string InstrumentNameFor(std::string_view productText);

// instrumentName ": " serial, cut to 50 characters.
std::string NameAndSerial(std::string_view instrumentName, std::string_view serialNumber);

// Whether the model lists its tracks (else only the latest track is read).
// Versions are compared as byte strings.
bool UsesTrackList(std::string_view modelName, std::string_view softwareVersion);

}  // namespace logvane::protocols::flytec
