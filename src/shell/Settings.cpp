#include "shell/Settings.h"

#include <charconv>

#include "core/PathLimit.h"
#include "formats/files/ReplacementFile.h"
#include "platform/SettingsFile.h"

namespace logvane::shell {

namespace {

constexpr SettingType T = SettingType::Text;
constexpr SettingType N = SettingType::Number;

// Paths and port names take up to the system's path limit, terminator included.
constexpr std::size_t kPathRoom = core::kPathMax + 1;

// Folder rows default to the home directory.
constexpr SettingRow Folder(std::string_view name) { return {name, T, kPathRoom, "", 0, true}; }
constexpr SettingRow Text(std::string_view name, std::size_t size, std::string_view value) {
  return {name, T, size, value, 0, false};
}
constexpr SettingRow Number(std::string_view name, std::uint32_t value) {
  return {name, N, 4, "", value, false};
}

constexpr std::array<SettingRow, kSettingCount> kRows = {{
    Folder("PilotListName"),
    Folder("PilotListDir"),
    Folder("GoogleDir"),
    Folder("CompDir"),
    Folder("OziDir"),
    Folder("TrackLogDir"),
    Folder("WaypointDir"),
    Folder("CtrDir"),
    Folder("TraceDir"),
    Text("Baudrate", 10, "9600"),
    Text("PortName", kPathRoom, "/dev/ttyUSB0"),
    Number("Port", 1),
    Number("LogFilter", 1),
    Number("LogExportExt", 1),
    Number("LogImportExt", 1),
    Number("WptExportExt", 1),
    Number("WptImportExt", 1),
    Number("CompTime", 555674400),  // 2007-08-10 10:00:00 UTC
    Number("CompWptNNN", 0),
    Number("CompMode", 0),
    Number("CompSpecial", 0),
    Number("TrackGapTime", 1200),
    Number("AddIgcToCompOut", 0),
    Number("LoopFlightGap", 800),
    Folder("IgcDir"),
    Text("IgcPilotName", 80, "None"),
    Text("IgcFlightNo", 80, "1"),
    // The FR serial number: three letters or digits, as the IGC dialog wants it.
    Text("IgcContestId", 80, "000"),
    Text("IgcGliderType", 80, "None"),
    Text("IgcGliderId", 80, "None"),
    Text("IgcSite", 80, "None"),
    Text("IgcClass", 80, "None"),
    Number("IgcSaveMask", 5),
    Number("IgcAddEnl", 0),
    Folder("OlcDir"),
    Text("OlcFirstName", 80, ""),
    Text("OlcLastName", 80, ""),
    Text("OlcBirthDate", 80, ""),
    Text("OlcGliderClass", 80, ""),
    Text("OlcGliderType", 80, ""),
    Text("OlcCallSign", 80, ""),
    Text("OlcStartPlace", 80, ""),
    Text("OlcRegion", 8, ""),
    Number("OlcLongFileName", 0),
}};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// One line of the file: "Name=value". Gives false for lines without "=".
struct Line {
  std::string_view name;
  std::string_view value;
};

bool SplitLine(std::string_view line, Line& out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  out.name = TrimBlanks(line.substr(0, equals));
  out.value = line.substr(equals + 1);
  return !out.name.empty();
}

// Splits a text into lines without their line feeds.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A 32-bit number in decimal: 0..4294967295, or a negative value down to
// -2147483648 taken modulo 2^32.
std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) {
    if (value > 2147483648u) return std::nullopt;
    return static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(value));
  }
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// A text can only be stored when it fits on one line.
bool Storable(const std::string& text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

const std::array<SettingRow, kSettingCount>& SettingRows() { return kRows; }

const SettingRow& RowOf(SettingId id) { return kRows[static_cast<std::size_t>(id)]; }

std::optional<SettingId> FindSetting(std::string_view name) {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (SameName(kRows[i].name, name)) return static_cast<SettingId>(i);
  }
  return std::nullopt;
}

std::string DefaultText(const SettingRow& row) {
  if (row.homeFolder) return platform::HomeDirectory();
  return std::string(row.defaultText);
}

SettingsLocation SettingsLocation::Standard() {
  return SettingsLocation{platform::UserSettingsPath(), platform::MachineSettingsPaths()};
}

Settings::Settings() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (kRows[i].type == SettingType::Text) {
      current_[i].text = DefaultText(kRows[i]);
    } else {
      current_[i].number = kRows[i].defaultNumber;
    }
  }
  loaded_ = current_;
}

std::vector<std::string_view> Settings::fillFrom(std::string_view fileText) {
  std::vector<std::string_view> tooLong;
  std::array<bool, kSettingCount> seen{};
  for (std::string_view line : Lines(fileText)) {
    Line parts;
    const std::optional<SettingId> id = SplitLine(line, parts) ? FindSetting(parts.name) : std::nullopt;
    const std::size_t row = id ? static_cast<std::size_t>(*id) : 0;
    if (!id || seen[row]) {
      // Not a row of the table (or a repeated one, of which the first
      // counts): kept as it is.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      otherLines_.emplace_back(line);
      continue;
    }
    seen[row] = true;
    if (kRows[row].type == SettingType::Text) {
      // The room holds the terminator; a longer value is refused whole.
      if (parts.value.size() + 1 <= kRows[row].size) {
        loaded_[row].text.assign(parts.value);
      } else {
        tooLong.push_back(kRows[row].name);
      }
    } else if (const std::optional<std::uint32_t> value = ParseNumber(parts.value)) {
      loaded_[row].number = *value;
    }
  }
  current_ = loaded_;
  return tooLong;
}

void Settings::fillFromFile(ui::MessageBoxes& ui, const std::string& path, std::string_view fileText) {
  for (const std::string_view name : fillFrom(fileText)) {
    const SettingRow& row = kRows[static_cast<std::size_t>(*FindSetting(name))];
    ui::ShowError(ui,
                  "Too long value of " + std::string(name) + " in " + path + " (at most " +
                      std::to_string(row.size - 1) + " characters): the default is used",
                  std::string(kSettingsCaption));
  }
}

void Settings::load(ui::MessageBoxes& ui, const SettingsLocation& location) {
  if (open_) return;
  userFile_ = location.userFile;
  otherLines_.clear();
  const platform::FileReadResult user = platform::ReadSettingsFile(userFile_);
  if (user.status == platform::FileReadStatus::Failed) {
    ui::ShowError(ui, userFile_ + ": " + ui::SystemErrorText(user.error),
                  "Registry access error");
    return;
  }
  open_ = true;
  if (user.status == platform::FileReadStatus::Ok) {
    fillFromFile(ui, userFile_, user.text);
    return;
  }
  created_ = true;
  for (const std::string& path : location.machineFiles) {
    const platform::FileReadResult machine = platform::ReadSettingsFile(path);
    if (machine.status == platform::FileReadStatus::Ok) {
      fillFromFile(ui, path, machine.text);
      return;
    }
  }
}

std::string Settings::formatRow(std::size_t row) const {
  std::string line(kRows[row].name);
  line += '=';
  if (kRows[row].type == SettingType::Text) {
    line += current_[row].text;
  } else {
    line += std::to_string(current_[row].number);
  }
  return line;
}

int Settings::save() {
  if (!open_) return 0;
  std::array<bool, kSettingCount> write{};
  bool any = false;
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    const bool storable = kRows[i].type == SettingType::Number || Storable(current_[i].text);
    write[i] = storable && (created_ || !(current_[i] == loaded_[i]));
    any = any || write[i];
  }
  if (!any) return 0;

  // Start from the file as it is now, so that what others wrote meanwhile
  // survives; on a first run from the lines the machine copy held.
  std::string base;
  if (created_) {
    for (const std::string& line : otherLines_) base += line + '\n';
  } else {
    const platform::FileReadResult now = platform::ReadSettingsFile(userFile_);
    if (now.status == platform::FileReadStatus::Failed) return now.error;
    base = now.text;
  }

  std::string out;
  std::array<bool, kSettingCount> done{};
  for (std::string_view line : Lines(base)) {
    Line parts;
    if (SplitLine(line, parts)) {
      if (const std::optional<SettingId> id = FindSetting(parts.name)) {
        const std::size_t row = static_cast<std::size_t>(*id);
        if (write[row] && !done[row]) {
          out += formatRow(row) + '\n';
          done[row] = true;
          continue;
        }
      }
    }
    out.append(line);
    out += '\n';
  }
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (write[i] && !done[i]) out += formatRow(i) + '\n';
  }

  // The settings are the user's own: a new file is readable by the user only.
  int error = platform::MakeParentFolders(userFile_);
  if (error == 0) error = formats::ReplaceFileContents(userFile_, out, 0600);
  if (error == 0) {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
      if (write[i]) loaded_[i] = current_[i];
    }
    created_ = false;
  }
  return error;
}

std::string& Settings::text(SettingId id) { return current_[static_cast<std::size_t>(id)].text; }

const std::string& Settings::text(SettingId id) const {
  return current_[static_cast<std::size_t>(id)].text;
}

std::uint32_t& Settings::number(SettingId id) {
  return current_[static_cast<std::size_t>(id)].number;
}

std::uint32_t Settings::number(SettingId id) const {
  return current_[static_cast<std::size_t>(id)].number;
}

std::uint32_t Settings::toggle(SettingId id) {
  std::uint32_t& value = number(id);
  value = value != 0 ? 0 : 1;
  return value;
}

std::optional<std::string> Settings::storedValue(std::string_view name) const {
  for (const std::string& line : otherLines_) {
    Line parts;
    if (SplitLine(line, parts) && SameName(parts.name, name)) return std::string(parts.value);
  }
  return std::nullopt;
}

}  // namespace logvane::shell
