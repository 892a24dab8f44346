#include "protocols/flytec/ProductData.h"

#include <array>
#include <utility>

#include "protocols/flytec/Sentences.h"

namespace logvane::protocols::flytec {
namespace {

constexpr std::string_view kPrefix = "$PBRSNP,";

bool IsLineEnd(unsigned char byte) { return byte == '\r' || byte == '\n'; }

std::string UpperCased(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::string NormalizeBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(c);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void ProductReplyParser::begin() {
  // Every field starts afresh, so a reply cut off by a new "$" leaves nothing behind.
  data_ = ProductData{};
  running_ = 0;
  tail_.reset();
  field_ = 1;
  state_ = 1;
}

int ProductReplyParser::feed(unsigned char byte) {
  if (byte == '$') {
    // Every "$" starts a new reply, whatever came before it.
    begin();
    return kMore;
  }
  // The "*" that ends the version is the only body byte outside the checksum.
  if (state_ >= 1 && state_ <= 5 && !(state_ == 5 && byte == '*')) running_ ^= byte;
  switch (state_) {
    case 0:
      return kMore;
    case 1:
      if (byte != static_cast<unsigned char>(kPrefix[field_])) {
        state_ = 0;
        return kMore;
      }
      if (++field_ == kPrefix.size()) {
        state_ = 2;
        field_ = 0;
      }
      return kMore;
    case 2:  // model
      if (byte == '*' && field_ == 0) {
        // "$PBRSNP,*hh": our own request echoed by the line, not a reply.
        state_ = 0;
        return kMore;
      }
      if (IsLineEnd(byte)) return -1;
      if (byte == ',') {
        state_ = 3;
        field_ = 0;
        return kMore;
      }
      if ((byte == ' ' && field_ == 0) || field_ == kModelNameMax) return -2;
      if (byte >= 'a' && byte <= 'z') byte = static_cast<unsigned char>(byte - 'a' + 'A');
      data_.modelName.push_back(static_cast<char>(byte));
      data_.productText.push_back(static_cast<char>(byte));
      ++field_;
      return kMore;
    case 3:  // pilot
      if (IsLineEnd(byte)) return -3;
      if (byte == ',') {
        data_.productText += ", SN";
        data_.pilotName = NormalizeBlanks(data_.pilotName);
        if (data_.pilotName.empty()) return -4;
        state_ = 4;
        field_ = 0;
        return kMore;
      }
      if (field_ == kPilotNameMax) return -4;
      data_.pilotName.push_back(static_cast<char>(byte));
      ++field_;
      return kMore;
    case 4:  // serial number
      if (IsLineEnd(byte)) return -5;
      if (byte == ',') {
        data_.productText += ", SW";
        state_ = 5;
        field_ = 0;
        return kMore;
      }
      if ((byte == ' ' && field_ == 0) || field_ == kSerialNumberMax) return -7;
      data_.serialNumber.push_back(static_cast<char>(byte));
      data_.productText.push_back(static_cast<char>(byte));
      ++field_;
      return kMore;
    case 5:  // software version
      if (IsLineEnd(byte)) return -8;
      if (byte == '*') {
        state_ = 6;
        tail_.reset();
        return kMore;
      }
      if ((byte == ' ' && field_ == 0) || field_ == kSoftwareVersionMax) return -9;
      data_.softwareVersion.push_back(static_cast<char>(byte));
      data_.productText.push_back(static_cast<char>(byte));
      ++field_;
      return kMore;
    case 6:  // two hex digits, CR, LF
      if (const int tail = tail_.feed(byte, running_); tail == kMore) {
        return kMore;
      } else {
        state_ = 0;
        return tail;
      }
    default:
      return -14;
  }
}

std::string ProductReplyErrorText(int error) {
  if (error == -4) return "E105 Bad/missing user name";
  return "E105 Format error " + std::to_string(error < 0 ? -error : error);
}

std::string InstrumentNameFor(std::string_view productText) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kNames = {{
      {"5020", "5020"},
      {"5030", "5030"},
      {"6020", "6020"},
      {"6030", "6030"},
      {"COMPEO+", "Compeo+"},
      {"COMPEO", "Compeo"},
      {"COMPETINO+", "Competino+"},
      {"COMPETINO", "Competino"},
      {"GALILEO", "Galileo"},
  }};
  const std::string upper = UpperCased(productText);
  for (const auto& [text, name] : kNames) {
    if (upper.find(text) != std::string::npos) return std::string(name);
  }
  return "Unknown";
}

std::string NameAndSerial(std::string_view instrumentName, std::string_view serialNumber) {
  std::string out(instrumentName);
  out += ": ";
  out += serialNumber;
  if (out.size() > 50) out.resize(50);
  return out;
}

bool UsesTrackList(std::string_view modelName, std::string_view softwareVersion) {
  if (modelName == "COMPETINO" || modelName == "5020") return softwareVersion > "1.13";
  if (modelName == "COMPEO" || modelName == "5030" || modelName == "GALILEO")
    return softwareVersion > "2.19";
  return modelName == "COMPEO+" || modelName == "6030" || modelName == "COMPETINO+" ||
         modelName == "6020";
}

}  // namespace logvane::protocols::flytec
