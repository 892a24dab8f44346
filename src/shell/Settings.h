#pragma once
// The program's settings: a table of 44 named values (texts and 32-bit
// numbers) with their room and defaults, loaded once when the main window
// is first created and written back once at the end of an interactive run.
// Only values that differ from what was loaded are written; a batch run
// never saves. The store is the settings file of platform/SettingsFile.h:
// `Name=value` lines, numbers in decimal; lines that are not rows of the
// table are kept as they are.
//
// Rows of the store outside the table (for instance the key material of
// the IGC security record and the KML signature) are read with
// `storedValue`; their values are never shown or logged by this class.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Ui.h"

namespace logvane::shell {

enum class SettingType { Text, Number };

// The rows, in table order.
enum class SettingId : int {
  PilotListName,
  PilotListDir,
  GoogleDir,
  CompDir,
  OziDir,
  TrackLogDir,
  WaypointDir,
  CtrDir,
  TraceDir,
  Baudrate,
  PortName,
  Port,
  LogFilter,
  LogExportExt,
  LogImportExt,
  WptExportExt,
  WptImportExt,
  CompTime,
  CompWptNNN,
  CompMode,
  CompSpecial,
  TrackGapTime,
  AddIgcToCompOut,
  LoopFlightGap,
  IgcDir,
  IgcPilotName,
  IgcFlightNo,
  IgcContestId,
  IgcGliderType,
  IgcGliderId,
  IgcSite,
  IgcClass,
  IgcSaveMask,
  IgcAddEnl,
  OlcDir,
  OlcFirstName,
  OlcLastName,
  OlcBirthDate,
  OlcGliderClass,
  OlcGliderType,
  OlcCallSign,
  OlcStartPlace,
  OlcRegion,
  OlcLongFileName,
};

inline constexpr std::size_t kSettingCount = 44;

inline constexpr std::string_view kSettingsCaption = "Settings";

struct SettingRow {
  std::string_view name;
  SettingType type;
  std::size_t size;  // room of a text, terminator included; 4 for numbers
  std::string_view defaultText;  // unused when homeFolder is set
  std::uint32_t defaultNumber;
  bool homeFolder;  // the default is the user's home directory
};

const std::array<SettingRow, kSettingCount>& SettingRows();
const SettingRow& RowOf(SettingId id);
// Case-insensitive, as names of the store are.
std::optional<SettingId> FindSetting(std::string_view name);
// The default text of a row (the home directory for the folder rows).
std::string DefaultText(const SettingRow& row);

// Where the store is: the user's file and the machine-wide copies read on
// first use. Default: the XDG locations of platform/SettingsFile.h.
struct SettingsLocation {
  std::string userFile;
  std::vector<std::string> machineFiles;
  static SettingsLocation Standard();
};

class Settings {
 public:
  // Every row holds its default, in the current value and the loaded copy.
  Settings();

  // Reads the store once. A user file that does not exist yet makes this a
  // first run: the values come from the first machine-wide copy that can be
  // read, else the defaults, and the whole table is written at save time.
  // A user file that cannot be read is reported ("Registry access error"
  // with the system's reason); the run goes on with the defaults and
  // nothing is written at the end. A value that is missing or malformed
  // keeps the default; a text longer than its row's room keeps it too, and
  // is reported by name (caption "Settings"): it is never cut.
  void load(ui::MessageBoxes& ui, const SettingsLocation& location = SettingsLocation::Standard());

  // Writes the values that differ from the loaded copies (every value on a
  // first run) into the user's file, replacing it atomically; rows and
  // lines written by someone else meanwhile are kept. Nothing happens when
  // nothing changed, when the store could not be read, or before load.
  // Failures are not reported. Returns 0, or the errno of a failed write.
  int save();

  std::string& text(SettingId id);
  const std::string& text(SettingId id) const;
  std::uint32_t& number(SettingId id);
  std::uint32_t number(SettingId id) const;

  // Flips a 0/1 number row and returns its new value.
  std::uint32_t toggle(SettingId id);

  // A value of the store outside the table, as read at load.
  std::optional<std::string> storedValue(std::string_view name) const;

  bool isOpen() const { return open_; }
  bool isFirstRun() const { return created_; }
  const std::string& userFile() const { return userFile_; }

 private:
  struct Value {
    std::string text;
    std::uint32_t number = 0;
    friend bool operator==(const Value&, const Value&) = default;
  };

  // Takes the rows of a file's text; gives the names of the text rows
  // whose values were longer than their room (those keep the default).
  std::vector<std::string_view> fillFrom(std::string_view fileText);
  // fillFrom, and one message per refused row.
  void fillFromFile(ui::MessageBoxes& ui, const std::string& path, std::string_view fileText);
  std::string formatRow(std::size_t row) const;

  std::array<Value, kSettingCount> current_;
  std::array<Value, kSettingCount> loaded_;
  std::vector<std::string> otherLines_;  // lines of the file read at load that are no rows
  std::string userFile_;
  bool open_ = false;
  bool created_ = false;
};

}  // namespace logvane::shell
