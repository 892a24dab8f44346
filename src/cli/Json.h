#pragma once
// One flat JSON object, built key by key. Numbers are written in the
// shortest form that reads back to the same double (full precision);
// a value that is not finite becomes null.

#include <string>
#include <string_view>
#include <vector>

namespace logvane::cli {

class JsonObject {
 public:
  void add(std::string_view key, double value);
  void add(std::string_view key, std::string_view value);
  void addNull(std::string_view key);
  // A value that is JSON text already (an object or an array).
  void addRaw(std::string_view key, std::string_view json);
  std::string text() const { return body_ + "}"; }

 private:
  void addKey(std::string_view key);
  std::string body_ = "{";
};

// A JSON array of values that are JSON text already.
std::string JsonArray(const std::vector<std::string>& items);

// The text as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);

// The shortest decimal text that reads back as value; "null" when not finite.
std::string JsonNumber(double value);

}  // namespace logvane::cli
