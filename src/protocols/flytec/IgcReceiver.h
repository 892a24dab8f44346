#pragma once
// Reception of one or several IGC tracks as the Flytec/IQ family sends them:
// the raw text kept byte for byte, the line assembler, the IGC line
// interpreter building TrackPoints, and the merge of several tracks.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GpsTime.h"
#include "core/TrackLog.h"

namespace logvane::protocols::flytec {

inline constexpr std::size_t kIgcLineMax = 81;  // bytes of one line before its LF
inline constexpr std::size_t kTrackPointRoom = 2000;  // starting room per track

// What the interpreter keeps for the track being received.
struct IgcTrack {
  std::vector<core::TrackPoint> points;
  std::string manufacturer;  // characters 2..4 of the A record
  std::string loggerId;  // characters 5..7 of the A record
  core::GpsTime flightDate = 0;  // midnight UTC of the HFDTE date, 0 = none yet
  core::GpsTime startTime = 0;  // time of the first B record
  std::uint32_t previousTimeOfDay = 0;
  std::uint32_t dayOffset = 0;  // multiples of 86400 after midnight roll-overs
  int gRecords = 0;
  int lineNumber = 1;
};

// Interprets one complete line (a trailing CR is allowed). Returns 0 or a
// negative error number: -1 .. -5 date, -6 no room, -7 .. -24 B record,
// -25 B record before the date, -28 and -29 A record.
int InterpretIgcLine(std::string_view line, IgcTrack& track);

// A fatal fault of the received text.
struct IgcFault {
  enum class Kind { None, BadRecordType, TooLongLine, Format, NoMemory };
  Kind kind = Kind::None;
  int value = 0;  // the offending byte, or the interpreter's error number

  explicit operator bool() const { return kind != Kind::None; }
};

// "E205 Bad record type (%02X)", "E206 Format error %", "E207 Too long
// sentence" ("E204 Track log memory allocation" for NoMemory).
std::string IgcFaultText(const IgcFault& fault);

// Feeds received bytes of one track at a time: drops XON/XOFF, appends every
// other byte to the raw text, assembles lines and interprets them.
class IgcTrackReceiver {
 public:
  // Called after a line that added a point, with the point and the new count.
  using PointAdded = std::function<void(const core::TrackPoint&, std::int32_t count)>;

  IgcTrackReceiver();

  // Starts the next track: fresh point room and per-track state. The raw
  // text carries on (the tracks' texts follow one another).
  void beginTrack();

  // Returns the first fatal fault; nothing is fed after it.
  IgcFault feed(std::string_view bytes, const PointAdded& pointAdded = {});

  IgcTrack& track() { return track_; }
  const IgcTrack& track() const { return track_; }
  std::string& rawText() { return raw_; }
  const std::string& rawText() const { return raw_; }

 private:
  IgcTrack track_;
  std::string raw_;
  char line_[kIgcLineMax + 1];
  std::size_t lineLength_ = 0;
};

// Merges the next track into the gathered points: appended when it starts
// after the gathered end, put before them when it ends before the gathered
// start, refused (-1, nothing changed) when the times overlap. The point after
// the join loses its new-segment flag. The first track is taken as it is.
int MergeTrack(std::vector<core::TrackPoint>& gathered, std::vector<core::TrackPoint>&& next);

}  // namespace logvane::protocols::flytec
