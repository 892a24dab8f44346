#include "shell/ProgramStart.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <sstream>

#include "tests/support/TestFolder.h"
#include "shell/Shell.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using logvane::testing::ReadAll;
using logvane::testing::TestFolder;
namespace cmd = logvane::shell::cmd;

namespace {

// A front end whose "window" is a headless Ui and a script.
class ScriptedFrontEnd final : public shell::FrontEnd {
 public:
  explicit ScriptedFrontEnd(bool window) : window_(window) {}
  ui::Ui& ui() override { return window_ ? windowUi : headless; }
  ui::Ui& headlessUi() override { return headless; }
  bool hasWindow() const override { return window_; }
  void runWindow(shell::Shell& shell) override {
    ++runs;
    if (script) script(shell);
  }

  std::ostringstream windowErr;
  std::ostringstream headlessErr;
  ui::headless::HeadlessUi windowUi{windowErr};
  ui::headless::HeadlessUi headless{headlessErr};
  std::function<void(shell::Shell&)> script;
  int runs = 0;

 private:
  bool window_;
};

// Points the settings at a temporary folder for the length of a test.
class ProgramStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    ::setenv("XDG_CONFIG_HOME", folder.file("config").c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  std::string settingsFile() const { return folder.file("config/logvane/settings.ini"); }

  TestFolder folder;

 private:
  std::optional<std::string> saved_;
};

}  // namespace

TEST_F(ProgramStartTest, WithoutArgumentsTheWindowRunsUntilTheExitProcessing) {
  ScriptedFrontEnd frontEnd(true);
  frontEnd.script = [](shell::Shell& shell) {
    EXPECT_EQ(shell.state().viewMode, shell::ViewMode::TrackLog);
    EXPECT_EQ(shell.ui().largeWindowHeight(), 600);
    shell.dispatch(cmd::kTrackLogFilter);
    shell.dispatch(cmd::kExit);
  };
  EXPECT_EQ(shell::ProgramStart({}, frontEnd), 0);
  EXPECT_EQ(frontEnd.runs, 1);
  EXPECT_EQ(frontEnd.windowUi.title(), "Logvane 4.43, /dev/ttyUSB0");
  // A first run writes the whole table, with the change.
  const std::string saved = ReadAll(settingsFile());
  EXPECT_NE(saved.find("\nLogFilter=0\n"), std::string::npos);
  EXPECT_NE(saved.find("OlcLongFileName=0\n"), std::string::npos);
}

// The window runs with the download, file and IGC commands enabled and
// the instruments in the dispatch table.
TEST_F(ProgramStartTest, TheWindowHasItsCommands) {
  ScriptedFrontEnd frontEnd(true);
  frontEnd.script = [](shell::Shell& shell) {
    for (const int id : {cmd::kReadFlytec, cmd::kReadIqCompeo, cmd::kReadAllFlytecTracks, cmd::kOpenLog,
                         cmd::kSaveLogAs, cmd::kOpenWaypoints, cmd::kSaveWaypointsAs, cmd::kSaveIgc,
                         cmd::kSaveIgcFromGps, cmd::kVerifyIgc, cmd::kRotateTrack, cmd::kSetTrackGapTime,
                         cmd::kCopyTrack}) {
      EXPECT_TRUE(shell.isEnabled(id)) << id;
    }
    EXPECT_TRUE(shell.access().dispatchTable().has(access::AccessType::DownloadTrackLog,
                                                   access::ProtocolType::FlytecIq));
    // The open command reaches its dialog (cancelled without a responder).
    shell.dispatch(cmd::kOpenLog);
    shell.dispatch(cmd::kExit);
  };
  EXPECT_EQ(shell::ProgramStart({}, frontEnd), 0);
  EXPECT_EQ(frontEnd.runs, 1);
  EXPECT_EQ(frontEnd.windowUi.fileDialogs().size(), 1u);
}

TEST_F(ProgramStartTest, WithoutDisplayItSaysSo) {
  ScriptedFrontEnd frontEnd(false);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(shell::ProgramStart({}, frontEnd), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), shell::kNoDisplayText);
  EXPECT_EQ(frontEnd.runs, 0);
}

TEST_F(ProgramStartTest, ParseMessagesGoThroughTheWindowsUi) {
  ScriptedFrontEnd frontEnd(true);
  const std::vector<std::string> arguments = {"/GPS=NOKIA", "/KML_LOG=a.kml"};
  EXPECT_EQ(shell::ProgramStart(arguments, frontEnd), 2);
  EXPECT_EQ(frontEnd.windowErr.str(), "Parsing command line: Bad GPS type\n");
  EXPECT_EQ(frontEnd.runs, 0);
}

// A line with /WIN=0 never waits for a click, not even for its own errors,
// wherever on the line the error is.
TEST_F(ProgramStartTest, ParseMessagesOfAHiddenLineGoToStandardError) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/WIN=0", "/GPS=NOKIA", "/KML_LOG=a.kml"},
        std::vector<std::string>{"/GPS=NOKIA", "/KML_LOG=a.kml", "/WIN=0"}}) {
    ScriptedFrontEnd frontEnd(true);
    EXPECT_EQ(shell::ProgramStart(arguments, frontEnd), 2);
    EXPECT_EQ(frontEnd.windowErr.str(), "");
    EXPECT_EQ(frontEnd.headlessErr.str(), "Parsing command line: Bad GPS type\n");
  }
}

// A hidden job runs without the window, even where one could open, and a
// batch run leaves the settings alone.
TEST_F(ProgramStartTest, HiddenBatchJobRunsHeadless) {
  ScriptedFrontEnd frontEnd(true);
  ::testing::internal::CaptureStderr();
  shell::ProgramStart({{"/KML_LOG=" + folder.file("a.kml"), "/WIN=0"}}, frontEnd);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(frontEnd.runs, 0);
  EXPECT_EQ(frontEnd.windowErr.str(), "") << "nothing went to the window";
  EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}
