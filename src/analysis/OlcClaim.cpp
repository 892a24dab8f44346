/*
 * Turns pilot data and five claimed positions into the text of a web form, and supplies the lists,
 * the date check and the file name that go with it. The functions keep no state and share only the
 * two constant tables. OlcIgcFileName() comes before BuildOlcFormText(), which takes the name as
 * one of its fields. Values pass through OlcPercentEncode() where they may hold reserved
 * characters, while the field names are written as they are.
 */
#include "analysis/OlcClaim.h"

#include <cstdio>
#include <cstdlib>

#include "core/Geodesy.h"
#include "formats/igc/IgcWriter.h"

namespace logvane::analysis {

namespace {

// A stored class is found again by its text, so changing a text here makes settings saved with the
// old one fall back to the first entry.
constexpr OlcGliderClass kClasses[] = {
    {1, "Flexible wing"},       {2, "Rigid wing"},          {3, "Paraglider (open)"},
    {4, "Paraglider (sport)"}, {5, "Paraglider (tandem)"},
};

// Regions are found again by code, so unlike the class list the displayed text can change without
// losing a stored choice.
constexpr OlcRegion kRegions[] = {
    {"", "   Unknown"},
    {"AF", "AF Africa"},
    {"AR", "AR Argentina"},
    {"AT", "AT Austria / Osterreich"},
    {"AU", "AU Australia"},
    {"BE", "BE Belgium"},
    {"BG", "BG Bulgaria"},
    {"BR", "BR Brazil"},
    {"CA", "CA Canada"},
    {"CH", "CH Switzerland / Schweiz"},
    {"CZ", "CZ Czech Republic"},
    {"DE", "DE Germany / Deutchland"},
    {"DK", "DK Denmark / Danmark"},
    {"ES", "ES Spain / Espana"},
    {"FI", "FI Finland / Suomi"},
    {"FR", "FR France"},
    {"GR", "GR Greece / Ellas or Ellada"},
    {"HR", "HR Croatia / Hrvatska"},
    {"HU", "HU Hungary / Magyarorszag"},
    {"IS", "IS Iceland / Island"},
    {"IT", "IT Italy / Italia"},
    {"JP", "JP Japan"},
    {"KR", "KR Korea"},
    {"LT", "LT Lithuania / Lietuvos Respublik"},
    {"LU", "LU Luxembourg"},
    {"MK", "MK Macedonia / Makedonija"},
    {"MX", "MX Mexico"},
    {"NL", "NL Netherlands / Nederland"},
    {"NO", "NO Norway / Norge"},
    {"PL", "PL Poland / Polska"},
    {"PT", "PT Portugal"},
    {"RU", "RU Russian Federation / Russia"},
    {"SE", "SE Sweden / Sverige"},
    {"SI", "SI Slovenia / Slovenija"},
    {"TR", "TR Turkey / Turkiye"},
    {"UK", "UK United Kingdom"},
    {"US", "US USA"},
    {"ZA", "ZA South Africa / RSA"},
};

// Compares plain ASCII ranges, so the result does not depend on the locale, and bytes from 128 up
// are not copied.
bool Copied(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case '!':
    case '$':
    case '(':
    case ')':
    case '*':
    case ',':
    case '-':
    case '.':
    case '_':
      return true;
    default:
      return false;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The extra hours are added after the calendar conversion and are not wrapped: 00:15:30 with 24
// extra hours gives "24:15:30".
std::string TimeOfDay(core::GpsTime time, int extraHours) {
  core::CalendarTime c;
  core::GpsTimeToCalendar(time, c);
  char text[40];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", int{c.hour} + extraHours, int{c.minute}, int{c.second});
  return text;
}

std::uint32_t SecondsOfDay(core::GpsTime time) { return time % 86400u; }

// "&wKbh=N&wKbg=46&wKbm=12&wKbmd=345&wKlh=E&wKlg=8&wKlm=03&wKlmd=210".
std::string PositionField(int k, const core::TrackPoint& p) {
  // The values are thousandths of a minute. 46 degrees 12.345 minutes is 2772345: divided by 60000
  // it gives 46 degrees, 2772 whole minutes modulo 60 give 12, and the remainder modulo 1000 is
  // 345.
  const core::IntegerPosition milli = core::SemicirclesToMilliMinutes({p.latitude, p.longitude});
  const auto part = [k](const char* axis, char hemisphere, std::int64_t value) {
    char text[96];
    std::snprintf(text, sizeof text, "&w%d%sh=%c&w%d%sg=%d&w%d%sm=%02d&w%d%smd=%03d", k, axis, hemisphere, k, axis,
                  static_cast<int>(value / 60000), k, axis, static_cast<int>(value / 1000 % 60), k, axis,
                  static_cast<int>(value % 1000));
    return std::string(text);
  };
  const std::int64_t latitude = milli.latitude;
  const std::int64_t longitude = milli.longitude;
  // The sign goes into the hemisphere letter and the digits come from the absolute value, so no
  // minus sign gets into the fields. Zero counts as N and E.
  return part("b", latitude < 0 ? 'S' : 'N', std::llabs(latitude)) +
         part("l", longitude < 0 ? 'W' : 'E', std::llabs(longitude));
}

}  // namespace

std::span<const OlcGliderClass> OlcGliderClasses() { return kClasses; }
std::span<const OlcRegion> OlcRegions() { return kRegions; }

// The match is exact, and an unknown text gives the same 0 as the first entry's own text, so a
// caller cannot tell the two apart.
int OlcGliderClassIndex(std::string_view text) {
  for (std::size_t i = 0; i < std::size(kClasses); ++i) {
    if (kClasses[i].text == text) return static_cast<int>(i);
  }
  return 0;
}

int OlcRegionIndex(std::string_view code) {
  for (std::size_t i = 0; i < std::size(kRegions); ++i) {
    if (kRegions[i].code == code) return static_cast<int>(i);
  }
  return 0;
}

std::string OlcPercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char ch : text) {
    // Plain char may be signed; without the cast a byte such as 0xE4 could become a negative index
    // into kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (Copied(c)) {
      encoded += ch;
    } else {
      encoded += '%';
      // The high half of the byte comes first: "&" is 0x26 and becomes "%26".
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

std::optional<std::string> CheckOlcBirthDate(std::string_view t) {
  // The length is tested first, so the indexes that follow exist. Leading zeros are required:
  // "1.2.80" is refused, "01.02.80" passes.
  if (t.size() != 8 || !IsDigit(t[0]) || !IsDigit(t[1]) || t[2] != '.' || !IsDigit(t[3]) || !IsDigit(t[4]) ||
      t[5] != '.' || !IsDigit(t[6]) || !IsDigit(t[7])) {
    return std::nullopt;
  }
  const int day = (t[0] - '0') * 10 + (t[1] - '0');
  const int month = (t[3] - '0') * 10 + (t[4] - '0');
  const int year = (t[6] - '0') * 10 + (t[7] - '0');
  if (day < 1 || day > 31 || month < 1 || month > 12) return std::nullopt;
  if (day == 31 && (month == 4 || month == 6 || month == 9 || month == 11)) return std::nullopt;
  // "29.02.04" passes and "29.02.03" does not. Year 00 counts as a leap year, since 0 is divisible
  // by 4.
  if (month == 2 && (day > 29 || (day == 29 && year % 4 != 0))) return std::nullopt;
  char text[40];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d", day, month, year);
  return std::string(text);
}

std::string OlcIgcFileName(core::GpsTime firstPosition, std::int32_t flightNumber, bool longName,
                           const OlcIgcOrigin& origin) {
  core::CalendarTime date;
  core::GpsTimeToCalendar(firstPosition, date);
  // The origin's own values are used only for the IGC buffer; otherwise the fixed ones stand in.
  // The short name carries no manufacturer.
  const std::string_view manufacturer = origin.fromIgcBuffer ? std::string_view(origin.manufacturer) : "XLV";
  const std::string_view serial = origin.fromIgcBuffer ? std::string_view(origin.frSerial) : "000";
  // The IGC files' own names, without their extension.
  std::string name = longName ? formats::igc::LongIgcFileName(date, manufacturer, serial, flightNumber)
                              : formats::igc::ShortIgcFileName(date, serial, flightNumber);
  // Cuts the dot and the three letters of the extension, so both naming functions must return a
  // name ending in them.
  name.resize(name.size() - 4);
  return name;
}

std::string BuildOlcFormText(const OlcPilot& pilot, std::string_view igcFileName,
                             std::span<const core::TrackPoint> positions, const std::array<std::int32_t, 5>& claim,
                             int programVersion) {
  // The entries of claim are not checked here: each must be a valid index into positions. Entry 0
  // is the start and entry 4 the finish.
  const auto at = [&](int k) -> const core::TrackPoint& { return positions[static_cast<std::size_t>(claim[static_cast<std::size_t>(k)])]; };
  std::string text = "OLCvnolc=" + OlcPercentEncode(pilot.firstName);
  text += "&na=" + OlcPercentEncode(pilot.lastName);
  text += "&geb=" + OlcPercentEncode(pilot.birthDate);
  text += "&gty=" + OlcPercentEncode(pilot.gliderType);
  text += "&sta=" + OlcPercentEncode(pilot.startPlace);
  // Without a region code the whole field is left out, whereas an empty call sign is still sent as
  // an empty "gid".
  if (!pilot.regionCode.empty()) text += "&region=" + OlcPercentEncode(pilot.regionCode);
  text += "&gid=" + OlcPercentEncode(pilot.callSign);
  text += "&klasse=" + std::to_string(pilot.classNumber);
  text += "&igcfn=" + OlcPercentEncode(igcFileName);
  text += "&flugzeug=1";
  // Days counted from 1601-01-01.
  text += "&ft=" + std::to_string(at(0).time / 86400u + 142078u);
  // The colons are encoded too, so 10:05:00 is sent as "10%3A05%3A00".
  text += "&s0=" + OlcPercentEncode(TimeOfDay(at(0).time, 0));
  for (int k = 0; k < 5; ++k) text += PositionField(k, at(k));
  // A finish after midnight reads as the hours of the next day.
  const bool nextDay = SecondsOfDay(at(4).time) <= SecondsOfDay(at(0).time);
  text += "&s4=" + OlcPercentEncode(TimeOfDay(at(4).time, nextDay ? 24 : 0));
  char software[40];
  // Version 305 splits into 3 and 05 and gives "Logvane305".
  std::snprintf(software, sizeof software, "&software=Logvane%d%02d", programVersion / 100, programVersion % 100);
  text += software;
  return text;
}

}  // namespace logvane::analysis
