#pragma once
// What every waypoint file reader shares: the fixed waypoint fields made
// from free text (CleanWaypointId, CleanWaypointComment), the question
// "Modify waypoint ID" with its "Yes to &All" for the rest of a file, the
// cutting of a file text into lines, comma-separated fields and
// blank-separated tokens, and the messages of a failed read.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GpsTime.h"
#include "core/Waypoint.h"
#include "ui/Form.h"
#include "ui/Ui.h"

namespace logvane::formats::waypoints {

inline constexpr char kDecodingCaption[] = "Decoding waypoint file";

// CleanWaypointId: up to 6 characters of A-Z, 0-9 and "-", ended by a
// blank; only blanks may follow. Returns 0 with the ID, -1 when the text
// is empty or blank, -2 when it does not fit without force. With force a
// lower-case letter becomes upper case, any other character "-", and what
// follows the sixth character or the first word is cut off.
int CleanWaypointId(std::string_view text, std::string& id, bool force);

// CleanWaypointComment: leading blanks skipped, up to 40 characters,
// lower case made upper case and every character but A-Z, 0-9, blank and
// "-" made "-", trailing blanks removed.
void CleanWaypointComment(std::string_view text, std::string& comment);

// The answers of "Modify waypoint ID".
enum class IdAnswer { Yes, YesToAll, No, Cancel };

// "Modify waypoint ID": the text of an ID that does not fit, "Modify (->
// uppercase or truncate) this ID ?" and four buttons. It opens on Cancel,
// so a dialog closed as it opens stops the read.
class ModifyWaypointIdForm final : public ui::Form {
 public:
  static constexpr char kTitle[] = "Modify waypoint ID";
  static constexpr char kQuestion[] = "Modify (-> uppercase or truncate) this ID ?";
  static constexpr char kYesText[] = "&Yes";
  static constexpr char kYesToAllText[] = "Yes to &All";
  static constexpr char kNoText[] = "&No (skip)";
  static constexpr char kCancelText[] = "&Cancel";

  explicit ModifyWaypointIdForm(std::string idText) : idText(std::move(idText)) {}
  std::string_view dialogTitle() const override { return kTitle; }
  // Any button ends the dialog; the answer is the button.
  std::optional<ui::Message> accept() override { return std::nullopt; }

  const std::string idText;
  IdAnswer answer = IdAnswer::Cancel;
};

// Asks the question for the text of an ID; nothing (a read without
// interaction) makes such an ID an error of its line.
using IdQuestion = std::function<IdAnswer(const std::string& idText)>;

// One read of a waypoint file: the messages, the question, the time the
// read started and the "Yes to &All" choice, which lasts for the file.
class WaypointRead {
 public:
  WaypointRead(ui::MessageBoxes& ui, IdQuestion question);

  ui::MessageBoxes& ui() { return ui_; }
  core::GpsTime now() const { return now_; }
  bool interactive() const { return static_cast<bool>(question_); }

  enum class IdOutcome { Taken, Skip, Cancel, Bad };
  // The ID of a waypoint through CleanWaypointId and the question: Taken
  // (id set), Skip (leave this waypoint out), Cancel (the user stopped the
  // read) or Bad (-1, or -2 without interaction).
  IdOutcome takeId(std::string_view text, std::string& id);

  // A new waypoint with the fields a text file does not give: the read's
  // time and symbol 18.
  core::Waypoint newWaypoint() const;

  // "Bad line %d" (caption "Decoding waypoint file"); returns -1.
  int badLine(std::int32_t line);

 private:
  ui::MessageBoxes& ui_;
  IdQuestion question_;
  core::GpsTime now_;
  bool forceAll_ = false;
};

// The lines of a text: a line ends at CR or LF and any run of CR and LF
// after it is skipped; blanks at the start of a line are skipped. A zero
// byte ends the text.
class TextLines {
 public:
  explicit TextLines(std::string_view text);
  // The next line, or nothing at the end of the text.
  std::optional<std::string_view> next();
  // The number of the line next() gave last, counting from 1.
  std::int32_t number() const { return number_; }

 private:
  std::string_view rest_;
  std::int32_t number_ = 0;
};

// The comma-separated fields of a line: blanks before a field are skipped,
// the field runs to the next ",", the last one to the end of the line.
// With quotes a field that starts with a double quote runs on to its
// closing quote before the next "," counts.
std::vector<std::string_view> CommaFields(std::string_view line, bool quotes = false);

// Blank-separated tokens read one after the other; rest() is what follows
// the last token taken (behind its separating blank).
class Tokens {
 public:
  explicit Tokens(std::string_view line) : rest_(line) {}
  // The next token (blanks before it skipped), or nothing when only blanks
  // are left.
  std::optional<std::string_view> next();
  std::string_view rest() const { return rest_; }
  void skip(std::size_t count) { rest_.remove_prefix(count < rest_.size() ? count : rest_.size()); }

 private:
  std::string_view rest_;
};

// Degrees from a waypoint file as a Semicircle.
core::Semicircle DegreesToSemicircle(double degrees);
double SemicircleToDegrees(core::Semicircle value);

// A value rounded half away from zero, as a whole number when it is one
// that fits in 32 bits.
std::optional<std::int32_t> RoundHalfAway(double value);

}  // namespace logvane::formats::waypoints
