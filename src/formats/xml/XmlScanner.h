#pragma once
// The XML element scanner every XML reader of the program shares. It works
// in place on a writable text that ends in a zero byte: it writes
// terminators into the text and hands out pointers into it, which stay
// valid as long as the text does. It builds no tree, expands no entities
// and keeps no state; a reader walks the tags one by one (see XmlWalker.h
// for the walk with its structural checks).

#include <cstdint>
#include <string>

#include "core/GpsTime.h"

namespace logvane::formats::xml {

// The results of ScanXmlTag.
inline constexpr int kXmlTag = 0;  // a tag
inline constexpr int kXmlEmptyTag = 1;  // a tag that ends with "/>"
inline constexpr int kXmlEnd = -1;  // the text ends without a further tag
inline constexpr int kXmlInsideTag = -2;  // the text ends inside a tag, comment or CDATA

struct XmlTag {
  char* name = nullptr;  // closing tags begin with "/", comments "!--", CDATA "![CDATA["
  char* attributes = nullptr;  // the attribute string, or null
  char* textBefore = nullptr;  // from the first non-blank character before the tag, or null
};

// Scans the next tag from cursor, which moves behind it. Returns kXmlTag,
// kXmlEmptyTag, kXmlEnd (tag.textBefore then points at any non-blank text
// after the last tag) or kXmlInsideTag.
int ScanXmlTag(char*& cursor, XmlTag& tag);

// Blank characters of the scanner: blank, CR, LF and TAB.
inline bool IsXmlBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// CR, LF and TAB become blanks, leading blanks go, runs of blanks become
// one and one trailing blank goes; rewritten in place. Returns the new
// length (0 for null).
std::int32_t NormalizeXmlText(char* text);

// The value of the attribute name in a normalised attribute string, at
// most maxChars characters. 0, or -1 when it is missing or unterminated.
int GetXmlAttrText(const char* attributes, const char* name, std::string& value,
                   std::size_t maxChars);

// 0 with the value; -1 when the attribute is missing, empty or malformed
// around the value; -2 when the value is not a number.
int GetXmlAttrInt(const char* attributes, const char* name, std::int32_t& value);
int GetXmlAttrFloat(const char* attributes, const char* name, double& value);

// The error value of ParseXmlDateTime.
inline constexpr core::GpsTime kBadXmlDateTime = 0xFFFFFFFFu;

// Parses year-month-dayThour:minute:second with an optional "Z" or
// numeric zone, giving UTC when a zone is present. Returns the time, or
// kBadXmlDateTime (fractional seconds, any other form, and months or days
// outside the calendar are refused).
core::GpsTime ParseXmlDateTime(const char* text, bool& hasZone);

// Decodes two-byte UTF-8 sequences into single bytes (U+0080..U+00FF give
// their Latin-1 byte); source and destination may be the same buffer.
void Utf8ToLatin1(const char* source, char* destination);

// The name as messages show it: longer than 20 characters, its first 20
// followed by "...".
std::string XmlNameForMessage(const char* name);

}  // namespace logvane::formats::xml
