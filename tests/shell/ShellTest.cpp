#include "shell/Shell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/support/TestFolder.h"
#include "shell/DebugCommands.h"
#include "sim/harness/PseudoTerminal.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using namespace std::chrono_literals;
using shell::SettingId;
using shell::ViewMode;
using logvane::testing::InodeOf;
using logvane::testing::ReadAll;
using logvane::testing::TestFolder;
using logvane::testing::WriteAll;
namespace cmd = logvane::shell::cmd;

namespace {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteAll(settingsFile(), "PortName=/dev/ttyS3\nLogFilter=1\n");
    ASSERT_EQ(shell.initialise(location), 0);
  }

  std::string settingsFile() const { return location.userFile; }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const ui::Message& m : ui.messages()) out.push_back(m.caption + ": " + m.text);
    return out;
  }

  // Starts an access whose routine runs until it is asked to stop.
  void startLongAccess() {
    ASSERT_EQ(pty.open(), 0) << pty.error();
    shell.access().dispatchTable().set(
        access::AccessType::DownloadTrackLog, access::ProtocolType::FlytecIq,
        [this](access::AccessBlock& block) {
          block.reportStatus("Reading track log");
          running = true;
          while (!block.abortRequested()) std::this_thread::sleep_for(1ms);
          block.complete(-1);
        });
    access::AccessRequest request;
    request.accessType = access::AccessType::DownloadTrackLog;
    request.protocolType = access::ProtocolType::FlytecIq;
    request.portName = pty.path();
    request.completion = [this](access::AccessResult result) {
      completions.push_back(result.result);
      shell.state().busy = false;
    };
    ASSERT_EQ(shell.startAccess(std::move(request)), 0);
    while (!running) std::this_thread::sleep_for(1ms);
    shell.mainThread().drain();
  }

  TestFolder folder;
  shell::SettingsLocation location{folder.file("config/logvane/settings.ini"), {}};
  std::ostringstream err;
  ui::headless::HeadlessUi ui{err};
  sim::PseudoTerminal pty;
  std::atomic<bool> running{false};
  std::vector<int> completions;
  shell::Shell shell{ui};
};

}  // namespace

TEST_F(ShellTest, InitialisationSetsCheckMarksListAndTitle) {
  EXPECT_EQ(ui.title(), "Logvane 4.43, /dev/ttyS3");
  EXPECT_EQ(ui.commandChecked(cmd::kTrackLogFilter), true);
  for (const int id : {cmd::kAddIgcToCompOut, cmd::kGarminUsbCheckWaypoints,
                       cmd::kGarminPowerOff, cmd::kFlymasterPowerOff}) {
    EXPECT_EQ(ui.commandChecked(id), false) << id;
  }
  EXPECT_EQ(shell.state().viewMode, ViewMode::TrackLog);
  EXPECT_EQ(ui.columns().size(), 7u);
  EXPECT_EQ(ui.rowCount(), 0);
  EXPECT_EQ(shell.state().trackLog.source.frSerial, "000");
  EXPECT_FALSE(shell.state().busy);
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(ShellTest, CommandsNotBuiltYetAreDisabled) {
  for (const int id : {cmd::kExit, cmd::kExitButton, cmd::kAbortTransfer, cmd::kSelectAll,
                       cmd::kUtmCheckBox, cmd::kViewTrackLog, cmd::kViewWaypoints,
                       cmd::kViewPilotList, cmd::kViewCtr, cmd::kSmallListSize,
                       cmd::kDefaultListSize, cmd::kLargeListSize, cmd::kShortTitle,
                       cmd::kDumpDebugData, cmd::kClearDebugData, cmd::kTrackLogFilter}) {
    EXPECT_TRUE(shell.isEnabled(id)) << id;
  }
  for (const int id : {cmd::kSaveLogKml, cmd::kSaveLogButton, cmd::kReadFlytec, cmd::kAbout,
                       cmd::kTest, cmd::kCopyTrack}) {
    EXPECT_FALSE(shell.isEnabled(id)) << id;
    shell.dispatch(id);
  }
  EXPECT_TRUE(ui.messages().empty());
  // A subsystem enables its command by handing in its handler.
  int runs = 0;
  shell.setCommand(cmd::kAbout, [&runs] { ++runs; });
  shell.dispatch(cmd::kAbout);
  EXPECT_EQ(runs, 1);
}

TEST_F(ShellTest, TogglesFlipTheirOptionAndCheckMark) {
  const std::pair<int, std::function<bool()>> table[] = {
      {cmd::kTrackLogFilter,
       [this] { return shell.state().settings.number(SettingId::LogFilter) != 0; }},
      {cmd::kAddIgcToCompOut,
       [this] { return shell.state().settings.number(SettingId::AddIgcToCompOut) != 0; }},
      {cmd::kGarminUsbCheckWaypoints,
       [this] { return shell.state().deviceOptions.garminUsbCheckWaypoints; }},
      {cmd::kGarminPowerOff, [this] { return shell.state().deviceOptions.garminPowerOff; }},
      {cmd::kFlymasterPowerOff, [this] { return shell.state().deviceOptions.flymasterPowerOff; }},
  };
  for (const auto& [id, option] : table) {
    const bool before = option();
    shell.dispatch(id);
    EXPECT_EQ(option(), !before) << id;
    EXPECT_EQ(ui.commandChecked(id), !before) << id;
    EXPECT_EQ(shell.isChecked(id), !before) << id;
    shell.dispatch(id);
    EXPECT_EQ(option(), before) << id;
  }
}

TEST_F(ShellTest, WindowTitleVariants) {
  shell::ProgramState& state = shell.state();
  EXPECT_EQ(shell::WindowTitle(state), "Logvane 4.43, /dev/ttyS3");
  shell.dispatch(cmd::kShortTitle);  // outside competition mode it changes nothing visible
  EXPECT_EQ(ui.title(), "Logvane 4.43, /dev/ttyS3");
  state.competitionMode = true;
  shell.dispatch(cmd::kShortTitle);
  EXPECT_EQ(ui.title(), "Logvane 4.43, /dev/ttyS3, Competition mode");
  shell.dispatch(cmd::kShortTitle);
  EXPECT_EQ(ui.title(), "Logvane 4.43, /dev/ttyS3, Comp. mode");
}

// Choosing the list size that is already in effect changes nothing.
TEST_F(ShellTest, ListSizeInEffectChangesNothing) {
  ui.setLargeWindowHeight(540);
  shell.dispatch(cmd::kDefaultListSize);
  EXPECT_EQ(ui.windowHeightChanges(), 0);
  shell.dispatch(cmd::kSmallListSize);
  EXPECT_EQ(ui.windowHeight(), 200);
  EXPECT_EQ(shell.state().windowHeight, 200);
  EXPECT_EQ(ui.windowHeightChanges(), 1);
  shell.dispatch(cmd::kSmallListSize);
  EXPECT_EQ(ui.windowHeightChanges(), 1);
  shell.dispatch(cmd::kLargeListSize);
  EXPECT_EQ(ui.windowHeight(), 540);
  // After the change the list shows the current view again.
  EXPECT_EQ(ui.columns().size(), 7u);
  EXPECT_EQ(ui.title(), "Logvane 4.43, /dev/ttyS3");
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(ShellTest, ViewCommandsAndUtmBox) {
  shell.state().waypoints.items.resize(2);
  shell.dispatch(cmd::kViewWaypoints);
  EXPECT_EQ(shell.state().viewMode, ViewMode::Waypoints);
  EXPECT_EQ(ui.rowCount(), 2);
  shell.utmClicked(true);
  EXPECT_EQ(ui.columns().size(), 8u);
  shell.dispatch(cmd::kSelectAll);
  EXPECT_EQ(ui.selectedRows(), (std::vector<int>{0, 1}));
  shell.dispatch(cmd::kViewCtr);
  EXPECT_EQ(shell.state().viewMode, ViewMode::Airspaces);
  EXPECT_EQ(ui.columns().size(), 5u);
  shell.utmClicked(false);  // neither the waypoint nor the track log view: no redisplay
  EXPECT_EQ(ui.columns().size(), 5u);
  shell.dispatch(cmd::kViewPilotList);
  EXPECT_EQ(ui.columns().size(), 4u);
  shell.dispatch(cmd::kViewTrackLog);
  EXPECT_EQ(ui.columns().size(), 7u) << "the box was cleared meanwhile";
}

// While an access runs, the commands that need the devices or the lists
// refuse with "Busy GPS driver" under their own captions.
TEST_F(ShellTest, BusyGpsDriverWhileAnAccessRuns) {
  startLongAccess();
  EXPECT_TRUE(shell.state().busy);
  EXPECT_EQ(ui.statusText(), "Reading track log");
  shell.dispatch(cmd::kViewWaypoints);
  shell.dispatch(cmd::kViewTrackLog);
  shell.dispatch(cmd::kSelectAll);
  shell.dispatch(cmd::kSmallListSize);
  EXPECT_EQ(shell.lists().viewCheck("Save track log", ViewMode::TrackLog), -1);
  EXPECT_EQ(shown(), (std::vector<std::string>{
                         "Change view mode: Busy GPS driver",
                         "Change view mode: Busy GPS driver",
                         "Select all items: Busy GPS driver",
                         "Set list size: Busy GPS driver",
                         "Save track log: Busy GPS driver",
                     }));
  EXPECT_EQ(shell.state().viewMode, ViewMode::TrackLog);
  EXPECT_EQ(ui.windowHeightChanges(), 0);
  // A second access is refused by the access layer itself.
  access::AccessRequest second;
  second.portName = pty.path();
  second.protocolType = access::ProtocolType::FlytecIq;
  EXPECT_EQ(shell.startAccess(std::move(second)), -1);
  EXPECT_EQ(shown().back(), "GPS access: Port/USB is being used");

  shell.dispatch(cmd::kAbortTransfer);
  EXPECT_FALSE(shell.state().busy);
  EXPECT_FALSE(shell.access().running());
  ASSERT_TRUE(shell.access().waitForWorkers(10s));
  shell.mainThread().drain();
  EXPECT_EQ(ui.statusText(), "Transfer aborted");
  EXPECT_EQ(completions, std::vector<int>{-1});
  // The lists are free again.
  const std::size_t before = ui.messages().size();
  shell.dispatch(cmd::kViewWaypoints);
  EXPECT_EQ(shell.state().viewMode, ViewMode::Waypoints);
  EXPECT_EQ(ui.messages().size(), before);
}

// "Abort transfer" when nothing runs does nothing at all.
TEST_F(ShellTest, AbortTransferWithoutAnAccessDoesNothing) {
  ui.setStatusText("Status");
  shell.dispatch(cmd::kAbortTransfer);
  shell.mainThread().drain();
  EXPECT_TRUE(ui.messages().empty()) << "not even \"Port not in use\"";
  EXPECT_EQ(ui.statusText(), "Status");
  EXPECT_FALSE(shell.state().busy);
}

// The status callback that clears the busy flag, for accesses without a
// completion receiver.
TEST_F(ShellTest, StatusLineThatClearsBusy) {
  shell.state().busy = true;
  shell.statusLineClearingBusy()("Track log erased");
  EXPECT_FALSE(shell.state().busy);
  EXPECT_EQ(ui.statusText(), "Track log erased");
  shell.instrumentLine()("LogIt");
  EXPECT_EQ(ui.instrumentText(), "LogIt");
}

// The exit processing runs once, whichever command asks for it.
TEST_F(ShellTest, ExitProcessingRunsOnce) {
  shell.dispatch(cmd::kTrackLogFilter);  // LogFilter 1 -> 0
  shell.state().trackLog.points.resize(5);
  // The log was not saved: the question comes first, and OK ends the program.
  ui.setResponder([](const ui::Message& m) -> std::optional<ui::Answer> {
    if (m.caption == "Unsaved track log") return ui::Answer::Ok;
    return std::nullopt;
  });
  shell.dispatch(cmd::kExit);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages().front().text, "Continue without saving current track log ?");
  EXPECT_TRUE(shell.quitRequested());
  EXPECT_EQ(shell.state().trackLog.count(), 0);
  EXPECT_EQ(ReadAll(settingsFile()), "PortName=/dev/ttyS3\nLogFilter=0\n");
  const ino_t saved = InodeOf(settingsFile());

  shell.state().settings.text(SettingId::IgcSite) = "after the end";
  shell.dispatch(cmd::kExitButton);
  shell.exitProcessing();
  EXPECT_EQ(InodeOf(settingsFile()), saved) << "saved once";
  // Nothing runs after the end.
  shell.dispatch(cmd::kShortTitle);
  shell.dispatch(cmd::kViewWaypoints);
  EXPECT_EQ(shell.state().viewMode, ViewMode::TrackLog);
  EXPECT_EQ(shell.exitCode(), 0);
}

TEST_F(ShellTest, ExitAbortsARunningAccess) {
  startLongAccess();
  shell.exitProcessing();
  EXPECT_FALSE(shell.state().busy);
  EXPECT_FALSE(shell.access().running());
  EXPECT_TRUE(shell.access().waitForWorkers(10s));
  EXPECT_TRUE(ui.messages().empty());
}

// A batch run leaves the stored settings untouched, whatever it changed.
TEST_F(ShellTest, BatchRunWritesNoSettings) {
  shell.state().batchJob = cmdline::BatchJob{};
  shell.dispatch(cmd::kTrackLogFilter);
  shell.state().settings.text(SettingId::IgcPilotName) = "Batch";
  const ino_t before = InodeOf(settingsFile());
  shell.exitProcessing();
  EXPECT_EQ(ReadAll(settingsFile()), "PortName=/dev/ttyS3\nLogFilter=1\n");
  EXPECT_EQ(InodeOf(settingsFile()), before);
  EXPECT_FALSE(shell.state().batchJob.has_value()) << "freed";
}

TEST_F(ShellTest, ExitCodeIsTheLastAccessFailedFlag) {
  shell.access().setLastAccessFailed(true);
  shell.exitProcessing();
  EXPECT_EQ(shell.exitCode(), 1);
}

TEST_F(ShellTest, DumpAndClearDebugData) {
  shell.dispatch(cmd::kDumpDebugData);
  EXPECT_EQ(shown(), std::vector<std::string>{"Save debug buffer: Buffer is empty"});
  EXPECT_TRUE(ui.fileDialogs().empty());

  shell.access().trace().TraceText("PBRSNP,*\r\n");
  shell.access().trace().TraceByte(0);
  const std::string target = folder.file("traces/dump");
  std::filesystem::create_directories(folder.file("traces"));
  ui.setFileResponder([target](const ui::FileDialogRequest&) {
    return ui::FileDialogResult{ui::FileDialogStatus::Chosen, target, 0};
  });
  shell.dispatch(cmd::kDumpDebugData);
  EXPECT_EQ(shown().back(), "Save debug buffer: File written");
  EXPECT_EQ(ui.messages().back().icon, ui::Icon::Information);
  EXPECT_EQ(ReadAll(target + ".log"), std::string("PBRSNP,*\r\n\0", 11));
  EXPECT_EQ(ui.fileDialogs()[0].title, "Save debug buffer");
  EXPECT_EQ(ui.fileDialogs()[0].filters[0].name, "Log files (*.log)");
  EXPECT_EQ(shell.state().settings.text(SettingId::TraceDir), folder.file("traces"));
  EXPECT_EQ(shell.access().trace().length(), 11) << "dumping keeps the trace";

  shell.dispatch(cmd::kClearDebugData);
  EXPECT_EQ(shell.access().trace().length(), 0);
}

TEST(ShellStart, ListLoadFailureEndsTheProgram) {
  // A list that refuses its columns.
  class RefusingUi : public ui::headless::HeadlessUi {
   public:
    using HeadlessUi::HeadlessUi;
    int loadColumns(const std::vector<ui::ListColumn>&) override { return -1; }
  };
  TestFolder folder;
  std::ostringstream err;
  RefusingUi ui(err);
  shell::Shell shell(ui);
  EXPECT_EQ(shell.initialise({folder.file("s.ini"), {}}), -1);
  EXPECT_EQ(err.str(), "GPS access dialog box setup: List box column load error\n");
  EXPECT_TRUE(shell.quitRequested());
}
