#pragma once
// The track log records: points, the one current log, where it came from,
// and the raw instrument texts kept beside it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/GpsTime.h"
#include "core/ProtocolType.h"
#include "core/Semicircle.h"

namespace logvane::core {

inline constexpr std::uint32_t kSegmentStartFlag = 1u;  // bit 0: begins a new segment
// Bit 1: the instrument had no valid three-dimensional fix for this point
// (the IGC fix validity "V"); its position may be a guess.
inline constexpr std::uint32_t kNoValidFixFlag = 2u;

struct TrackPoint {
  std::uint32_t flags = 0;
  GpsTime time = 0;
  Semicircle latitude = 0;
  Semicircle longitude = 0;
  std::int32_t gpsAltitude = 0;  // decimetres
  std::int32_t pressureAltitude = 0;  // metres
  float depth = 0.0f;  // metres; the IGC writer turns it into ENL

  bool startsSegment() const { return (flags & kSegmentStartFlag) != 0; }
  bool hasValidFix() const { return (flags & kNoValidFixFlag) == 0; }
  friend bool operator==(const TrackPoint&, const TrackPoint&) = default;
};
static_assert(sizeof(TrackPoint) == 28, "7 fields of 32 bits");

// GPS altitude in whole metres as shown and written: rounded half away from zero.
std::int32_t GpsAltitudeMetres(std::int32_t decimetres);

inline constexpr std::size_t kProductTextMax = 80;
inline constexpr std::size_t kIgcManufacturerMax = 3;
inline constexpr std::size_t kFrSerialMax = 3;
inline constexpr std::size_t kNameAndSerialMax = 50;
inline constexpr std::size_t kInstrumentNameMax = 31;

struct TrackLogSource {
  std::string productText;  // up to 80 characters
  std::string igcManufacturer;  // 3 characters
  CalendarTime downloadTime;
  std::string instrumentName;
  std::string frSerial = "000";  // 3 characters
  std::string nameAndSerial;  // up to 50 characters
  std::int32_t sourceKind = 0;
  std::int32_t logClass = 0;  // 0..11
  bool timesAreUtc = false;
  bool hasPressureAltitude = false;
  ProtocolType protocol = ProtocolType::GarminSerial;
};

struct RawIgcBuffer {
  std::string text;  // the IGC text exactly as delivered, lines ended by CR LF
  GpsTime startTime = 0;  // start of the last track in it
  bool empty() const { return text.empty(); }
};

struct RawTopNavLog {
  std::vector<std::uint8_t> bytes;
};

struct TrackLog {
  std::vector<TrackPoint> points;  // empty when there is no log
  bool saved = false;
  TrackLogSource source;
  RawIgcBuffer rawIgc;
  RawTopNavLog rawTopNav;

  std::int32_t count() const { return static_cast<std::int32_t>(points.size()); }
};

// Frees points and raw buffers; resets logClass, saved and
// hasPressureAltitude. The product text, source kind, UTC flag and protocol
// keep their values until the next log sets them.
void ClearTrackLog(TrackLog& log);

// What a completed download of the given kind implies for the source fields.
struct SourceKindTraits {
  std::int32_t logClass = 0;
  bool timesAreUtc = false;
  bool hasPressureAltitude = false;  // for kind 3 the protocol decides
  bool keepsRawIgc = false;
  bool keepsRawTopNav = false;
};

// downloadResult is the result the download routine returned (above 0 means
// the instrument's IGC text was used unchanged for kinds 5, 9 and 11).
SourceKindTraits SourceKindTraitsFor(std::int32_t sourceKind, std::int32_t downloadResult);

// Copies at most max characters of text into field (the fixed-size text
// fields of the records).
void AssignCut(std::string& field, std::string_view text, std::size_t max);

}  // namespace logvane::core
