/*
 * Turns the free text of waypoint files into the restricted fields of a waypoint and cuts such
 * text into lines, fields and tokens. A reader makes one WaypointRead per file, takes lines from
 * TextLines, splits them and passes each ID to takeId, which asks the user when the ID does not
 * fit. The pieces are views into the caller's text, which must outlive them. The "Yes to &All"
 * choice and the start time live in the WaypointRead, so all waypoints of a file share them.
 */
#include "formats/waypoints/WaypointFields.h"

#include <cmath>
#include <limits>

#include "core/Geodesy.h"

namespace logvane::formats::waypoints {

namespace {

// Only the space counts as blank; a tab is an ordinary character and ends up as "-" in a cleaned
// text.
constexpr char kBlank = ' ';

bool IsIdCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && text.front() == kBlank) text.remove_prefix(1);
  return text;
}

}  // namespace

int CleanWaypointId(std::string_view text, std::string& id, bool force) {
  id.clear();
  text = SkipBlanks(text);
  if (text.empty()) return -1;
  std::size_t i = 0;
  // With force "ab_12345" gives "AB-123"; without it the first "a" already ends in -2.
  for (; i < text.size() && id.size() < core::kWaypointIdMax; ++i) {
    const char c = text[i];
    if (c == kBlank) break;
    if (IsIdCharacter(c)) {
      id.push_back(c);
    } else if (!force) {
      id.clear();
      return -2;
    } else {
      id.push_back(IsLower(c) ? static_cast<char>(c - 'a' + 'A') : '-');
    }
  }
  // Looks at what the loop left over: "ABC  " passes, while "ABC 1" and "ABCDEFG" need force. A
  // failure leaves id empty, never half filled.
  if (!SkipBlanks(text.substr(i)).empty() && !force) {
    id.clear();
    return -2;
  }
  return 0;
}

void CleanWaypointComment(std::string_view text, std::string& comment) {
  comment.clear();
  text = SkipBlanks(text);
  for (std::size_t i = 0; i < text.size() && comment.size() < core::kWaypointCommentMax; ++i) {
    const char c = text[i];
    if (IsLower(c)) {
      comment.push_back(static_cast<char>(c - 'a' + 'A'));
    } else if (IsIdCharacter(c) || c == kBlank) {
      comment.push_back(c);
    } else {
      comment.push_back('-');
    }
  }
  while (!comment.empty() && comment.back() == kBlank) comment.pop_back();
}

WaypointRead::WaypointRead(ui::MessageBoxes& ui, IdQuestion question)
    : ui_(ui), question_(std::move(question)), now_(core::CalendarToGpsTime(core::CurrentUtcCalendar())) {}

WaypointRead::IdOutcome WaypointRead::takeId(std::string_view text, std::string& id) {
  // After "Yes to &All" force is on from the start, so the question is not asked again.
  const int cleaned = CleanWaypointId(text, id, forceAll_);
  if (cleaned == 0) return IdOutcome::Taken;
  // An empty text has nothing that could be modified, so it is bad without a question.
  if (cleaned == -1 || !question_) return IdOutcome::Bad;
  switch (question_(std::string(text))) {
    case IdAnswer::YesToAll:
      forceAll_ = true;
      [[fallthrough]];
    case IdAnswer::Yes:
      // Cannot fail: the text is not blank, and force accepts every other one.
      CleanWaypointId(text, id, true);
      return IdOutcome::Taken;
    case IdAnswer::No:
      return IdOutcome::Skip;
    case IdAnswer::Cancel:
      break;
  }
  return IdOutcome::Cancel;
}

core::Waypoint WaypointRead::newWaypoint() const {
  core::Waypoint waypoint;
  waypoint.time = now_;
  waypoint.symbol = core::kNewWaypointSymbol;
  return waypoint;
}

int WaypointRead::badLine(std::int32_t line) {
  ui::ShowError(ui_, "Bad line " + std::to_string(line), kDecodingCaption);
  return -1;
}

TextLines::TextLines(std::string_view text) : rest_(text.substr(0, text.find('\0'))) {}

std::optional<std::string_view> TextLines::next() {
  while (!rest_.empty() && (rest_.front() == '\r' || rest_.front() == '\n')) rest_.remove_prefix(1);
  if (rest_.empty()) return std::nullopt;
  // The line end itself stays in rest_ for the next call to skip. CR LF thus counts as one end,
  // and "a", an empty line and "b" are numbered 1 and 2.
  const std::size_t end = rest_.find_first_of("\r\n");
  std::string_view line = rest_.substr(0, end);
  rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end);
  ++number_;
  return SkipBlanks(line);
}

std::vector<std::string_view> CommaFields(std::string_view line, bool quotes) {
  std::vector<std::string_view> fields;
  // Gives at least one field, even for an empty line, and a comma at the end adds an empty last
  // field: "a,,b," makes four.
  while (true) {
    line = SkipBlanks(line);
    std::size_t from = 0;
    if (quotes && !line.empty() && line.front() == '"') {
      const std::size_t close = line.find('"', 1);
      // An unclosed quote takes the rest of the line as one field. The quotes stay part of the
      // field.
      from = close == std::string_view::npos ? line.size() : close + 1;
    }
    const std::size_t comma = line.find(',', from);
    fields.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

std::optional<std::string_view> Tokens::next() {
  rest_ = SkipBlanks(rest_);
  if (rest_.empty()) return std::nullopt;
  const std::size_t end = rest_.find(kBlank);
  const std::string_view token = rest_.substr(0, end);
  // Removes just one blank behind the token, so further blanks remain visible in rest().
  rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
  return token;
}

core::Semicircle DegreesToSemicircle(double degrees) {
  return core::RadiansToSemicircle(degrees * core::kDegreesToRadians);
}

// 2^31 semicircles are 180 degrees, so 1073741824 gives 90. The factor 180.0 makes the product a
// double, which cannot overflow.
double SemicircleToDegrees(core::Semicircle value) { return value * 180.0 / 2147483648.0; }

std::optional<std::int32_t> RoundHalfAway(double value) {
  // 2.5 gives 3 and -2.5 gives -3. A NaN fails both range comparisons below and returns nothing.
  const double rounded = value >= 0 ? std::floor(value + 0.5) : -std::floor(-value + 0.5);
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace logvane::formats::waypoints
