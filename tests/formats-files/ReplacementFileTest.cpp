// Files written in place of others: links followed, modes kept, nothing
// left behind, a name that is taken never replaced by placeIfFree; and the
// formats' whole-file writer built on it.

#include "formats/files/ReplacementFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "formats/files/WholeFile.h"
#include "tests/support/TestFolder.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using logvane::testing::ReadAll;
using logvane::testing::TestFolder;
using logvane::testing::WriteAll;

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0u;
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Files, links and folders below folder.
std::size_t Entries(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::recursive_directory_iterator(folder),
                                                std::filesystem::recursive_directory_iterator()));
}

}  // namespace

// Each case prepares a target, writes "new" in its place with replace(),
// and names the file that must hold it and the mode it must have.
TEST(ReplacementFile, ReplaceFollowsLinksAndKeepsTheMode) {
  struct Case {
    const char* what;
    std::function<void(const TestFolder&)> prepare;
    std::string target;  // written to
    std::string holder;  // holds the bytes afterwards
    unsigned mode;
    std::size_t entries;  // in the folder afterwards (links included)
  };
  const Case table[] = {
      {"a new file", [](const TestFolder&) {}, "f.igc", "f.igc", 0644, 1},
      {"a file of mode 0600",
       [](const TestFolder& f) {
         WriteAll(f.file("f.igc"), "old");
         ::chmod(f.file("f.igc").c_str(), 0600);
       },
       "f.igc", "f.igc", 0600, 1},
      {"a file of mode 0640",
       [](const TestFolder& f) {
         WriteAll(f.file("f.igc"), "old");
         ::chmod(f.file("f.igc").c_str(), 0640);
       },
       "f.igc", "f.igc", 0640, 1},
      {"a relative link",
       [](const TestFolder& f) {
         WriteAll(f.file("real/f.igc"), "old");
         ::chmod(f.file("real/f.igc").c_str(), 0600);
         std::filesystem::create_symlink("real/f.igc", f.file("link.igc"));
       },
       "link.igc", "real/f.igc", 0600, 3},
      {"a chain of links",
       [](const TestFolder& f) {
         WriteAll(f.file("real/f.igc"), "old");
         std::filesystem::create_symlink("f.igc", f.file("real/second.igc"));
         std::filesystem::create_symlink(f.file("real/second.igc"), f.file("link.igc"));
       },
       "link.igc", "real/f.igc", 0644, 4},
      {"a dangling link",
       [](const TestFolder& f) {
         std::filesystem::create_directories(f.file("real"));
         std::filesystem::create_symlink("real/f.igc", f.file("link.igc"));
       },
       "link.igc", "real/f.igc", 0644, 3},
  };
  for (const Case& c : table) {
    TestFolder folder;
    const mode_t mask = ::umask(022);
    c.prepare(folder);
    formats::ReplacementFile file;
    ASSERT_EQ(file.open(folder.file(c.target)), 0) << c.what;
    EXPECT_EQ(file.path(), std::filesystem::weakly_canonical(folder.file(c.holder)).string())
        << c.what;
    EXPECT_EQ(file.write("new"), 0) << c.what;
    EXPECT_EQ(file.replace(), 0) << c.what;
    ::umask(mask);
    EXPECT_EQ(ReadAll(folder.file(c.holder)), "new") << c.what;
    EXPECT_EQ(ModeOf(folder.file(c.holder)), c.mode) << c.what;
    if (c.target != c.holder) {
      EXPECT_TRUE(IsLink(folder.file(c.target))) << c.what;
    }
    EXPECT_EQ(Entries(folder.path().string()), c.entries) << c.what << ": a temporary file is left";
  }
}

TEST(ReplacementFile, NewFileModeIsTheWritersChoice) {
  TestFolder folder;
  EXPECT_EQ(formats::ReplaceFileContents(folder.file("settings.ini"), "x=1\n", 0600), 0);
  EXPECT_EQ(ModeOf(folder.file("settings.ini")), 0600u);
  // An existing file keeps its own mode over the writer's choice.
  ::chmod(folder.file("settings.ini").c_str(), 0640);
  EXPECT_EQ(formats::ReplaceFileContents(folder.file("settings.ini"), "x=2\n", 0600), 0);
  EXPECT_EQ(ModeOf(folder.file("settings.ini")), 0640u);
  EXPECT_EQ(ReadAll(folder.file("settings.ini")), "x=2\n");
}

// placeIfFree never replaces: a name that is taken (even by a dangling
// link) gives EEXIST and keeps the written file for the next name.
TEST(ReplacementFile, PlaceIfFreeTriesNamesUntilOneIsFree) {
  TestFolder folder;
  WriteAll(folder.file("01.igc"), "old");
  std::filesystem::create_symlink("nowhere", folder.file("02.igc"));
  formats::ReplacementFile file;
  ASSERT_EQ(file.open(folder.file("03.igc")), 0);
  ASSERT_EQ(file.write("new"), 0);
  EXPECT_EQ(file.placeIfFree(folder.file("01.igc")), EEXIST);
  EXPECT_EQ(file.placeIfFree(folder.file("02.igc")), EEXIST);
  EXPECT_EQ(file.placeIfFree(folder.file("03.igc")), 0);
  EXPECT_EQ(ReadAll(folder.file("01.igc")), "old");
  EXPECT_TRUE(IsLink(folder.file("02.igc")));
  EXPECT_EQ(ReadAll(folder.file("03.igc")), "new");
  EXPECT_EQ(Entries(folder.path().string()), 3u);
}

TEST(ReplacementFile, FailuresLeaveTheOldFileAndNoTemporary) {
  TestFolder folder;
  WriteAll(folder.file("dir/old.txt"), "old");
  formats::ReplacementFile file;
  EXPECT_EQ(file.open(folder.file("dir")), EISDIR);
  EXPECT_EQ(file.open(folder.file("missing/f.igc")), ENOENT);
  std::filesystem::create_symlink("loop", folder.file("loop"));
  EXPECT_EQ(file.open(folder.file("loop")), ELOOP);
  // Dropped before it is put in place: the old file stays.
  WriteAll(folder.file("f.igc"), "old");
  ASSERT_EQ(file.open(folder.file("f.igc")), 0);
  EXPECT_EQ(file.write("new"), 0);
  file.discard();
  EXPECT_EQ(ReadAll(folder.file("f.igc")), "old");
  {
    formats::ReplacementFile dropped;
    ASSERT_EQ(dropped.open(folder.file("f.igc")), 0);
    EXPECT_EQ(dropped.write("new"), 0);
  }
  EXPECT_EQ(ReadAll(folder.file("f.igc")), "old");
  EXPECT_EQ(Entries(folder.path().string()), 4u);
}

TEST(ReplacementFile, DeviceIsWrittenWhereItIs) {
  formats::ReplacementFile file;
  ASSERT_EQ(file.open("/dev/null"), 0);
  EXPECT_EQ(file.write("bytes"), 0);
  EXPECT_EQ(file.replace(), 0);
  EXPECT_EQ(ModeOf("/dev/null") & 0666, 0666u);
}

// The formats' writer: a 0600 file stays 0600, a link stays a link.
TEST(WriteFileReplacing, KeepsModeAndLinks) {
  TestFolder folder;
  std::ostringstream err;
  ui::headless::HeadlessUi ui(err);
  WriteAll(folder.file("real/f.igc"), "old");
  ::chmod(folder.file("real/f.igc").c_str(), 0600);
  std::filesystem::create_symlink("real/f.igc", folder.file("f.igc"));
  EXPECT_EQ(formats::WriteFileReplacing(ui, folder.file("f.igc"), "new"), 0);
  EXPECT_TRUE(IsLink(folder.file("f.igc")));
  EXPECT_EQ(ReadAll(folder.file("real/f.igc")), "new");
  EXPECT_EQ(ModeOf(folder.file("real/f.igc")), 0600u);
  EXPECT_EQ(Entries(folder.path().string()), 3u);
  EXPECT_TRUE(ui.messages().empty());

  EXPECT_EQ(formats::WriteFileReplacing(ui, folder.file("real"), "new"), -1);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].caption, "Error opening file");
}
