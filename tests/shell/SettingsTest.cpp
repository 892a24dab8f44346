#include "shell/Settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "tests/support/TestFolder.h"
#include "formats/files/ReplacementFile.h"
#include "platform/SettingsFile.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using logvane::shell::SettingId;
using logvane::shell::Settings;
using logvane::shell::SettingsLocation;
using logvane::testing::InodeOf;
using logvane::testing::ReadAll;
using logvane::testing::TestFolder;
using logvane::testing::WriteAll;

namespace {

struct Fixture {
  TestFolder folder;
  std::ostringstream err;
  ui::headless::HeadlessUi ui{err};
  SettingsLocation location{folder.file("home/logvane/settings.ini"),
                            {folder.file("etc/logvane/settings.ini")}};
  const std::string& user() const { return location.userFile; }
  const std::string& machine() const { return location.machineFiles[0]; }
};

// The rows named in a file's text, in order.
std::vector<std::string> NamesIn(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) names.push_back(line.substr(0, line.find('=')));
  return names;
}

}  // namespace

TEST(SettingsTable, RowsNamesTypesSizesAndDefaults) {
  const auto& rows = shell::SettingRows();
  ASSERT_EQ(rows.size(), 44u);
  const std::vector<std::string> names = {
      "PilotListName", "PilotListDir",   "GoogleDir",      "CompDir",      "OziDir",
      "TrackLogDir",   "WaypointDir",    "CtrDir",         "TraceDir",     "Baudrate",
      "PortName",      "Port",           "LogFilter",      "LogExportExt", "LogImportExt",
      "WptExportExt",  "WptImportExt",   "CompTime",       "CompWptNNN",   "CompMode",
      "CompSpecial",   "TrackGapTime",   "AddIgcToCompOut", "LoopFlightGap", "IgcDir",
      "IgcPilotName",  "IgcFlightNo",    "IgcContestId",   "IgcGliderType", "IgcGliderId",
      "IgcSite",       "IgcClass",       "IgcSaveMask",    "IgcAddEnl",    "OlcDir",
      "OlcFirstName",  "OlcLastName",    "OlcBirthDate",   "OlcGliderClass", "OlcGliderType",
      "OlcCallSign",   "OlcStartPlace",  "OlcRegion",      "OlcLongFileName"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, names[i]);
    EXPECT_EQ(shell::FindSetting(names[i]), static_cast<SettingId>(i));
    if (rows[i].type == shell::SettingType::Number) {
      EXPECT_EQ(rows[i].size, 4u) << names[i];
    }
  }

  struct Expected {
    SettingId id;
    shell::SettingType type;
    std::size_t size;
    std::string text;
    std::uint32_t number;
  };
  const std::string home = platform::HomeDirectory();
  const shell::SettingType T = shell::SettingType::Text;
  const shell::SettingType N = shell::SettingType::Number;
  const Expected table[] = {
      {SettingId::PilotListName, T, 4096, home, 0}, {SettingId::TraceDir, T, 4096, home, 0},
      {SettingId::Baudrate, T, 10, "9600", 0},     {SettingId::PortName, T, 4096, "/dev/ttyUSB0", 0},
      {SettingId::Port, N, 4, "", 1},              {SettingId::LogFilter, N, 4, "", 1},
      {SettingId::WptImportExt, N, 4, "", 1},      {SettingId::CompTime, N, 4, "", 555674400},
      {SettingId::CompWptNNN, N, 4, "", 0},        {SettingId::CompMode, N, 4, "", 0},
      {SettingId::TrackGapTime, N, 4, "", 1200},   {SettingId::LoopFlightGap, N, 4, "", 800},
      {SettingId::IgcDir, T, 4096, home, 0},        {SettingId::IgcPilotName, T, 80, "None", 0},
      {SettingId::IgcFlightNo, T, 80, "1", 0},     {SettingId::IgcContestId, T, 80, "000", 0},
      {SettingId::IgcClass, T, 80, "None", 0},     {SettingId::IgcSaveMask, N, 4, "", 5},
      {SettingId::IgcAddEnl, N, 4, "", 0},         {SettingId::OlcDir, T, 4096, home, 0},
      {SettingId::OlcFirstName, T, 80, "", 0},     {SettingId::OlcRegion, T, 8, "", 0},
      {SettingId::OlcLongFileName, N, 4, "", 0},
  };
  Settings settings;
  for (const Expected& e : table) {
    const shell::SettingRow& row = shell::RowOf(e.id);
    EXPECT_EQ(row.type, e.type) << row.name;
    EXPECT_EQ(row.size, e.size) << row.name;
    if (e.type == T) {
      EXPECT_EQ(settings.text(e.id), e.text) << row.name;
    } else {
      EXPECT_EQ(settings.number(e.id), e.number) << row.name;
    }
  }
}

// Sets an environment variable for the length of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
  void set(const char* value) {
    if (value != nullptr) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Settings, LocationFollowsXdgVariables) {
  TestFolder folder;
  ScopedEnv home("HOME", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  ScopedEnv dirs("XDG_CONFIG_DIRS", nullptr);
  ::setenv("XDG_CONFIG_HOME", folder.file("config").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (folder.file("a") + ":relative:" + folder.file("b/")).c_str(), 1);
  const SettingsLocation location = SettingsLocation::Standard();
  EXPECT_EQ(location.userFile, folder.file("config") + "/logvane/settings.ini");
  EXPECT_EQ(location.machineFiles, (std::vector<std::string>{
                                       folder.file("a") + "/logvane/settings.ini",
                                       folder.file("b") + "/logvane/settings.ini"}));
  // A relative XDG_CONFIG_HOME is ignored; without XDG_CONFIG_DIRS, /etc/xdg.
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", folder.file("home").c_str(), 1);
  ::unsetenv("XDG_CONFIG_DIRS");
  EXPECT_EQ(SettingsLocation::Standard().userFile,
            folder.file("home") + "/.config/logvane/settings.ini");
  EXPECT_EQ(SettingsLocation::Standard().machineFiles,
            std::vector<std::string>{"/etc/xdg/logvane/settings.ini"});
}

// First run of a user whose machine holds a default copy: the values come
// from the copy, and the whole table is written to the user's file at the end.
TEST(Settings, FirstRunTakesTheMachineCopyAndWritesTheWholeTable) {
  Fixture f;
  WriteAll(f.machine(), "PortName=/dev/ttyACM0\nTrackGapTime=600\n# site defaults\n");
  Settings settings;
  settings.load(f.ui, f.location);
  EXPECT_TRUE(settings.isOpen());
  EXPECT_TRUE(settings.isFirstRun());
  EXPECT_EQ(settings.text(SettingId::PortName), "/dev/ttyACM0");
  EXPECT_EQ(settings.number(SettingId::TrackGapTime), 600u);
  EXPECT_EQ(settings.number(SettingId::LoopFlightGap), 800u);
  EXPECT_FALSE(std::filesystem::exists(f.user())) << "nothing is written before the end";

  ASSERT_EQ(settings.save(), 0);
  const std::string written = ReadAll(f.user());
  std::vector<std::string> names = NamesIn(written);
  ASSERT_EQ(names.size(), 45u);
  EXPECT_EQ(names[0], "# site defaults");
  for (std::size_t i = 0; i < 44; ++i) EXPECT_EQ(names[i + 1], shell::SettingRows()[i].name);
  EXPECT_NE(written.find("\nPortName=/dev/ttyACM0\n"), std::string::npos);
  EXPECT_NE(written.find("\nTrackGapTime=600\n"), std::string::npos);
  EXPECT_NE(written.find("\nCompTime=555674400\n"), std::string::npos);
  EXPECT_NE(written.find("\nIgcPilotName=None\n"), std::string::npos);
  EXPECT_NE(written.find("\nOlcRegion=\n"), std::string::npos);
  EXPECT_TRUE(f.ui.messages().empty());
  // A new file is the user's own.
  struct stat info {};
  ASSERT_EQ(::stat(f.user().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The machine copy is read, never written.
  EXPECT_EQ(ReadAll(f.machine()), "PortName=/dev/ttyACM0\nTrackGapTime=600\n# site defaults\n");
}

TEST(Settings, FirstRunWithoutMachineCopyUsesTheDefaults) {
  Fixture f;
  f.location.machineFiles = {f.folder.file("missing/settings.ini"), f.folder.file("etc2/s.ini")};
  WriteAll(f.location.machineFiles[1], "IgcSite=Fiesch\n");
  Settings settings;
  settings.load(f.ui, f.location);
  EXPECT_EQ(settings.text(SettingId::IgcSite), "Fiesch") << "the first copy that can be read";

  Fixture g;
  Settings defaults;
  defaults.load(g.ui, {g.user(), {}});
  EXPECT_TRUE(defaults.isFirstRun());
  EXPECT_EQ(defaults.text(SettingId::IgcSite), "None");
  ASSERT_EQ(defaults.save(), 0);
  EXPECT_EQ(NamesIn(ReadAll(g.user())).size(), 44u);
}

// A run that changes nothing writes nothing to an existing file.
TEST(Settings, UnchangedRunWritesNothing) {
  Fixture f;
  const std::string text = "IgcPilotName=Hans\r\nunknown line\nLogFilter=0\n";
  WriteAll(f.user(), text);
  const ino_t before = InodeOf(f.user());
  Settings settings;
  settings.load(f.ui, f.location);
  EXPECT_FALSE(settings.isFirstRun());
  EXPECT_EQ(settings.text(SettingId::IgcPilotName), "Hans") << "CR LF line ends";
  EXPECT_EQ(settings.number(SettingId::LogFilter), 0u);
  // Changed and changed back counts as unchanged.
  settings.text(SettingId::IgcSite) = "Fiesch";
  settings.text(SettingId::IgcSite) = "None";
  EXPECT_EQ(settings.save(), 0);
  EXPECT_EQ(ReadAll(f.user()), text);
  EXPECT_EQ(InodeOf(f.user()), before);
}

// Only the values that changed are written; every other line stays, and a
// value another run wrote meanwhile survives.
TEST(Settings, OnlyChangedValuesAreWrittenBack) {
  Fixture f;
  WriteAll(f.user(),
           "; my settings\nIgcPilotName=Hans\nIgcKeyByte=secret\nLogFilter=1\nTrackGapTime=900\n");
  Settings settings;
  settings.load(f.ui, f.location);
  settings.text(SettingId::IgcPilotName) = "Anna Muster";
  settings.toggle(SettingId::LogFilter);
  settings.text(SettingId::OlcRegion) = "CH";
  // Meanwhile someone else changes a row this run did not change.
  WriteAll(f.user(), "; my settings\nIgcPilotName=Hans\nIgcKeyByte=secret\nLogFilter=1\n"
                     "TrackGapTime=300\n");
  const ino_t before = InodeOf(f.user());
  ASSERT_EQ(settings.save(), 0);
  EXPECT_EQ(ReadAll(f.user()),
            "; my settings\nIgcPilotName=Anna Muster\nIgcKeyByte=secret\nLogFilter=0\n"
            "TrackGapTime=300\nOlcRegion=CH\n");
  EXPECT_NE(InodeOf(f.user()), before) << "replaced as a whole";
  for (const auto& entry : std::filesystem::directory_iterator(f.folder.file("home/logvane"))) {
    EXPECT_EQ(entry.path().filename(), "settings.ini") << "no temporary file is left";
  }
  // A second save has nothing left to write.
  const ino_t after = InodeOf(f.user());
  EXPECT_EQ(settings.save(), 0);
  EXPECT_EQ(InodeOf(f.user()), after);
}

TEST(Settings, ExistingFileKeepsItsMode) {
  Fixture f;
  WriteAll(f.user(), "IgcSite=A\n");
  ASSERT_EQ(::chmod(f.user().c_str(), 0640), 0);
  Settings settings;
  settings.load(f.ui, f.location);
  settings.text(SettingId::IgcSite) = "B";
  ASSERT_EQ(settings.save(), 0);
  struct stat info {};
  ASSERT_EQ(::stat(f.user().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A value longer than its row's room keeps the default and is reported by
// name, never cut; a malformed number keeps the default silently. The room
// holds the terminator; paths and port names take the system's path limit.
TEST(Settings, ValuesThatDoNotFitKeepTheDefault) {
  struct Case {
    std::string line;
    SettingId id;
    std::string text;
    std::uint32_t number;
    int refusedRoom = 0;  // a text too long for its room of this many characters
  };
  const std::string longPath(4095, 'd');
  const std::string byIdName =
      "/dev/serial/by-id/usb-Brauniger_IQ-Compeo_Plus_0123456789ABCDEF0123456789-if00-port0";
  const Case cases[] = {
      {"OlcRegion=1234567", SettingId::OlcRegion, "1234567", 0},
      {"OlcRegion=12345678", SettingId::OlcRegion, "", 0, 7},
      {"Baudrate=123456789", SettingId::Baudrate, "123456789", 0},
      {"Baudrate=1234567890", SettingId::Baudrate, "9600", 0, 9},
      {"IgcSite=" + std::string(79, 's'), SettingId::IgcSite, std::string(79, 's'), 0},
      {"IgcSite=" + std::string(80, 's'), SettingId::IgcSite, "None", 0, 79},
      {"IgcDir=" + longPath, SettingId::IgcDir, longPath, 0},
      {"IgcDir=" + longPath + "x", SettingId::IgcDir, platform::HomeDirectory(), 0, 4095},
      {"PortName=" + byIdName, SettingId::PortName, byIdName, 0},
      {"PortName=" + longPath + "x", SettingId::PortName, "/dev/ttyUSB0", 0, 4095},
      {"IgcSite=", SettingId::IgcSite, "", 0},
      {"IgcSite= two  blanks ", SettingId::IgcSite, " two  blanks ", 0},
      {"  igcsite = lower case", SettingId::IgcSite, " lower case", 0},
      {"TrackGapTime=60", SettingId::TrackGapTime, "", 60},
      {"TrackGapTime= 60 ", SettingId::TrackGapTime, "", 60},
      {"TrackGapTime=4294967295", SettingId::TrackGapTime, "", 4294967295u},
      {"TrackGapTime=-1", SettingId::TrackGapTime, "", 4294967295u},
      {"TrackGapTime=4294967296", SettingId::TrackGapTime, "", 1200},
      {"TrackGapTime=0x10", SettingId::TrackGapTime, "", 1200},
      {"TrackGapTime=", SettingId::TrackGapTime, "", 1200},
      {"TrackGapTime=12 minutes", SettingId::TrackGapTime, "", 1200},
  };
  for (const Case& c : cases) {
    Fixture f;
    WriteAll(f.user(), c.line + "\n");
    Settings settings;
    settings.load(f.ui, f.location);
    if (shell::RowOf(c.id).type == shell::SettingType::Text) {
      EXPECT_EQ(settings.text(c.id), c.text) << c.line;
    } else {
      EXPECT_EQ(settings.number(c.id), c.number) << c.line;
    }
    if (c.refusedRoom > 0) {
      const std::string name = c.line.substr(0, c.line.find('='));
      ASSERT_EQ(f.ui.messages().size(), 1u) << name;
      EXPECT_EQ(f.ui.messages()[0].caption, "Settings");
      EXPECT_EQ(f.ui.messages()[0].text, "Too long value of " + name + " in " + f.user() + " (at most " +
                                             std::to_string(c.refusedRoom) + " characters): the default is used");
    } else {
      EXPECT_TRUE(f.ui.messages().empty()) << c.line.substr(0, 40);
    }
  }
}

TEST(Settings, RepeatedRowCountsOnce) {
  Fixture f;
  WriteAll(f.user(), "IgcSite=first\nIgcSite=second\n");
  Settings settings;
  settings.load(f.ui, f.location);
  EXPECT_EQ(settings.text(SettingId::IgcSite), "first");
  settings.text(SettingId::IgcSite) = "third";
  ASSERT_EQ(settings.save(), 0);
  EXPECT_EQ(ReadAll(f.user()), "IgcSite=third\nIgcSite=second\n");
}

// A file that cannot be read is reported with the system's reason; the run
// goes on with the defaults and writes nothing at the end.
TEST(Settings, UnreadableFileIsReportedAndNeverWritten) {
  Fixture f;
  std::filesystem::create_directories(f.user());  // a folder where the file should be
  WriteAll(f.machine(), "IgcSite=Fiesch\n");
  Settings settings;
  settings.load(f.ui, f.location);
  const auto messages = f.ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Registry access error");
  EXPECT_EQ(messages[0].text, f.user() + ": Is a directory");
  EXPECT_EQ(messages[0].icon, ui::Icon::Stop);
  EXPECT_FALSE(settings.isOpen());
  EXPECT_EQ(settings.text(SettingId::IgcSite), "None") << "not the machine copy";
  EXPECT_EQ(settings.text(SettingId::PortName), "/dev/ttyUSB0");
  EXPECT_EQ(settings.number(SettingId::TrackGapTime), 1200u);
  settings.text(SettingId::IgcSite) = "changed";
  EXPECT_EQ(settings.save(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(f.user()));
  EXPECT_TRUE(std::filesystem::is_empty(f.user()));
}

TEST(Settings, LinesOutsideTheTableAreStoredValues) {
  Fixture f;
  WriteAll(f.user(), "IgcSecurityKey=abc=def\nIgcSite=x\n");
  Settings settings;
  settings.load(f.ui, f.location);
  EXPECT_EQ(settings.storedValue("IgcSecurityKey"), "abc=def");
  EXPECT_EQ(settings.storedValue("igcsecuritykey"), "abc=def");
  EXPECT_EQ(settings.storedValue("IgcSite"), std::nullopt) << "rows of the table are values";
  EXPECT_EQ(settings.storedValue("Missing"), std::nullopt);
}

// A text that cannot stand on one line is not written.
TEST(Settings, ValueWithLineBreakIsNotWritten) {
  Fixture f;
  WriteAll(f.user(), "IgcSite=old\n");
  Settings settings;
  settings.load(f.ui, f.location);
  settings.text(SettingId::IgcSite) = "two\nlines";
  settings.text(SettingId::IgcClass) = "Sport";
  ASSERT_EQ(settings.save(), 0);
  EXPECT_EQ(ReadAll(f.user()), "IgcSite=old\nIgcClass=Sport\n");
}

TEST(Settings, FailedWriteKeepsTheOldFile) {
  Fixture f;
  WriteAll(f.user(), "IgcSite=old\n");
  Settings settings;
  settings.load(f.ui, f.location);
  settings.text(SettingId::IgcSite) = "new";
  // The folder becomes a file: no temporary file can be made beside it.
  const std::string folder = f.folder.file("home/logvane");
  std::filesystem::rename(folder, f.folder.file("moved"));
  WriteAll(f.folder.file("home/logvane.tmp"), "");
  std::filesystem::rename(f.folder.file("home/logvane.tmp"), folder);
  EXPECT_NE(settings.save(), 0);
  EXPECT_TRUE(f.ui.messages().empty()) << "failing writes are not reported";
  EXPECT_EQ(ReadAll(f.folder.file("moved/settings.ini")), "IgcSite=old\n");
}

TEST(SettingsFile, ReplaceCreatesFoldersAndLeavesNoTemporary) {
  TestFolder folder;
  const std::string path = folder.file("a/b/settings.ini");
  ASSERT_EQ(platform::MakeParentFolders(path), 0);
  ASSERT_EQ(formats::ReplaceFileContents(path, "x=1\n", 0600), 0);
  EXPECT_EQ(ReadAll(path), "x=1\n");
  struct stat info {};
  ASSERT_EQ(::stat(folder.file("a/b").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(formats::ReplaceFileContents(path, "x=2\n", 0600), 0);
  EXPECT_EQ(ReadAll(path), "x=2\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("a/b")),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(platform::ReadSettingsFile(folder.file("none")).status,
            platform::FileReadStatus::Missing);
  EXPECT_EQ(platform::ReadSettingsFile(folder.file("a")).status,
            platform::FileReadStatus::Failed);
}
