#include "formats/igc/IgcWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "core/Geodesy.h"
#include "formats/files/WholeFile.h"

namespace logvane::formats::igc {
namespace {

constexpr std::size_t kFirstCapacity = 10000;

// The growing output text: starts at 10000 bytes and doubles whenever a
// line with its terminating zero would not fit.
class TextBuffer {
 public:
  bool start() {
    try {
      text_.reserve(kFirstCapacity);
    } catch (const std::exception&) {
      return false;
    }
    capacity_ = kFirstCapacity;
    return true;
  }

  bool append(std::string_view line) {
    if (failed_) return false;
    if (text_.size() + line.size() + 1 > capacity_) {
      std::size_t capacity = capacity_ * 2;
      while (text_.size() + line.size() + 1 > capacity) capacity *= 2;
      try {
        text_.reserve(capacity);
      } catch (const std::exception&) {
        release();
        return false;
      }
      capacity_ = capacity;
    }
    text_.append(line);
    return true;
  }

  bool failed() const { return failed_; }
  std::string take() { return std::move(text_); }

 private:
  void release() {
    failed_ = true;
    std::string().swap(text_);
  }

  std::string text_;
  std::size_t capacity_ = 0;
  bool failed_ = false;
};

// Header values go into one line each: a line break inside a value would
// start a record of its own, so it becomes a blank.
std::string OneLine(std::string_view text, std::size_t max = std::string_view::npos) {
  std::string line(text.substr(0, max));
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

std::string Format(const char* pattern, auto... values) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, pattern, values...);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), pattern, values...);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

int GpsAltitudeField(std::int32_t decimetres) {
  if (decimetres < 0) return 0;
  return static_cast<int>((static_cast<std::int64_t>(decimetres) + 5) / 10);
}

int EnlField(float depth) {
  if (!(depth >= 0.0f)) return 0;  // negative, or not a number
  const double value = std::trunc(static_cast<double>(depth) * 3.28084 + 0.5);
  return value > 999.0 ? 999 : static_cast<int>(value);
}

// One character of a short file name: digits below 10, then "A" for 10 on.
char ShortNameDigit(std::int32_t value) {
  if (value >= 0 && value < 10) return static_cast<char>('0' + value);
  if (value >= 10 && value < 36) return static_cast<char>('A' + (value - 10));
  return '0';
}

}  // namespace

bool LogClassAllowsSecurityRecord(std::int32_t logClass) {
  return (logClass >= 1 && logClass <= 8) || logClass == 10 || logClass == 11;
}

std::string FormatIgcFix(const core::TrackPoint& point, bool withEnl) {
  core::CalendarTime utc;
  core::GpsTimeToCalendar(point.time, utc);
  const core::IntegerPosition mm = core::SemicirclesToMilliMinutes({point.latitude, point.longitude});
  const char ns = mm.latitude < 0 ? 'S' : 'N';
  const char ew = mm.longitude < 0 ? 'W' : 'E';
  const std::int64_t lat = std::llabs(static_cast<long long>(mm.latitude));
  const std::int64_t lon = std::llabs(static_cast<long long>(mm.longitude));
  const int latDeg = static_cast<int>(lat / 60000), latMin = static_cast<int>(lat % 60000 / 1000),
            latThousandths = static_cast<int>(lat % 1000);
  const int lonDeg = static_cast<int>(lon / 60000), lonMin = static_cast<int>(lon % 60000 / 1000),
            lonThousandths = static_cast<int>(lon % 1000);
  const int pressure = point.pressureAltitude;
  const int gps = GpsAltitudeField(point.gpsAltitude);
  if (withEnl) {
    return Format("B%02d%02d%02d%02d%02d%03d%c%03d%02d%03d%cA%05d%05d%03d", int{utc.hour},
                  int{utc.minute}, int{utc.second}, latDeg, latMin, latThousandths, ns, lonDeg, lonMin,
                  lonThousandths, ew, pressure, gps, EnlField(point.depth));
  }
  return Format("B%02d%02d%02d%02d%02d%03d%c%03d%02d%03d%cA%05d%05d", int{utc.hour}, int{utc.minute},
                int{utc.second}, latDeg, latMin, latThousandths, ns, lonDeg, lonMin, lonThousandths, ew,
                pressure, gps);
}

namespace {

std::int32_t EncodeText(const IgcFileInputs& in, const IgcKeyMaterial& keys, IgcFileText& out) {
  out.sourceValidForG = LogClassAllowsSecurityRecord(in.logClass);
  const bool withG = in.wantG && out.sourceValidForG;

  TextBuffer buffer;
  if (!buffer.start()) return 0;
  std::uint32_t crc = kIgcCrcStart;
  auto covered = [&](const std::string& line) {
    crc = IgcCrcUpdate(crc, line);
    buffer.append(line);
  };
  auto uncovered = [&](const std::string& line) { buffer.append(line); };

  std::string a = "AXLV" + OneLine(in.frSerial, core::kFrSerialMax) + " " +
                  OneLine(in.instrument, core::kProductTextMax) + "\r\n";
  covered(a);

  core::CalendarTime date = in.downloadTime;
  if (!in.points.empty()) core::GpsTimeToCalendar(in.points.front().time, date);
  covered(Format("HFDTE%02d%02d%02d\r\n", int{date.day}, int{date.month}, date.year % 100));

  uncovered("HOPLTPILOT: " + OneLine(in.pilot) + "\r\n");
  uncovered("HOGTYGLIDERTYPE: " + OneLine(in.gliderType) + "\r\n");
  uncovered("HOGTYGLIDERID: " + OneLine(in.gliderId) + "\r\n");
  uncovered("HOCIDCOMPETITIONID: " + OneLine(in.competitionId) + "\r\n");
  uncovered("HODTM100GPSDATUM: WGS-84\r\n");
  uncovered("HOCCLCOMPETITION CLASS: " + OneLine(in.competitionClass) + "\r\n");
  uncovered("HOSITSite: " + OneLine(in.site) + "\r\n");
  if (in.wantEnl) covered("I013638ENL\r\n");

  std::string line;
  for (const core::TrackPoint& point : in.points) {
    line = FormatIgcFix(point, in.wantEnl);
    line += "\r\n";
    covered(line);
    if (buffer.failed()) return -1;
  }

  covered(Format("LXLV Logvane version %d.%02d\r\n", kProgramVersion / 100, kProgramVersion % 100));
  const core::CalendarTime& d = in.downloadTime;
  covered(Format("LXLV Downloaded %d-%02d-%02d  %02d:%02d:%02d\r\n", int{d.year}, int{d.month},
                 int{d.day}, int{d.hour}, int{d.minute}, int{d.second}));
  if (withG) uncovered("G" + FormatIgcSecurityValue(ComputeIgcSecurityValue(crc, keys)) + "\r\n");

  if (buffer.failed()) return -1;
  out.text = buffer.take();
  if (out.text.size() > static_cast<std::size_t>(INT32_MAX)) {
    std::string().swap(out.text);
    return -1;
  }
  return static_cast<std::int32_t>(out.text.size());
}

}  // namespace

std::int32_t EncodeIgcFile(const IgcFileInputs& in, const IgcKeyMaterial& keys, IgcFileText& out) {
  std::string().swap(out.text);
  try {
    return EncodeText(in, keys, out);
  } catch (const std::exception&) {
    // A header line could not be had: as a failed growth.
    std::string().swap(out.text);
    return -1;
  }
}

std::string LongIgcFileName(const core::CalendarTime& date, std::string_view manufacturer,
                            std::string_view frSerial, std::int32_t flightNumber) {
  return Format("%d-%02d-%02d-", int{date.year}, int{date.month}, int{date.day}) +
         std::string(manufacturer) + "-" + std::string(frSerial) + Format("-%02d.igc", flightNumber);
}

std::string ShortIgcFileName(const core::CalendarTime& date, std::string_view frSerial,
                             std::int32_t flightNumber) {
  std::string name;
  name += static_cast<char>('0' + date.year % 10);
  name += ShortNameDigit(date.month);
  name += ShortNameDigit(date.day);
  name += 'X';
  name += frSerial;
  name += ShortNameDigit(flightNumber);
  name += ".igc";
  return name;
}

std::string ProposedIgcFileName(std::int32_t saveMask, const core::CalendarTime& date,
                                std::string_view manufacturer, std::string_view frSerial,
                                std::int32_t flightNumber) {
  if ((saveMask & kIgcMaskLongName) != 0) return LongIgcFileName(date, manufacturer, frSerial, flightNumber);
  if ((saveMask & kIgcMaskShortName) != 0) return ShortIgcFileName(date, frSerial, flightNumber);
  return {};
}

std::int32_t SaveIgcTrackLog(ui::MessageBoxes& ui, const std::string& path,
                             const IgcFileInputs& inputs, const IgcKeyMaterial& keys) {
  IgcFileText file;
  if (EncodeIgcFile(inputs, keys, file) <= 0) {
    ui::ShowInformation(ui, "Memory allocation error", "Encoding .igc file");
    return -1;
  }
  if (formats::WriteFileReplacing(ui, path, file.text) != 0) return -1;
  if (inputs.wantG && !file.sourceValidForG) {
    ui::ShowInformation(ui, "Track log source is not valid for G-record", "Security record NOT included");
  }
  return static_cast<std::int32_t>(inputs.points.size());
}

std::int32_t SaveRawIgcText(ui::MessageBoxes& ui, const std::string& path, const core::RawIgcBuffer& raw) {
  return formats::WriteFileReplacing(ui, path, raw.text) == 0 ? 0 : -1;
}

}  // namespace logvane::formats::igc
