#include "formats/xml/XmlText.h"

#include <cstring>

#include "formats/xml/XmlScanner.h"

namespace logvane::formats::xml {

namespace {

struct Entity {
  const char* name;  // without "&" and ";"
  char value;
};
constexpr Entity kEntities[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};

// The value of the numeric reference at p ("#233;" or "#xE9;"), its length
// through the ";", or 0 when it is none.
std::size_t NumericReference(const char* p, unsigned& code) {
  std::size_t i = 1;
  const bool hex = p[i] == 'x' || p[i] == 'X';
  if (hex) ++i;
  code = 0;
  std::size_t digits = 0;
  for (;; ++i) {
    const char c = p[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    if (++digits > 8) return 0;
    code = code * (hex ? 16u : 10u) + digit;
  }
  if (digits == 0 || p[i] != ';') return 0;
  return i + 1;
}

}  // namespace

void AppendXmlEscaped(std::string& out, std::string_view latin1) {
  for (const char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (c < 0x80) {
          // Control characters other than TAB, CR and LF are not allowed in XML.
          out += c < 0x20 && c != '\t' && c != '\r' && c != '\n' ? ' ' : ch;
        } else {
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
  }
}

std::string XmlEscaped(std::string_view latin1) {
  std::string out;
  AppendXmlEscaped(out, latin1);
  return out;
}

void XmlTextToLatin1(char* text) {
  if (text == nullptr) return;
  Utf8ToLatin1(text, text);
  char* out = text;
  for (const char* in = text; *in != '\0';) {
    if (*in != '&') {
      *out++ = *in++;
      continue;
    }
    std::size_t used = 0;
    char value = 0;
    if (in[1] == '#') {
      unsigned code = 0;
      used = NumericReference(in + 1, code);
      if (used != 0) {
        ++used;
        value = code <= 0xFF ? static_cast<char>(code) : '?';
      }
    } else {
      for (const Entity& entity : kEntities) {
        const std::size_t length = std::strlen(entity.name);
        if (std::strncmp(in + 1, entity.name, length) == 0 && in[1 + length] == ';') {
          used = length + 2;
          value = entity.value;
          break;
        }
      }
    }
    if (used == 0 || value == '\0') {
      *out++ = *in++;
    } else {
      *out++ = value;
      in += used;
    }
  }
  *out = '\0';
}

}  // namespace logvane::formats::xml
