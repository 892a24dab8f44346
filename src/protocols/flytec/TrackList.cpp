#include "protocols/flytec/TrackList.h"

#include <optional>
#include <string_view>

#include "protocols/flytec/Sentences.h"

namespace logvane::protocols::flytec {
namespace {

constexpr std::string_view kPrefix = "$PBRTL,";

enum State { kWait, kPrefixState, kTotal, kNumber, kDate, kStart, kDuration, kChecksum };

bool IsLineEnd(unsigned char byte) { return byte == '\r' || byte == '\n'; }
bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

int TrackList::count() const {
  int n = 0;
  for (const std::string& entry : entries) n += entry.empty() ? 0 : 1;
  return n;
}

void TrackListParser::begin() {
  state_ = kPrefixState;
  field_ = 1;
  running_ = 0;
  tail_.reset();
  number_ = 0;
  hours_ = minutes_ = seconds_ = 0;
  durationPart_ = 0;
  text_.clear();
}

void TrackListParser::appendText(unsigned char byte) {
  if (text_.size() < kTrackEntryMax) text_.push_back(static_cast<char>(byte));
}

int TrackListParser::feed(unsigned char byte) {
  if (byte == '$') {
    // Every "$" starts a new sentence, whatever came before it.
    begin();
    return kMore;
  }
  if (state_ >= kPrefixState && state_ <= kDuration && !(state_ == kDuration && byte == '*'))
    running_ ^= byte;
  switch (state_) {
    case kWait:
      return kMore;
    case kPrefixState:
      if (byte != static_cast<unsigned char>(kPrefix[field_])) {
        state_ = kWait;
        return kMore;
      }
      if (++field_ == kPrefix.size()) {
        state_ = kTotal;
        field_ = 0;
      }
      return kMore;
    case kTotal:
      if (byte == '*' && field_ == 0) {
        // "$PBRTL,*hh": our own request echoed by the line, not a list entry.
        state_ = kWait;
        return kMore;
      }
      if (IsLineEnd(byte)) return -1;
      if (byte == ',') {
        state_ = kNumber;
        return kMore;
      }
      if (!IsDigit(byte)) return -2;
      ++field_;
      return kMore;
    case kNumber:
      if (IsLineEnd(byte)) return -3;
      if (byte == ',') {
        if (number_ > 99) number_ = 99;
        text_.push_back(static_cast<char>('0' + number_ / 10));
        text_.push_back(static_cast<char>('0' + number_ % 10));
        text_ += "   ";
        state_ = kDate;
        return kMore;
      }
      if (!IsDigit(byte)) return -4;
      // Saturates instead of wrapping: any number above 99 names entry 99.
      number_ = number_ > 99 ? number_ : number_ * 10 + (byte - '0');
      return kMore;
    case kDate:
    case kStart:
      if (IsLineEnd(byte)) return state_ == kDate ? -5 : -6;
      if (byte == ',') {
        if (text_.size() < kTrackEntryMax - 2) text_ += "   ";
        state_ = state_ == kDate ? kStart : kDuration;
        return kMore;
      }
      appendText(byte);
      return kMore;
    case kDuration:
      if (durationPart_ == 2 && byte == '*') {
        state_ = kChecksum;
        tail_.reset();
        return kMore;
      }
      if (byte == ':' && durationPart_ < 2) {
        appendText(byte);
        ++durationPart_;
        return kMore;
      }
      if (!IsDigit(byte)) return -7 - durationPart_;
      appendText(byte);
      {
        std::uint32_t& part = durationPart_ == 0 ? hours_ : durationPart_ == 1 ? minutes_ : seconds_;
        part = part * 10 + static_cast<std::uint32_t>(byte - '0');
      }
      return kMore;
    case kChecksum:
      if (const int tail = tail_.feed(byte, running_); tail != 0) {
        if (tail != kMore) state_ = kWait;
        return tail;
      }
      state_ = kWait;
      list_.entries[number_] = text_;
      list_.durations[number_] = hours_ * 3600 + minutes_ * 60 + seconds_;
      return 0;
    default:
      return -14;
  }
}

std::string TrackListErrorText(int error) {
  return "E505 Format error " + std::to_string(error < 0 ? -error : error);
}

}  // namespace logvane::protocols::flytec
