#pragma once
// The command-line grammar: /KEY=value tokens that fill a BatchJob, checked
// against the job table. Every message goes to the MessageBoxes seam with
// the caption "Parsing command line" and the stop icon.
//
// The parser does no work of other subsystems itself: reading a pilot list
// (COMP_FS), switching the competition mode on (COMP_LOG), the IGC/DAT to
// KML conversions and the notification socket are reached through the
// ParseSeams the caller supplies.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cmdline/BatchJob.h"
#include "core/GpsTime.h"
#include "ui/Ui.h"

namespace logvane::cmdline {

inline constexpr std::string_view kParseCaption = "Parsing command line";

struct ParseSeams {
  // COMP_FS: reads the competition pilot list from that file; 0 when a new
  // list is in place, -1 after its own message. Not supplied: the value is
  // refused with "Pilot lists are not yet supported".
  std::function<int(const std::string& path)> readPilotList;
  // Whether a competition pilot list is present when the job is checked.
  // Not supplied: present when readPilotList succeeded on this line.
  std::function<bool()> pilotListPresent;
  // COMP_LOG with a pilot list present: switches the competition mode on,
  // with the short window title when shortTitle is set. Not supplied:
  // nothing happens.
  std::function<void(bool shortTitle)> switchOnCompetitionMode;
  // IGC2KML and DAT2KML: read the job's file path and write the KML track
  // file beside it (the reader or writer reports its own failures; the
  // result is not looked at, the parse ends the program either way). Not
  // supplied: "IGC to KML conversion is not yet supported" or "DAT to KML
  // conversion is not yet supported".
  std::function<int(const BatchJob& job)> convertIgcToKml;
  std::function<int(const BatchJob& job)> convertDatToKml;
  // Whether a path names an existing file (not a folder): a line that is
  // one absolute path and no keyword opens that file. Not supplied: such a
  // line is read as keywords.
  std::function<bool(const std::string& path)> existingFile;
  // NOTIFY: the socket path a name resolves to, and whether a listener
  // accepts a connection there. Not supplied: the name itself, and no
  // listener.
  std::function<std::string(const std::string& name)> resolveNotifyPath;
  std::function<bool(const std::string& path)> notifyListenerExists;
};

// Exit codes of a line that ends the program in the parse.
inline constexpr int kExitDone = 0;  // a conversion done
inline constexpr int kExitJobFailed = 1;  // work of the parse failed (a file, a conversion)
inline constexpr int kExitLineError = 2;  // the line breaks the grammar or the job table

struct ParseResult {
  // 0: go on (with the job, or as an interactive program without one);
  // -1: end the program at once with exitCode. The message has been shown.
  int status = 0;
  int exitCode = kExitDone;
  std::unique_ptr<BatchJob> job;  // null without a job, and always on -1
  // The SENDLOG interval in seconds when the line gave one; the shell keeps
  // it as a program-wide setting, not in the job.
  std::optional<std::uint32_t> sendLogInterval;
};

// Parses the command-line text (without the program name).
ParseResult ParseCommandLine(std::string_view text, ui::MessageBoxes& ui,
                             const ParseSeams& seams = {});

// Whether the line asks for a hidden window (a /WIN=0 token, the last WIN
// counting), read without running any option: the parse's own messages then
// go where a hidden run's go.
bool AsksForHiddenWindow(std::string_view text);

// The command-line text made of the arguments after the program name:
// joined with one blank; an argument that holds a blank and no double quote
// is quoted, after its first "=" when it starts with "/" and holds a "=",
// whole otherwise. Positions in "Error at position %d" count in this text.
std::string JoinArguments(std::span<const std::string> arguments);

// --- The pieces of the parse, for the tests and for whoever needs one. ---

inline constexpr int kTokenError = -1;
inline constexpr int kTokenConsumed = 0;
inline constexpr int kTokenComplete = 1;

// Feeds one character (the terminating NUL included) to the tokenizer.
int TokenizerStep(BatchJob& job, char c);

// What the option handler needs besides the job.
struct OptionContext {
  ui::MessageBoxes& ui;
  const ParseSeams& seams;
  std::optional<std::uint32_t> sendLogInterval;
  bool pilotListRead = false;  // a COMP_FS read succeeded
  bool workFailed = false;  // the option failed at its work, not at the line
};

// Applies the complete token in the job's key and value text; 0, or -1
// after its own message (or after the pilot list reader's message).
int HandleOption(BatchJob& job, OptionContext& context);

// The message of the job check, or nothing when the job may run.
std::optional<std::string_view> CheckJob(const BatchJob& job);

// Number readers: blanks, digits, blanks (the signed one takes one "+" or
// "-" after the leading blanks, blanks may follow it); empty gives 0; any
// other character, or a value above 2147483647, gives -1.
int ReadUnsignedValue(std::string_view text, std::int32_t& value);
int ReadSignedValue(std::string_view text, std::int32_t& value);

// FILTER: exactly 14 digits YYYYMMDDhhmmss (UTC); the day is not checked
// against the month. 0 and the time, or -1.
int ReadFilterTime(std::string_view text, core::GpsTime& time);

}  // namespace logvane::cmdline
