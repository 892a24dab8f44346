#include "cli/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace logvane::cli {

std::string JsonString(std::string_view text) {
  std::string result = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        result += "\\\"";
        break;
      case '\\':
        result += "\\\\";
        break;
      case '\n':
        result += "\\n";
        break;
      case '\r':
        result += "\\r";
        break;
      case '\t':
        result += "\\t";
        break;
      default:
        if (byte < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          result += escape;
        } else if (byte >= 0x80) {
          // Texts are Latin-1 bytes; JSON wants UTF-8.
          result += static_cast<char>(0xC0 | (byte >> 6));
          result += static_cast<char>(0x80 | (byte & 0x3F));
        } else {
          result += c;
        }
    }
  }
  result += '"';
  return result;
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) {
    return "null";
  }
  // Plain decimals for the ordinary magnitudes of metres and degrees,
  // exponent form for the rest; both the shortest that reads back exactly.
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
  char buffer[128];
  const auto [end, error] =
      plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
            : std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) {
    return "null";
  }
  return std::string(buffer, end);
}

void JsonObject::addKey(std::string_view key) {
  if (body_.size() > 1) {
    body_ += ',';
  }
  body_ += JsonString(key);
  body_ += ':';
}

void JsonObject::add(std::string_view key, double value) {
  addKey(key);
  body_ += JsonNumber(value);
}

void JsonObject::add(std::string_view key, std::string_view value) {
  addKey(key);
  body_ += JsonString(value);
}

void JsonObject::addRaw(std::string_view key, std::string_view json) {
  addKey(key);
  body_ += json;
}

void JsonObject::addNull(std::string_view key) {
  addKey(key);
  body_ += "null";
}

std::string JsonArray(const std::vector<std::string>& items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    text += items[i];
  }
  return text + "]";
}

}  // namespace logvane::cli
