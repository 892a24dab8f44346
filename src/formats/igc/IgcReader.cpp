#include "formats/igc/IgcReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>

#include "core/GpsTime.h"
#include "formats/files/WholeFile.h"

namespace logvane::formats::igc {
namespace {

constexpr std::size_t kLineMax = 80;
constexpr const char* kReadCaption = "Reading IGC log file";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAlphaNumeric(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// count digits from position from; a position past the end is no digit.
bool ReadDigits(std::string_view line, std::size_t from, std::size_t count, std::int32_t& value) {
  value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (i >= line.size() || !IsDigit(line[i])) return false;
    value = value * 10 + (line[i] - '0');
  }
  return true;
}

// "DDMMYY" at position from, the line ending right after it or with a
// flight number ",NN" when allowed.
std::optional<core::GpsTime> ReadDate(std::string_view line, std::size_t from, bool flightNumberAllowed) {
  std::int32_t day = 0, month = 0, year = 0;
  if (!ReadDigits(line, from, 2, day) || !ReadDigits(line, from + 2, 2, month) ||
      !ReadDigits(line, from + 4, 2, year)) {
    return std::nullopt;
  }
  const std::size_t end = from + 6;
  if (line.size() != end) {
    std::int32_t flight = 0;
    if (!flightNumberAllowed || line.size() != end + 3 || line[end] != ',' ||
        !ReadDigits(line, end + 1, 2, flight)) {
      return std::nullopt;
    }
  }
  // A day its month does not have is no date.
  if (month < 1 || month > 12 || day < 1 ||
      static_cast<std::uint32_t>(day) > core::DaysInMonth(static_cast<std::uint32_t>(2000 + year),
                                                          static_cast<std::uint32_t>(month))) {
    return std::nullopt;
  }
  core::CalendarTime calendar;
  calendar.year = static_cast<std::uint16_t>(2000 + year);
  calendar.month = static_cast<std::uint16_t>(month);
  calendar.day = static_cast<std::uint16_t>(day);
  return core::CalendarToGpsTime(calendar);
}

std::optional<core::GpsTime> ReadDateRecord(std::string_view line) {
  constexpr std::string_view kLongForm = "HFDTEDATE:";
  if (line.starts_with(kLongForm)) return ReadDate(line, kLongForm.size(), true);
  return ReadDate(line, 5, false);
}

// Thousandths of a minute to the stored angle, rounded half away from zero.
// 180 degrees east is one past the 32-bit range and wraps to the same
// meridian at -2^31.
core::Semicircle MilliMinutesToSemicircle(std::int64_t milliMinutes) {
  const double product = static_cast<double>(milliMinutes) * 198.8410785185;
  const double rounded = product >= 0.0 ? std::trunc(product + 0.5) : std::trunc(product - 0.5);
  std::int64_t value = static_cast<std::int64_t>(rounded);
  if (value >= (std::int64_t{1} << 31)) value -= std::int64_t{1} << 32;
  return static_cast<core::Semicircle>(value);
}

// An altitude field: five digits, or "-" and four digits.
bool ReadAltitude(std::string_view line, std::size_t from, std::int32_t& value) {
  if (from < line.size() && line[from] == '-') {
    if (!ReadDigits(line, from + 1, 4, value)) return false;
    value = -value;
    return true;
  }
  return ReadDigits(line, from, 5, value);
}

struct Fix {
  std::int32_t timeOfDay = 0;
  core::Semicircle latitude = 0;
  core::Semicircle longitude = 0;
  std::int32_t pressure = 0;
  std::int32_t gnss = 0;
  bool validFix = true;  // any validity but "V" (no valid fix) counts as "A"
};

// Decodes a B record; returns 0 or the number of the first faulty field.
int DecodeFix(std::string_view line, Fix& fix) {
  std::int32_t hour, minute, second, latDeg, latMin, lonDeg, lonMin;
  if (!ReadDigits(line, 1, 2, hour)) return 1;
  if (hour > 23) return 2;
  if (!ReadDigits(line, 3, 2, minute)) return 3;
  if (minute > 59) return 4;
  if (!ReadDigits(line, 5, 2, second)) return 5;
  if (second > 59) return 6;
  if (!ReadDigits(line, 7, 2, latDeg)) return 7;
  if (latDeg > 89) return 8;
  if (!ReadDigits(line, 9, 5, latMin)) return 9;
  if (latMin >= 60000) return 10;  // 60.000 minutes is the next degree
  if (line.size() <= 14 || (line[14] != 'N' && line[14] != 'S')) return 11;
  if (!ReadDigits(line, 15, 3, lonDeg)) return 12;
  if (lonDeg > 179) return 13;
  if (!ReadDigits(line, 18, 5, lonMin)) return 14;
  if (lonMin >= 60000) return 15;
  if (line.size() <= 23 || (line[23] != 'E' && line[23] != 'W')) return 16;
  if (line.size() <= 24) return 17;
  fix.validFix = line[24] != 'V';
  if (!ReadAltitude(line, 25, fix.pressure)) return 18;
  if (!ReadAltitude(line, 30, fix.gnss)) return 18;

  std::int64_t lat = std::int64_t{latDeg} * 60000 + latMin;
  std::int64_t lon = std::int64_t{lonDeg} * 60000 + lonMin;
  if (line[14] == 'S') lat = -lat;
  if (line[23] == 'W') lon = -lon;
  fix.timeOfDay = hour * 3600 + minute * 60 + second;
  fix.latitude = MilliMinutesToSemicircle(lat);
  fix.longitude = MilliMinutesToSemicircle(lon);
  return 0;
}

std::int32_t Fail(IgcParseResult& out, std::string text) {
  std::vector<core::TrackPoint>().swap(out.points);
  out.errorText = std::move(text);
  return 0;
}

std::int32_t Parse(std::string_view text, IgcParseResult& out) {
  out.points.reserve(800);
  bool haveDate = false;
  bool haveA = false;
  core::GpsTime date = 0;
  std::int32_t previousTimeOfDay = 0;
  std::int64_t lineNumber = 0;
  std::size_t pos = 0;

  while (pos < text.size()) {
    ++lineNumber;
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(pos, end - pos);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    if (const std::size_t cr = line.find('\r'); cr != std::string_view::npos) line = line.substr(0, cr);
    if (line.size() > kLineMax) line = line.substr(0, kLineMax);
    if (line.empty()) continue;

    if (line.starts_with("HFDTE")) {
      if (haveDate) return Fail(out, "Multiple date lines");
      const std::optional<core::GpsTime> day = ReadDateRecord(line);
      if (!day) return Fail(out, "Date error 1 on line " + std::to_string(lineNumber));
      date = *day;
      haveDate = true;
    } else if (line[0] == 'A') {
      if (haveA) return Fail(out, "Multiple A-records");
      if (line.size() < 4) return Fail(out, "Too short A-record");
      for (std::size_t i = 1; i < 4; ++i) {
        if (!IsAlphaNumeric(line[i])) return Fail(out, "Bad IGC manufacturer found in the A-record");
      }
      out.manufacturer.assign(line.substr(1, 3));
      if (line.size() < 5 || line[4] == ' ') {
        out.frSerial = "000";
      } else {
        for (std::size_t i = 4; i < 7; ++i) {
          if (i >= line.size() || !IsAlphaNumeric(line[i])) {
            return Fail(out, "Bad serial number found in the A-record");
          }
        }
        out.frSerial.assign(line.substr(4, 3));
      }
      haveA = true;
    } else if (line[0] == 'B') {
      if (!haveDate) return Fail(out, "Missing date line");
      Fix fix;
      if (const int error = DecodeFix(line, fix); error != 0) {
        return Fail(out, "Pos. error " + std::to_string(error) + " on line " + std::to_string(lineNumber));
      }
      if (!out.points.empty() && previousTimeOfDay >= fix.timeOfDay + 3600) date += 86400u;
      previousTimeOfDay = fix.timeOfDay;
      if (out.points.size() >= static_cast<std::size_t>(INT32_MAX)) return Fail(out, "Memory allocation error");
      core::TrackPoint point;
      point.flags = out.points.empty() ? core::kSegmentStartFlag : 0u;
      if (!fix.validFix) point.flags |= core::kNoValidFixFlag;
      point.time = date + static_cast<core::GpsTime>(fix.timeOfDay);
      point.latitude = fix.latitude;
      point.longitude = fix.longitude;
      point.gpsAltitude = fix.gnss * 10;
      point.pressureAltitude = fix.pressure;
      out.points.push_back(point);
    }
  }
  if (!haveA) return Fail(out, "No A-record found");
  if (out.points.empty()) return Fail(out, "No positions found");
  return static_cast<std::int32_t>(out.points.size());
}

}  // namespace

std::int32_t ParseIgcText(std::string_view text, IgcParseResult& out) {
  out.points.clear();
  out.frSerial.clear();
  out.manufacturer.clear();
  out.errorText.clear();
  try {
    return Parse(text, out);
  } catch (const std::bad_alloc&) {
    return Fail(out, "Memory allocation error");
  } catch (const std::length_error&) {
    return Fail(out, "Memory allocation error");
  }
}

std::int32_t ReadIgcFile(ui::MessageBoxes& ui, std::string_view text, IgcTrackRead& out) {
  out = IgcTrackRead{};
  IgcParseResult parsed;
  const std::int32_t count = ParseIgcText(text, parsed);
  if (count <= 0) {
    ui::ShowError(ui, parsed.errorText, kReadCaption);
    return 0;
  }
  out.points = std::move(parsed.points);
  out.frSerial = std::move(parsed.frSerial);
  out.igcManufacturer = std::move(parsed.manufacturer);
  try {
    out.rawIgc.text.assign(text);
    out.rawIgc.startTime = out.points.front().time;
  } catch (const std::bad_alloc&) {
    out.rawIgc = core::RawIgcBuffer{};  // the log keeps no raw text
  }
  return count;
}

namespace {

// A header value as a dialog shows it: blanks made one, none at the ends.
std::string HeaderValue(std::string_view value) {
  std::string out;
  for (const char c : value) {
    const char blank = (c == '\t') ? ' ' : c;
    if (blank == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += blank;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Instruments fill headers they know nothing of with such words.
bool IsPlaceholder(std::string_view value) {
  std::string key;
  for (const char c : value) {
    if (c == ' ' || c == '-' || c == '_' || c == '/') continue;
    key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  for (const char* word : {"", "nkn", "nil", "none", "notset", "unknown", "na", "0"}) {
    if (key == word) return true;
  }
  return false;
}

// The lines of a text without their CR LF, each with its offset.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(pos, end - pos);
    if (const std::size_t cr = line.find('\r'); cr != std::string_view::npos) line = line.substr(0, cr);
    if (!visit(pos, line)) return;
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
  }
}

}  // namespace

IgcHeaderNames ReadIgcHeaderNames(std::string_view text) {
  IgcHeaderNames names;
  ForEachLine(text, [&names](std::size_t, std::string_view line) {
    if (line.size() < 5 || line[0] != 'H') return true;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    const std::string_view code = line.substr(2, 3);
    std::string* field = code == "PLT" ? &names.pilot
                         : code == "GTY" ? &names.gliderType
                         : code == "GID" ? &names.gliderId
                                         : nullptr;
    if (field == nullptr || !field->empty()) return true;
    const std::string value = HeaderValue(line.substr(colon + 1));
    if (!IsPlaceholder(value)) *field = value;
    return true;
  });
  return names;
}

std::vector<IgcFlight> SplitIgcFlights(std::string_view text) {
  std::vector<std::size_t> starts;
  ForEachLine(text, [&starts](std::size_t offset, std::string_view line) {
    if (!line.empty() && line[0] == 'A') starts.push_back(offset);
    return true;
  });
  std::vector<IgcFlight> flights;
  if (starts.size() <= 1) {
    flights.push_back(IgcFlight{text, 0, {}, {}});
    return flights;
  }
  starts.front() = 0;  // what comes before the first A record belongs to it
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    IgcFlight flight;
    flight.text = text.substr(starts[i], end - starts[i]);
    IgcParseResult parsed;
    if (ParseIgcText(flight.text, parsed) > 0) {
      flight.startTime = parsed.points.front().time;
      flight.manufacturer = std::move(parsed.manufacturer);
      flight.frSerial = std::move(parsed.frSerial);
    }
    flights.push_back(std::move(flight));
  }
  std::stable_sort(flights.begin(), flights.end(),
                   [](const IgcFlight& a, const IgcFlight& b) { return a.startTime < b.startTime; });
  return flights;
}

void InstallIgcSource(IgcTrackRead& read, core::TrackLog& log) {
  log.rawIgc = std::move(read.rawIgc);
  core::AssignCut(log.source.frSerial, read.frSerial, core::kFrSerialMax);
  core::AssignCut(log.source.igcManufacturer, read.igcManufacturer, core::kIgcManufacturerMax);
}

std::int32_t ReadIgcFileByName(ui::MessageBoxes& ui, std::string_view batchFilePath,
                               std::vector<core::TrackPoint>& points) {
  points.clear();
  if (batchFilePath.size() > 256) {
    ui::ShowError(ui, "File name too long", kReadCaption);
    return 0;
  }
  const std::string path = std::string(batchFilePath) + ".igc";
  static constexpr formats::FileReadTexts kTexts{"Error opening file", "Error opening IGC Log File", kReadCaption,
                                        "Memory allocation error", "IGC track log file read error"};
  std::string text;
  if (formats::ReadWholeFile(ui, path, kTexts, text) != 0) return 0;
  IgcParseResult parsed;
  const std::int32_t count = ParseIgcText(text, parsed);
  if (count <= 0) {
    ui::ShowError(ui, parsed.errorText, kReadCaption);
    return 0;
  }
  points = std::move(parsed.points);
  return count;
}

IgcVerifyOutcome VerifyIgcFile(ui::MessageBoxes& ui, const std::string& path, const IgcKeyMaterial& keys) {
  static constexpr formats::FileReadTexts kTexts{"Error opening file", "Error opening track log file",
                                        "Reading track log file", "File buffer memory allocation",
                                        "Track log file read error"};
  std::string text;
  if (formats::ReadWholeFile(ui, path, kTexts, text) != 0) return IgcVerifyOutcome::Unreadable;
  const IgcSecurityCheck result = CheckIgcSecurity(text, keys);
  ui.showMessage(ui::Message{IgcSecurityCheckText(result), "Security check", ui::Buttons::Ok,
                             result == IgcSecurityCheck::Failed ? ui::Icon::Stop : ui::Icon::None, 0});
  switch (result) {
    case IgcSecurityCheck::Passed:
      return IgcVerifyOutcome::Passed;
    case IgcSecurityCheck::NoSecurityRecord:
      return IgcVerifyOutcome::NoSecurityRecord;
    case IgcSecurityCheck::Failed:
      break;
  }
  return IgcVerifyOutcome::Failed;
}

}  // namespace logvane::formats::igc
