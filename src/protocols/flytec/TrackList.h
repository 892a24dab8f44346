#pragma once
// The track list of the Flytec/IQ family: one "$PBRTL,total,number,date,
// start,duration*HH" sentence per stored track, and the entries it gives.

#include <array>
#include <cstdint>
#include <string>

#include "protocols/flytec/Sentences.h"

namespace logvane::protocols::flytec {

inline constexpr int kTrackListSize = 100;  // track numbers 0..99
inline constexpr std::size_t kTrackEntryMax = 81;  // characters of one entry text

struct TrackList {
  // Display text per track number; an empty entry means no such track.
  std::array<std::string, kTrackListSize> entries;
  // Listed duration per track number, seconds.
  std::array<std::uint32_t, kTrackListSize> durations{};

  int count() const;  // non-empty entries
};

// Byte-wise parser of the track list sentences; several sentences follow
// one another. Every "$" resynchronises. XON/XOFF are dropped by the caller.
class TrackListParser {
 public:
  static constexpr int kMore = 1;

  explicit TrackListParser(TrackList& list) : list_(list) {}

  // kMore inside a sentence or between sentences, 0 when a sentence with a
  // good checksum has been stored, or a negative error number (-1 .. -14).
  int feed(unsigned char byte);

 private:
  void begin();
  void appendText(unsigned char byte);

  TrackList& list_;
  int state_ = 0;
  std::size_t field_ = 0;
  int durationPart_ = 0;  // 0 hours, 1 minutes, 2 seconds
  std::uint8_t running_ = 0;
  ChecksumTail tail_;
  std::uint32_t number_ = 0;
  std::uint32_t hours_ = 0;
  std::uint32_t minutes_ = 0;
  std::uint32_t seconds_ = 0;
  std::string text_;
};

// "E505 Format error N" for a negative parser result.
std::string TrackListErrorText(int error);

}  // namespace logvane::protocols::flytec
