#include "shell/Files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "tests/support/TestFolder.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using logvane::testing::ReadAll;
using logvane::testing::TestFolder;
using logvane::testing::WriteAll;

namespace {

struct Fixture {
  TestFolder folder;
  std::ostringstream err;
  ui::headless::HeadlessUi ui{err};

  // Answers the file dialog with a path and a filter index.
  void choose(std::string path, int filter = 0) {
    ui.setFileResponder([path, filter](const ui::FileDialogRequest&) {
      return ui::FileDialogResult{ui::FileDialogStatus::Chosen, path, filter};
    });
  }
  void answer(ui::Answer answer) {
    ui.setResponder([answer](const ui::Message&) { return answer; });
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(
        std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()));
  }
};

const shell::FileDialogTexts kLogFiles{"Save debug buffer", "Log files", ".log"};

}  // namespace

TEST(CreateNewFile, NewFileAppearsOnCommit) {
  Fixture f;
  const std::string path = f.folder.file("new.txt");
  shell::OutputFile file;
  ASSERT_EQ(shell::CreateNewFile(f.ui, path, file), 0);
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(file.write("hello "), 0);
  EXPECT_EQ(file.write("world"), 0);
  EXPECT_FALSE(std::filesystem::exists(path)) << "the target appears only on commit";
  ASSERT_EQ(file.commit(), 0);
  EXPECT_EQ(ReadAll(path), "hello world");
  EXPECT_EQ(f.entries(), 1u);
  EXPECT_TRUE(f.ui.messages().empty());
}

TEST(CreateNewFile, ExistingFileAsksAndCancelIsPreselected) {
  Fixture f;
  const std::string path = f.folder.file("old.txt");
  WriteAll(path, "old");
  shell::OutputFile file;
  EXPECT_EQ(shell::CreateNewFile(f.ui, path, file), -1);
  ASSERT_EQ(f.ui.messages().size(), 1u);
  const ui::Message question = f.ui.messages()[0];
  EXPECT_EQ(question.text, "File already exists, overwrite ?");
  EXPECT_EQ(question.caption, "File creation");
  EXPECT_EQ(question.buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(question.icon, ui::Icon::Question);
  EXPECT_EQ(question.defaultButton, 1);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(ReadAll(path), "old");
}

TEST(CreateNewFile, OverwriteKeepsTheOldFileUntilCommit) {
  Fixture f;
  const std::string path = f.folder.file("old.txt");
  WriteAll(path, "old contents");
  f.answer(ui::Answer::Ok);
  {
    shell::OutputFile file;
    ASSERT_EQ(shell::CreateNewFile(f.ui, path, file), 0);
    file.write("abandoned");
  }  // destroyed without commit: nothing changes
  EXPECT_EQ(ReadAll(path), "old contents");
  EXPECT_EQ(f.entries(), 1u);

  shell::OutputFile file;
  ASSERT_EQ(shell::CreateNewFile(f.ui, path, file), 0);
  file.write("new");
  EXPECT_EQ(ReadAll(path), "old contents");
  ASSERT_EQ(file.commit(), 0);
  EXPECT_EQ(ReadAll(path), "new") << "created anew: the old bytes are gone";
  EXPECT_FALSE(file.isOpen());
}

TEST(CreateNewFile, FollowsALinkToItsFile) {
  Fixture f;
  const std::string target = f.folder.file("target.txt");
  const std::string link = f.folder.file("link.txt");
  WriteAll(target, "old");
  std::filesystem::create_symlink(target, link);
  f.answer(ui::Answer::Ok);
  shell::OutputFile file;
  ASSERT_EQ(shell::CreateNewFile(f.ui, link, file), 0);
  file.write("new");
  ASSERT_EQ(file.commit(), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(target), "new");
}

TEST(CreateNewFile, FailuresAreSystemErrorReports) {
  Fixture f;
  const std::string folder = f.folder.file("sub");
  std::filesystem::create_directories(folder);
  const std::pair<std::string, std::string> table[] = {
      {f.folder.file("missing/x.txt"), "No such file or directory"},
      {folder, "Is a directory"},
  };
  f.answer(ui::Answer::Ok);
  for (const auto& [path, reason] : table) {
    shell::OutputFile file;
    EXPECT_EQ(shell::CreateNewFile(f.ui, path, file), -1) << path;
    const ui::Message last = f.ui.messages().back();
    EXPECT_EQ(last.caption, "Error opening file") << path;
    EXPECT_EQ(last.text, reason) << path;
    EXPECT_EQ(last.icon, ui::Icon::Information) << path;
  }
}

TEST(CreateNewFile, NewFileThatAppearsMeanwhileIsNotReplaced) {
  Fixture f;
  const std::string path = f.folder.file("race.txt");
  shell::OutputFile file;
  ASSERT_EQ(shell::CreateNewFile(f.ui, path, file), 0);
  file.write("mine");
  WriteAll(path, "theirs");
  EXPECT_EQ(file.commit(), EEXIST);
  EXPECT_EQ(ReadAll(path), "theirs");
  EXPECT_EQ(f.entries(), 1u);
}

TEST(FileDialogs, FilterListAndStartFolder) {
  Fixture f;
  std::string directory = "/var/flights";
  std::string name;
  shell::OutputFile file;
  EXPECT_EQ(shell::SaveFileWithDialog(f.ui, kLogFiles, name, &directory, file), -1);
  EXPECT_TRUE(f.ui.messages().empty()) << "cancel is silent";
  const auto requests = f.ui.fileDialogs();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, ui::FileDialogKind::Save);
  EXPECT_EQ(requests[0].title, "Save debug buffer");
  EXPECT_EQ(requests[0].directory, "/var/flights");
  EXPECT_EQ(requests[0].fileName, "");
  EXPECT_EQ(requests[0].selectedFilter, 0);
  ASSERT_EQ(requests[0].filters.size(), 2u);
  EXPECT_EQ(requests[0].filters[0].name, "Log files (*.log)");
  EXPECT_EQ(requests[0].filters[0].pattern, "*.log");
  EXPECT_EQ(requests[0].filters[1].name, "All Files");
  EXPECT_EQ(requests[0].filters[1].pattern, "*.*");
  EXPECT_EQ(directory, "/var/flights");

  shell::InputFile input;
  EXPECT_EQ(shell::OpenFileWithDialog(f.ui, kLogFiles, name, nullptr, input), -1);
  EXPECT_EQ(f.ui.fileDialogs().back().kind, ui::FileDialogKind::Open);
  EXPECT_EQ(f.ui.fileDialogs().back().directory, "") << "no setting: the default folder";
}

TEST(FileDialogs, ExtensionIsAddedWithTheFirstFilterOnly) {
  struct Case {
    std::string chosen;
    int filter;
    std::string path;
  };
  Fixture f;
  const std::string dir = f.folder.path().string();
  const Case table[] = {
      {dir + "/trace", 0, dir + "/trace.log"},
      {dir + "/trace.txt", 0, dir + "/trace.txt"},
      {dir + "/trace", 1, dir + "/trace"},
  };
  for (const Case& c : table) {
    f.choose(c.chosen, c.filter);
    std::string directory = "/elsewhere";
    std::string name;
    shell::OutputFile file;
    ASSERT_EQ(shell::SaveFileWithDialog(f.ui, kLogFiles, name, &directory, file), 0) << c.chosen;
    EXPECT_EQ(name, c.path);
    EXPECT_EQ(file.commit(), 0);
    EXPECT_TRUE(std::filesystem::exists(c.path)) << c.path;
    EXPECT_EQ(directory, dir) << "the folder is remembered";
  }
}

TEST(FileDialogs, TooLongNameAndFailingDialog) {
  Fixture f;
  std::string name;
  shell::OutputFile file;
  f.choose("/" + std::string(256, 'n'));
  EXPECT_EQ(shell::SaveFileWithDialog(f.ui, kLogFiles, name, nullptr, file), -1);
  ASSERT_EQ(f.ui.messages().size(), 1u);
  EXPECT_EQ(f.ui.messages()[0].text, "Too long file name");
  EXPECT_EQ(f.ui.messages()[0].caption, "Error opening file");

  f.ui.setFileResponder([](const ui::FileDialogRequest&) {
    return ui::FileDialogResult{ui::FileDialogStatus::Failed, "", 0};
  });
  EXPECT_EQ(shell::SaveFileWithDialog(f.ui, kLogFiles, name, nullptr, file), -1);
  EXPECT_EQ(f.ui.messages().back().text, "GetSaveFileName() failed");
  EXPECT_EQ(f.ui.messages().back().caption, "Unexpected error");
  shell::InputFile input;
  EXPECT_EQ(shell::OpenFileWithDialog(f.ui, kLogFiles, name, nullptr, input), -1);
  EXPECT_EQ(f.ui.messages().back().text, "GetOpenFileName() failed");
}

TEST(FileDialogs, OpenReadsTheChosenFile) {
  Fixture f;
  const std::string path = f.folder.file("flight.log");
  WriteAll(path, "B1234");
  f.choose(f.folder.file("flight"));
  std::string directory;
  std::string name;
  shell::InputFile input;
  ASSERT_EQ(shell::OpenFileWithDialog(f.ui, kLogFiles, name, &directory, input), 0);
  EXPECT_EQ(name, path);
  EXPECT_EQ(directory, f.folder.path().string());
  EXPECT_EQ(input.size(), 5);
  std::string text;
  ASSERT_EQ(input.readAll(text), 0);
  EXPECT_EQ(text, "B1234");

  f.choose(f.folder.file("absent.log"));
  EXPECT_EQ(shell::OpenFileWithDialog(f.ui, kLogFiles, name, &directory, input), -1);
  EXPECT_EQ(f.ui.messages().back().caption, "Error opening file");
  EXPECT_EQ(f.ui.messages().back().text, "No such file or directory");
}
