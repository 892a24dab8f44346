#include "formats/igc/IgcWriter.h"

#include <algorithm>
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

// The longest record the IGC format allows, without its CR LF.
constexpr std::size_t kRecordMax = 76;

// The range of the five-character altitude fields: "-9999" to "99999".
constexpr std::int64_t kAltitudeLow = -9999;
constexpr std::int64_t kAltitudeHigh = 99999;

// The plain letters of the Latin-1 letters 0xC0 to 0xFF; "?" where a
// letter has more than one (handled in AppendPlain) and "." where there is
// none.
constexpr char kPlainLetters[] = "AAAAAA?CEEEEIIIIDNOOOOOxOUUUUY??aaaaaa?ceeeeiiiidnooooo.ouuuuy?y";

void AppendPlain(unsigned code, std::string& out) {
  if (code == 0x09 || code == 0x0A || code == 0x0D) {
    out += ' ';  // a line break inside a value would start a record of its own
  } else if (code >= 0x20 && code < 0x7F) {
    out += static_cast<char>(code);
  } else if (code >= 0xC0 && code <= 0xFF) {
    switch (code) {
      case 0xC6: out += "AE"; break;
      case 0xDE: out += "TH"; break;
      case 0xDF: out += "ss"; break;
      case 0xE6: out += "ae"; break;
      case 0xFE: out += "th"; break;
      default:
        if (const char plain = kPlainLetters[code - 0xC0]; plain != '.') out += plain;
    }
  }
  // Other control characters and signs have no printable form: dropped.
}

// A header value in the IGC format's printable ASCII: Latin-1 letters (and
// the same letters in UTF-8) lose their accents, line breaks and tabs
// become blanks, other characters are dropped; then cut to room bytes.
std::string PlainAscii(std::string_view text, std::size_t room) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && out.size() < room; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (byte >= 0xC2 && byte <= 0xDF) length = 2;
    else if (byte >= 0xE0 && byte <= 0xEF) length = 3;
    else if (byte >= 0xF0 && byte <= 0xF4) length = 4;
    bool utf8 = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; utf8 && k < length; ++k) {
      utf8 = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (utf8) {
      // Of the characters beyond Latin-1 none has a plain form.
      if (length == 2) AppendPlain(((byte & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu), out);
      i += length - 1;
    } else {
      AppendPlain(byte, out);
    }
  }
  if (out.size() > room) out.resize(room);
  return out;
}

// A header record: the label, then the value in what room the label leaves.
std::string HeaderRecord(std::string_view label, std::string_view value) {
  std::string record(label);
  record += PlainAscii(value, kRecordMax - record.size());
  record += "\r\n";
  return record;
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

// An altitude in metres as its five-character field holds it; a value
// beyond the field is clamped to its nearest end and counted.
int AltitudeField(std::int64_t metres, std::int32_t* clamped) {
  if (metres >= kAltitudeLow && metres <= kAltitudeHigh) return static_cast<int>(metres);
  if (clamped != nullptr) ++*clamped;
  return static_cast<int>(metres < kAltitudeLow ? kAltitudeLow : kAltitudeHigh);
}

// Decimetres to whole metres, rounded half away from zero.
std::int64_t GpsAltitudeMetres(std::int32_t decimetres) {
  const std::int64_t d = decimetres;
  return d >= 0 ? (d + 5) / 10 : -((5 - d) / 10);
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

std::string ClampedAltitudesNote(std::int32_t clampedAltitudes) {
  return std::to_string(clampedAltitudes) +
         " position(s) with an altitude outside -9999 to 99999 m written with the nearest limit";
}

bool LogClassAllowsSecurityRecord(std::int32_t logClass) {
  return (logClass >= 1 && logClass <= 8) || logClass == 10 || logClass == 11;
}

std::string FormatIgcFix(const core::TrackPoint& point, bool withEnl, std::int32_t* clamped) {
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
  const char validity = point.hasValidFix() ? 'A' : 'V';
  std::int32_t outside = 0;
  const int pressure = AltitudeField(point.pressureAltitude, &outside);
  const int gps = AltitudeField(GpsAltitudeMetres(point.gpsAltitude), &outside);
  if (clamped != nullptr && outside != 0) ++*clamped;
  // "%05d" of a negative value is a minus sign and four digits.
  if (withEnl) {
    return Format("B%02d%02d%02d%02d%02d%03d%c%03d%02d%03d%c%c%05d%05d%03d", int{utc.hour},
                  int{utc.minute}, int{utc.second}, latDeg, latMin, latThousandths, ns, lonDeg, lonMin,
                  lonThousandths, ew, validity, pressure, gps, EnlField(point.depth));
  }
  return Format("B%02d%02d%02d%02d%02d%03d%c%03d%02d%03d%c%c%05d%05d", int{utc.hour}, int{utc.minute},
                int{utc.second}, latDeg, latMin, latThousandths, ns, lonDeg, lonMin, lonThousandths, ew,
                validity, pressure, gps);
}

namespace {

std::int32_t EncodeText(const IgcFileInputs& in, const IgcKeyMaterial& keys, IgcFileText& out) {
  out.sourceValidForG = LogClassAllowsSecurityRecord(in.logClass);
  out.clampedAltitudes = 0;
  const bool withG = in.wantG && out.sourceValidForG;

  TextBuffer buffer;
  if (!buffer.start()) return 0;
  std::uint32_t crc = kIgcCrcStart;
  auto covered = [&](const std::string& line) {
    crc = IgcCrcUpdate(crc, line);
    buffer.append(line);
  };
  auto uncovered = [&](const std::string& line) { buffer.append(line); };

  std::string a = "AXLV" + PlainAscii(in.frSerial, core::kFrSerialMax) + " ";
  a += PlainAscii(in.instrument, std::min(core::kProductTextMax, kRecordMax - a.size()));
  a += "\r\n";
  covered(a);

  core::CalendarTime date = in.downloadTime;
  if (!in.points.empty()) core::GpsTimeToCalendar(in.points.front().time, date);
  covered(Format("HFDTE%02d%02d%02d\r\n", int{date.day}, int{date.month}, date.year % 100));

  uncovered(HeaderRecord("HOPLTPILOT: ", in.pilot));
  uncovered(HeaderRecord("HOGTYGLIDERTYPE: ", in.gliderType));
  // The glider ID has a code of its own: with the type's code readers take
  // the ID for the type.
  uncovered(HeaderRecord("HOGIDGLIDERID: ", in.gliderId));
  uncovered(HeaderRecord("HOCIDCOMPETITIONID: ", in.competitionId));
  uncovered("HODTM100GPSDATUM: WGS-84\r\n");
  uncovered(HeaderRecord("HOCCLCOMPETITION CLASS: ", in.competitionClass));
  uncovered(HeaderRecord("HOSITSite: ", in.site));
  if (in.wantEnl) covered("I013638ENL\r\n");

  std::string line;
  for (const core::TrackPoint& point : in.points) {
    line = FormatIgcFix(point, in.wantEnl, &out.clampedAltitudes);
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
    ui::ShowInformation(ui, "Memory allocation error", kEncodingIgcCaption);
    return -1;
  }
  if (formats::WriteFileReplacing(ui, path, file.text) != 0) return -1;
  if (file.clampedAltitudes != 0) {
    ui::ShowInformation(ui, ClampedAltitudesNote(file.clampedAltitudes), kEncodingIgcCaption);
  }
  if (inputs.wantG && !file.sourceValidForG) {
    ui::ShowInformation(ui, "Track log source is not valid for G-record", "Security record NOT included");
  }
  return static_cast<std::int32_t>(inputs.points.size());
}

std::int32_t SaveRawIgcText(ui::MessageBoxes& ui, const std::string& path, const core::RawIgcBuffer& raw) {
  return formats::WriteFileReplacing(ui, path, raw.text) == 0 ? 0 : -1;
}

}  // namespace logvane::formats::igc
