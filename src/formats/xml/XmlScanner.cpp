/*
 * Cuts XML text into tags and converts the strings found in them to names, numbers, times and
 * Latin-1 text. ScanXmlTag is called again and again with the same cursor and writes zero bytes
 * into the buffer, so the names, attributes and texts it gives are pointers into that buffer and
 * live as long as it does. The attribute getters share one search, which expects a string already
 * put through NormalizeXmlText. Failures come back as codes or kBadXmlDateTime, without a message.
 */
#include "formats/xml/XmlScanner.h"

#include <charconv>
#include <cstring>

namespace logvane::formats::xml {

namespace {

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Finds the value of name in a normalised attribute string: the pointer
// just behind its opening quote and the quote character, or null. Tokens
// are compared from their start; a token's quoted value is passed over
// whole, so that a name standing inside another attribute's value is not
// taken for an attribute.
const char* FindAttrValue(const char* attributes, const char* name, char& quote) {
  if (attributes == nullptr || name == nullptr) return nullptr;
  const std::size_t nameLength = std::strlen(name);
  const char* p = attributes;
  for (;;) {
    while (*p == ' ') ++p;
    if (*p == '\0') return nullptr;
    // The "=" must follow directly, so that "lat" does not match "latitude". Blanks around the "="
    // would also prevent a match.
    if (std::strncmp(p, name, nameLength) == 0 && p[nameLength] == '=') {
      const char* value = p + nameLength + 1;
      if (*value != '"' && *value != '\'') return nullptr;
      quote = *value;
      return value + 1;
    }
    // Over this token, its quoted value included.
    while (*p != '\0' && *p != ' ') {
      // Jumps behind the closing quote, as a value may contain blanks and text that looks like
      // another attribute.
      if (*p == '=' && (p[1] == '"' || p[1] == '\'')) {
        const char q = p[1];
        const char* close = std::strchr(p + 2, q);
        if (close == nullptr) return nullptr;
        p = close + 1;
      } else {
        ++p;
      }
    }
  }
}

// Reads an unsigned decimal field of at least one digit; false when none
// or more digits than any calendar field has.
bool ReadField(const char*& p, std::int64_t& value) {
  if (!IsDigit(*p)) return false;
  value = 0;
  int digits = 0;
  while (IsDigit(*p)) {
    // The limit keeps value small enough for the later arithmetic, however long the row of digits
    // is.
    if (++digits > 6) return false;
    value = value * 10 + (*p - '0');
    ++p;
  }
  return true;
}

bool ReadTwoDigits(const char*& p, std::int64_t& value) {
  // The second character is read only when the first is a digit, so the check never goes past the
  // terminating zero.
  if (!IsDigit(p[0]) || !IsDigit(p[1])) return false;
  value = (p[0] - '0') * 10 + (p[1] - '0');
  p += 2;
  return true;
}

}  // namespace

int ScanXmlTag(char*& cursor, XmlTag& tag) {
  tag = XmlTag{};
  char* p = cursor;
  while (*p != '\0' && *p != '<') {
    // Points at the first character that is not blank; blanks alone leave it null. The zero
    // written over the "<" ends this text.
    if (tag.textBefore == nullptr && !IsXmlBlank(*p)) tag.textBefore = p;
    ++p;
  }
  if (*p == '\0') {
    // The cursor stays on the final zero, so another call gives kXmlEnd again.
    cursor = p;
    return kXmlEnd;
  }
  *p = '\0';
  char* name = p + 1;
  tag.name = name;

  // Comments and CDATA sections may contain ">", so they run to their own terminator instead of
  // the next ">".
  const char* terminator = nullptr;
  if (StartsWith(name, "!--")) {
    terminator = "-->";
  } else if (StartsWith(name, "![CDATA[")) {
    terminator = "]]>";
  }
  if (terminator != nullptr) {
    char* end = std::strstr(name + 3, terminator);
    if (end == nullptr) {
      cursor = name + std::strlen(name);
      return kXmlInsideTag;
    }
    // The two characters before the ">" stay in the name: a comment ends in "--", a CDATA section
    // in "]]".
    end += 2;  // the ">"
    *end = '\0';
    cursor = end + 1;
    return kXmlTag;
  }

  char* q = name;
  while (*q != '\0' && *q != '>' && !IsXmlBlank(*q)) ++q;
  if (*q == '\0') {
    cursor = q;
    return kXmlInsideTag;
  }
  char* close = q;
  if (*q != '>') {
    *q = '\0';
    tag.attributes = q + 1;
    close = std::strchr(q + 1, '>');
    if (close == nullptr) {
      cursor = q + 1 + std::strlen(q + 1);
      return kXmlInsideTag;
    }
  }
  *close = '\0';
  cursor = close + 1;
  // The slash is cut off, so "<a/>" gives the name "a" and the slash does not end up in the
  // attributes. In "</>" the slash is the name itself and stays.
  if (close > name && close[-1] == '/' && (close - 1 != name)) {
    close[-1] = '\0';
    return kXmlEmptyTag;
  }
  return kXmlTag;
}

std::int32_t NormalizeXmlText(char* text) {
  if (text == nullptr) return 0;
  char* out = text;
  bool pendingBlank = false;
  for (const char* in = text; *in != '\0'; ++in) {
    if (IsXmlBlank(*in)) {
      // Blanks before the first character are dropped. A run inside is only noted here and written
      // as one space before the next character, so blanks at the end vanish: "  a \n b " becomes
      // "a b" with length 3.
      pendingBlank = out != text;
      continue;
    }
    if (pendingBlank) *out++ = ' ';
    pendingBlank = false;
    *out++ = *in;
  }
  *out = '\0';
  return static_cast<std::int32_t>(out - text);
}

int GetXmlAttrText(const char* attributes, const char* name, std::string& value,
                   std::size_t maxChars) {
  value.clear();
  char quote = 0;
  const char* p = FindAttrValue(attributes, name, quote);
  if (p == nullptr) return -1;
  const char* end = std::strchr(p, quote);
  // FindAttrValue checks only the opening quote, so a missing closing one shows up here.
  if (end == nullptr) return -1;
  const std::size_t length = static_cast<std::size_t>(end - p);
  // A longer value is cut to maxChars and still counts as a success.
  value.assign(p, length < maxChars ? length : maxChars);
  return 0;
}

int GetXmlAttrInt(const char* attributes, const char* name, std::int32_t& value) {
  char quote = 0;
  const char* p = FindAttrValue(attributes, name, quote);
  if (p == nullptr) return -1;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  // An empty value or a lone sign counts as no number, -1.
  if (*p == quote) return -1;
  std::int32_t magnitude = 0;
  for (; *p != quote; ++p) {
    // Gives -1 when the string ends before the closing quote and -2 for any other character that
    // is not a digit.
    if (!IsDigit(*p)) return -1 - (*p != '\0');
    // Tested before the multiplication, so it cannot overflow: 214748363 may still take a digit,
    // which makes 2147483639 the largest result.
    if (magnitude >= 214748364) return -2;
    magnitude = magnitude * 10 + (*p - '0');
  }
  value = negative ? -magnitude : magnitude;
  return 0;
}

int GetXmlAttrFloat(const char* attributes, const char* name, double& value) {
  char quote = 0;
  const char* p = FindAttrValue(attributes, name, quote);
  if (p == nullptr) return -1;
  std::string number;
  if (*p == '-' || *p == '+') {
    // Only the minus is copied, because std::from_chars does not accept a leading plus.
    if (*p == '-') number.push_back('-');
    ++p;
  }
  if (!IsDigit(*p)) return *p == quote || *p == '.' || *p == ',' || *p == '\0' ? -1 : -2;
  while (IsDigit(*p)) number.push_back(*p++);
  if (*p == '.' || *p == ',') {
    // A comma is taken as the decimal sign too and stored as a point, the only one std::from_chars
    // knows: "12,5" gives 12.5.
    number.push_back('.');
    ++p;
    while (IsDigit(*p)) number.push_back(*p++);
  }
  if (*p == '\0') return -1;
  if (*p != quote) return -2;
  double parsed = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (result.ec != std::errc()) return -2;
  value = parsed;
  return 0;
}

core::GpsTime ParseXmlDateTime(const char* text, bool& hasZone) {
  hasZone = false;
  if (text == nullptr) return kBadXmlDateTime;
  const char* p = text;
  std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The chain stops at the first mismatch, so p does not run on behind the end of a short text.
  // Fields need no leading zeros: "2024-1-5T7:3:9" is accepted.
  if (!ReadField(p, year) || *p++ != '-' || !ReadField(p, month) || *p++ != '-' ||
      !ReadField(p, day) || *p++ != 'T' || !ReadField(p, hour) || *p++ != ':' ||
      !ReadField(p, minute) || *p++ != ':' || !ReadField(p, second)) {
    return kBadXmlDateTime;
  }
  std::int64_t offset = 0;
  bool zone = false;
  if (*p == 'Z') {
    zone = true;
    ++p;
  } else if (*p == '+' || *p == '-') {
    // The offset is how far local time is ahead of UTC and is subtracted below: 12:00:00+02:00 is
    // 10:00:00 UTC.
    const std::int64_t sign = *p++ == '+' ? 1 : -1;
    std::int64_t h = 0, m = 0, s = 0;
    if (!ReadTwoDigits(p, h)) return kBadXmlDateTime;
    if (*p == ':') {
      ++p;
      if (!ReadTwoDigits(p, m)) return kBadXmlDateTime;
      if (*p == ':') {
        ++p;
        if (!ReadTwoDigits(p, s)) return kBadXmlDateTime;
      }
    }
    zone = true;
    offset = sign * (h * 3600 + m * 60 + s);
  }
  if (*p != '\0') return kBadXmlDateTime;
  // The calendar conversion holds for 1989-12-31 to 2099-12-31 only.
  if (year < 1989 || year > 2099 || month < 1 || month > 12 || day < 1 ||
      day > static_cast<std::int64_t>(core::DaysInMonth(static_cast<std::uint32_t>(year),
                                                        static_cast<std::uint32_t>(month))) ||
      hour > 23 || minute > 59 || second > 60 || (year == 1989 && (month != 12 || day != 31))) {
    return kBadXmlDateTime;
  }
  core::CalendarTime calendar;
  calendar.year = static_cast<std::uint16_t>(year);
  calendar.month = static_cast<std::uint16_t>(month);
  calendar.day = static_cast<std::uint16_t>(day);
  calendar.hour = static_cast<std::uint16_t>(hour);
  calendar.minute = static_cast<std::uint16_t>(minute);
  calendar.second = static_cast<std::uint16_t>(second);
  // Signed 64-bit arithmetic, since the offset can push a time on the first day below 0:
  // 1989-12-31T00:30:00+01:00 gives -1800 and is refused.
  const std::int64_t utc = static_cast<std::int64_t>(core::CalendarToGpsTime(calendar)) - offset;
  if (utc < 0 || utc >= static_cast<std::int64_t>(kBadXmlDateTime)) return kBadXmlDateTime;
  // Set only on success. Without a zone the time is converted as it stands, and the caller has to
  // decide what it means.
  hasZone = zone;
  return static_cast<core::GpsTime>(utc);
}

void Utf8ToLatin1(const char* source, char* destination) {
  const auto* in = reinterpret_cast<const unsigned char*>(source);
  auto* out = reinterpret_cast<unsigned char*>(destination);
  // Example: 0xC3 0xA9 gives (0xC3 * 64 + 0x29) & 0xFF = 0xE9; the mask removes the marker bits of
  // the first byte. A high byte that ends the text is copied as it is, so the zero behind it is
  // not skipped.
  while (*in != 0) {
    if (*in < 0x80) {
      *out++ = *in++;
    } else if (in[1] == 0) {
      *out++ = *in++;
    } else {
      *out++ = static_cast<unsigned char>((in[0] * 64 + (in[1] & 0x3F)) & 0xFF);
      in += 2;
    }
  }
  *out = 0;
}

std::string XmlNameForMessage(const char* name) {
  // Null is shown as an empty name, since a std::string must not be built from a null pointer.
  std::string shown = name != nullptr ? name : "";
  if (shown.size() > 20) shown = shown.substr(0, 20) + "...";
  return shown;
}

}  // namespace logvane::formats::xml
