#include "shell/BatchSave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestFolder.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using logvane::testing::ReadAll;
using logvane::testing::TestFolder;
using logvane::testing::WriteAll;

namespace {

core::CalendarTime Date(int year, int month, int day) {
  core::CalendarTime date;
  date.year = static_cast<std::uint16_t>(year);
  date.month = static_cast<std::uint16_t>(month);
  date.day = static_cast<std::uint16_t>(day);
  return date;
}

std::vector<std::string> Shown(const ui::headless::HeadlessUi& ui) {
  std::vector<std::string> out;
  for (const ui::Message& m : ui.messages()) out.push_back(m.caption + ": " + m.text);
  return out;
}

class BatchSaveTest : public ::testing::Test {
 protected:
  std::ostringstream err;
  ui::headless::HeadlessUi ui{err};
  TestFolder folder;
};

}  // namespace

TEST(BatchSave, DateTokenIsReplacedOnce) {
  const core::CalendarTime date = Date(2009, 7, 4);
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {"/logs/$date.kml", "/logs/20090704.kml"},
      {"/logs/$date-$date.kml", "/logs/20090704-$date.kml"},
      {"/logs/flight.kml", "/logs/flight.kml"},
      {"$date", "20090704"},
      {"/logs/$DATE.kml", "/logs/$DATE.kml"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::ReplaceDateToken(c.path, date), c.expected) << c.path;
  // The path moves right and is never cut.
  const std::string longPath = std::string(250, 'a') + "$date" + ".kml";
  EXPECT_EQ(shell::ReplaceDateToken(longPath, date), std::string(250, 'a') + "20090704.kml");
}

TEST(BatchSave, AutomaticIgcNames) {
  EXPECT_EQ(shell::AutomaticIgcName(Date(2008, 9, 5), "xxx", "A1B", 1), "2008-09-05-xxx-A1B-01.igc");
  EXPECT_EQ(shell::AutomaticIgcName(Date(2024, 12, 31), "xlv", "000", 35), "2024-12-31-xlv-000-35.igc");
  EXPECT_TRUE(shell::NamesFolder("logs/"));
  EXPECT_FALSE(shell::NamesFolder("logs"));
  EXPECT_FALSE(shell::NamesFolder(""));
}

TEST_F(BatchSaveTest, FolderGetsFlightOneThenTwoAndOverwriteReplacesOne) {
  const std::string dir = folder.path().string() + "/";
  const core::CalendarTime date = Date(2008, 9, 5);
  const shell::IgcSaveResult first = shell::WriteIgcJobFile(ui, dir, date, "xxx", "A1B", false, "first");
  EXPECT_EQ(first.status, shell::IgcSaveStatus::Written);
  EXPECT_EQ(first.path, dir + "2008-09-05-xxx-A1B-01.igc");
  const shell::IgcSaveResult second = shell::WriteIgcJobFile(ui, dir, date, "xxx", "A1B", false, "second");
  EXPECT_EQ(second.path, dir + "2008-09-05-xxx-A1B-02.igc");
  EXPECT_EQ(second.flightNumber, 2);
  const shell::IgcSaveResult replaced = shell::WriteIgcJobFile(ui, dir, date, "xxx", "A1B", true, "third");
  EXPECT_EQ(replaced.path, first.path);
  EXPECT_EQ(ReadAll(first.path), "third");
  EXPECT_EQ(ReadAll(second.path), "second");
  EXPECT_TRUE(ui.messages().empty());
  // Nothing but the flights is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(BatchSaveTest, TakenNumbersAreSkippedWhateverHoldsThem) {
  const std::string dir = folder.path().string() + "/";
  const core::CalendarTime date = Date(2008, 9, 5);
  WriteAll(dir + "2008-09-05-xlv-000-01.igc", "old");
  std::filesystem::create_directory(dir + "2008-09-05-xlv-000-02.igc");
  const shell::IgcSaveResult saved = shell::WriteIgcJobFile(ui, dir, date, "xlv", "000", false, "new");
  EXPECT_EQ(saved.flightNumber, 3);
  EXPECT_EQ(ReadAll(dir + "2008-09-05-xlv-000-01.igc"), "old");
}

TEST_F(BatchSaveTest, AllThirtyFiveTaken) {
  const std::string dir = folder.path().string() + "/";
  const core::CalendarTime date = Date(2008, 9, 5);
  for (int n = 1; n <= 35; ++n) WriteAll(dir + shell::AutomaticIgcName(date, "xxx", "A1B", n), "x");
  const shell::IgcSaveResult saved = shell::WriteIgcJobFile(ui, dir, date, "xxx", "A1B", false, "new");
  EXPECT_EQ(saved.status, shell::IgcSaveStatus::NoFreeNumber);
  EXPECT_EQ(Shown(ui), (std::vector<std::string>{"Save IGC log: No free flight number available"}));
}

// A path without a trailing "/" is the file name itself: every try is of
// that name.
TEST_F(BatchSaveTest, PlainNameThatExistsHasNoFreeNumber) {
  const core::CalendarTime date = Date(2008, 9, 5);
  for (const bool isFolder : {false, true}) {
    const std::string name = folder.file(isFolder ? "taken-dir" : "taken.igc");
    if (isFolder) {
      std::filesystem::create_directory(name);
    } else {
      WriteAll(name, "old");
    }
    const shell::IgcSaveResult saved = shell::WriteIgcJobFile(ui, name, date, "xxx", "A1B", false, "new");
    EXPECT_EQ(saved.status, shell::IgcSaveStatus::NoFreeNumber);
  }
  EXPECT_EQ(ReadAll(folder.file("taken.igc")), "old");
  const shell::IgcSaveResult fresh =
      shell::WriteIgcJobFile(ui, folder.file("fresh.igc"), date, "xxx", "A1B", false, "new");
  EXPECT_EQ(fresh.status, shell::IgcSaveStatus::Written);
  EXPECT_EQ(fresh.path, folder.file("fresh.igc"));
}

TEST_F(BatchSaveTest, IgcFailures) {
  const core::CalendarTime date = Date(2008, 9, 5);
  // The automatic name would make the path pass the system's path limit.
  const std::string longFolder = "/" + std::string(core::kPathMax - 26, 'a') + "/";
  EXPECT_EQ(shell::WriteIgcJobFile(ui, longFolder, date, "xxx", "A1B", false, "x").status,
            shell::IgcSaveStatus::TooLong);
  // A folder that does not exist, or a file where the folder should be: no
  // name can be made there, and the system says why.
  const std::string missing = folder.file("missing") + "/";
  WriteAll(folder.file("plain"), "x");
  const std::string notFolder = folder.file("plain") + "/";
  for (const bool overwrite : {false, true}) {
    for (const std::string& path : {missing, notFolder}) {
      EXPECT_EQ(shell::WriteIgcJobFile(ui, path, date, "xxx", "A1B", overwrite, "x").status,
                shell::IgcSaveStatus::OpenFailed);
    }
  }
  // With overwrite, a folder in the way cannot be replaced.
  std::filesystem::create_directory(folder.file("dir.igc"));
  EXPECT_EQ(shell::WriteIgcJobFile(ui, folder.file("dir.igc"), date, "xxx", "A1B", true, "x").status,
            shell::IgcSaveStatus::OpenFailed);
  EXPECT_EQ(Shown(ui), (std::vector<std::string>{"Save IGC log: Too long file name",
                                                 "File open error: No such file or directory",
                                                 "File open error: Not a directory",
                                                 "File open error: No such file or directory",
                                                 "File open error: Not a directory",
                                                 "File open error: Is a directory"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder.file("dir.igc")));
}

TEST_F(BatchSaveTest, JobFileOverwriteAndQuestion) {
  const std::string path = folder.file("flight.kml");
  EXPECT_EQ(shell::WriteJobFile(ui, path, "one", false), shell::JobFileStatus::Written);
  // The question's default is Cancel: nothing is saved.
  EXPECT_EQ(shell::WriteJobFile(ui, path, "two", false), shell::JobFileStatus::Declined);
  EXPECT_EQ(ReadAll(path), "one");
  ui.setResponder([](const ui::Message& m) -> std::optional<ui::Answer> {
    EXPECT_EQ(m.caption, "File creation");
    EXPECT_EQ(m.buttons, ui::Buttons::OkCancel);
    EXPECT_EQ(m.defaultButton, 1);
    return ui::Answer::Ok;
  });
  EXPECT_EQ(shell::WriteJobFile(ui, path, "three", false), shell::JobFileStatus::Written);
  EXPECT_EQ(ReadAll(path), "three");
  ui.setResponder({});
  EXPECT_EQ(shell::WriteJobFile(ui, path, "four", true), shell::JobFileStatus::Written);
  EXPECT_EQ(ReadAll(path), "four");
  EXPECT_EQ(Shown(ui), (std::vector<std::string>{"File creation: File already exists, overwrite ?",
                                                 "File creation: File already exists, overwrite ?"}));
}

TEST_F(BatchSaveTest, JobFileThatCannotBeMade) {
  std::filesystem::create_directory(folder.file("dir.kml"));
  for (const bool overwrite : {false, true}) {
    EXPECT_EQ(shell::WriteJobFile(ui, folder.file("dir.kml"), "x", overwrite),
              shell::JobFileStatus::OpenFailed);
    EXPECT_EQ(shell::WriteJobFile(ui, folder.file("missing/a.kml"), "x", overwrite),
              shell::JobFileStatus::OpenFailed);
  }
  for (const ui::Message& m : ui.messages()) EXPECT_EQ(m.caption, "Error opening file");
  EXPECT_EQ(ui.messages().size(), 4u);
}

// An existing file keeps its mode; a link is followed and stays a link.
TEST_F(BatchSaveTest, ReplacedFileKeepsModeAndLink) {
  const std::string target = folder.file("target.kml");
  WriteAll(target, "old");
  ::chmod(target.c_str(), 0640);
  std::filesystem::create_symlink(target, folder.file("link.kml"));
  EXPECT_EQ(shell::WriteJobFile(ui, folder.file("link.kml"), "new", true), shell::JobFileStatus::Written);
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.kml")));
  EXPECT_EQ(ReadAll(target), "new");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}
