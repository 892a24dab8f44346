#include "protocols/flytec/IgcReceiver.h"

#include <cstdio>
#include <new>
#include <optional>

#include "core/Geodesy.h"
#include "protocols/flytec/Sentences.h"

namespace logvane::protocols::flytec {
namespace {

constexpr double kRadiansPerDegree = 0.01745329251994;
constexpr double kRadiansPerMinute = 0.0002908882086657;
constexpr double kRadiansPerMilliMinute = 2.908882086657e-7;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetterOrDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Fixed-width unsigned decimal field; nothing when a character is not a digit.
std::optional<std::uint32_t> Digits(std::string_view line, std::size_t pos, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (!IsDigit(line[i])) return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(line[i] - '0');
  }
  return value;
}

// A five-character altitude: blanks, an optional sign, blanks, then digits
// up to the end of the field.
std::optional<std::int32_t> Altitude(std::string_view field) {
  std::size_t i = 0;
  bool negative = false;
  while (i < field.size() && field[i] == ' ') ++i;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) {
    negative = field[i] == '-';
    ++i;
    while (i < field.size() && field[i] == ' ') ++i;
  }
  if (i == field.size()) return std::nullopt;
  std::int32_t value = 0;
  for (; i < field.size(); ++i) {
    if (!IsDigit(field[i])) return std::nullopt;
    value = value * 10 + (field[i] - '0');
  }
  return negative ? -value : value;
}

// DDMMYY at pos: the flight date, or an error number.
int ParseDate(std::string_view line, std::size_t pos, IgcTrack& track) {
  const std::optional<std::uint32_t> day = Digits(line, pos, 2);
  if (!day) return -1;
  const std::optional<std::uint32_t> month = Digits(line, pos + 2, 2);
  if (!month) return -2;
  if (*month < 1 || *month > 12) return -3;
  const std::optional<std::uint32_t> year = Digits(line, pos + 4, 2);
  if (!year) return -4;
  if (*day < 1 || *day > 31) return -5;
  core::CalendarTime calendar;
  calendar.year = static_cast<std::uint16_t>(2000 + *year);
  calendar.month = static_cast<std::uint16_t>(*month);
  calendar.day = static_cast<std::uint16_t>(*day);
  track.flightDate = core::CalendarToGpsTime(calendar);
  return 0;
}

int InterpretHeader(std::string_view line, IgcTrack& track) {
  // The current form "HFDTEDATE:DDMMYY[,NN]" and the older "HFDTEDDMMYY".
  if (line.starts_with("HFDTEDATE:")) return line.size() >= 16 ? ParseDate(line, 10, track) : 0;
  if (line.size() >= 11 && line.starts_with("HFDTE")) return ParseDate(line, 5, track);
  return 0;
}

// One axis of a B record: degrees (width 2 or 3), minutes, thousandths of
// minutes and the hemisphere letter, as radians.
struct AxisErrors {
  int degreesBad, degreesRange, minutesBad, thousandthsBad, hemisphereBad;
};

int ParseAxis(std::string_view line, std::size_t pos, std::size_t degreeWidth, std::uint32_t limit,
              char positive, char negative, const AxisErrors& errors, double& radians) {
  const std::optional<std::uint32_t> degrees = Digits(line, pos, degreeWidth);
  if (!degrees) return errors.degreesBad;
  if (*degrees >= limit) return errors.degreesRange;
  const std::optional<std::uint32_t> minutes = Digits(line, pos + degreeWidth, 2);
  if (!minutes) return errors.minutesBad;
  const std::optional<std::uint32_t> thousandths = Digits(line, pos + degreeWidth + 2, 3);
  if (!thousandths) return errors.thousandthsBad;
  const char hemisphere = line[pos + degreeWidth + 5];
  if (hemisphere != positive && hemisphere != negative) return errors.hemisphereBad;
  radians = *degrees * kRadiansPerDegree + *minutes * kRadiansPerMinute +
            *thousandths * kRadiansPerMilliMinute;
  if (hemisphere == negative) radians = -radians;
  return 0;
}

int InterpretFix(std::string_view line, IgcTrack& track) {
  if (line.size() < 35) return -24;
  const std::optional<std::uint32_t> hours = Digits(line, 1, 2);
  if (!hours) return -22;
  if (*hours >= 24) return -23;
  const std::optional<std::uint32_t> minutes = Digits(line, 3, 2);
  if (!minutes) return -20;
  if (*minutes >= 60) return -21;
  const std::optional<std::uint32_t> seconds = Digits(line, 5, 2);
  if (!seconds) return -18;
  if (*seconds >= 60) return -19;

  double latitude = 0.0;
  double longitude = 0.0;
  if (int e = ParseAxis(line, 7, 2, 90, 'N', 'S', {-15, -16, -14, -13, -17}, latitude)) return e;
  if (int e = ParseAxis(line, 15, 3, 180, 'E', 'W', {-10, -11, -9, -8, -12}, longitude)) return e;
  const std::optional<std::int32_t> pressure = Altitude(line.substr(25, 5));
  const std::optional<std::int32_t> gps = Altitude(line.substr(30, 5));
  if (!pressure || !gps) return -7;

  core::TrackPoint point;
  const std::uint32_t timeOfDay = *hours * 3600 + *minutes * 60 + *seconds;
  if (track.points.empty()) {
    if (track.flightDate == 0) return -25;
    track.startTime = track.flightDate + timeOfDay;
    track.dayOffset = 0;
    point.flags = core::kSegmentStartFlag;
  } else if (track.previousTimeOfDay >= timeOfDay + 3600) {
    track.dayOffset += 86400;  // past midnight
  }
  track.previousTimeOfDay = timeOfDay;
  point.time = track.flightDate + track.dayOffset + timeOfDay;
  point.latitude = core::RadiansToSemicircle(latitude);
  point.longitude = core::RadiansToSemicircle(longitude);
  point.pressureAltitude = *pressure;
  point.gpsAltitude = *gps * 10;
  if (line[24] == 'V') point.flags |= core::kNoValidFixFlag;  // no valid fix: kept for the IGC writer
  try {
    track.points.push_back(point);
  } catch (const std::bad_alloc&) {
    return -6;
  }
  return 0;
}

int InterpretManufacturer(std::string_view line, IgcTrack& track) {
  if (line.size() < 7) return -28;
  for (std::size_t i = 1; i < 7; ++i) {
    if (!IsLetterOrDigit(line[i])) return -29;
  }
  track.manufacturer.assign(line.substr(1, 3));
  track.loggerId.assign(line.substr(4, 3));
  return 0;
}

}  // namespace

int InterpretIgcLine(std::string_view line, IgcTrack& track) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return 0;
  switch (line[0]) {
    case 'A': return InterpretManufacturer(line, track);
    case 'B': return InterpretFix(line, track);
    case 'G': ++track.gRecords; return 0;
    case 'H': return InterpretHeader(line, track);
    default: return 0;  // C..F and everything after H carry nothing we use
  }
}

std::string IgcFaultText(const IgcFault& fault) {
  switch (fault.kind) {
    case IgcFault::Kind::BadRecordType: {
      char text[40];
      std::snprintf(text, sizeof text, "E205 Bad record type (%02X)", fault.value & 0xFF);
      return text;
    }
    case IgcFault::Kind::TooLongLine: return "E207 Too long sentence";
    case IgcFault::Kind::Format:
      return "E206 Format error " + std::to_string(fault.value < 0 ? -fault.value : fault.value);
    case IgcFault::Kind::NoMemory: return "E204 Track log memory allocation";
    case IgcFault::Kind::None: break;
  }
  return {};
}

IgcTrackReceiver::IgcTrackReceiver() { raw_.reserve(20000); }

void IgcTrackReceiver::beginTrack() {
  track_ = IgcTrack{};
  track_.points.reserve(kTrackPointRoom);
  lineLength_ = 0;
}

IgcFault IgcTrackReceiver::feed(std::string_view bytes, const PointAdded& pointAdded) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsFlowControlByte(byte)) continue;
    try {
      raw_.push_back(c);
    } catch (const std::bad_alloc&) {
      return {IgcFault::Kind::NoMemory, 0};
    }
    if (lineLength_ == 0) {
      if (byte == '\n') {
        ++track_.lineNumber;
      } else if (byte >= 'A' && byte <= 'Z') {
        line_[lineLength_++] = c;
      } else if (byte != '\r') {
        return {IgcFault::Kind::BadRecordType, byte};
      }
      continue;
    }
    if (byte != '\n') {
      if (lineLength_ == kIgcLineMax) return {IgcFault::Kind::TooLongLine, 0};
      line_[lineLength_++] = c;
      continue;
    }
    const std::size_t before = track_.points.size();
    const int error = InterpretIgcLine(std::string_view(line_, lineLength_), track_);
    lineLength_ = 0;
    ++track_.lineNumber;
    if (error < 0) return {IgcFault::Kind::Format, error};
    if (track_.points.size() != before && pointAdded)
      pointAdded(track_.points.back(), static_cast<std::int32_t>(track_.points.size()));
  }
  return {};
}

int MergeTrack(std::vector<core::TrackPoint>& gathered, std::vector<core::TrackPoint>&& next) {
  if (next.empty()) return 0;
  if (gathered.empty()) {
    gathered = std::move(next);
    return 0;
  }
  if (next.front().time > gathered.back().time) {
    const std::size_t join = gathered.size();
    gathered.insert(gathered.end(), next.begin(), next.end());
    gathered[join].flags &= ~core::kSegmentStartFlag;
  } else if (next.back().time < gathered.front().time) {
    const std::size_t join = next.size();
    next.insert(next.end(), gathered.begin(), gathered.end());
    gathered = std::move(next);
    gathered[join].flags &= ~core::kSegmentStartFlag;
  } else {
    return -1;
  }
  return 0;
}

}  // namespace logvane::protocols::flytec
