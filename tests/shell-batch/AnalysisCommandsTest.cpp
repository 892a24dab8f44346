// The analysis commands through the shell's dispatch on the headless front
// end: "Set loop flight gap", Help's "&Test" with the synthetic test track,
// and the "Flight statistics" dialog of the save command.

#include "shell/AnalysisCommands.h"

#include <gtest/gtest.h>

#include <memory>

#include "CommandTestSupport.h"
#include "analysis/FlightStatisticsForm.h"
#include "shell/AnalysisDialogs.h"
#include "shell/ProgramCommands.h"
#include "shell/TrackView.h"

using namespace logvane;
using shell::SettingId;
using shell::ViewMode;
namespace cmd = logvane::shell::cmd;

namespace {

class AnalysisCommandsTest : public logvane::testing::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    program = std::make_unique<shell::ProgramCommands>(shell);
  }

  // Help's "&Test" on a file with this text.
  void runTest(const std::string& text) {
    const std::string path = folder.file("test.txt");
    logvane::testing::WriteAll(path, text);
    chooseFile(path, 0);
    shell.dispatch(cmd::kTest);
  }

  std::unique_ptr<shell::ProgramCommands> program;
};

TEST_F(AnalysisCommandsTest, SetLoopFlightGap) {
  ASSERT_TRUE(shell.isEnabled(cmd::kSetLoopFlightGap));
  EXPECT_EQ(shell.state().settings.number(SettingId::LoopFlightGap), 800u);
  const struct {
    std::vector<std::string> typed;  // one per OK; empty: the dialog as it opens
    ui::DialogResult pressed;
    std::uint32_t gap;
    std::vector<std::string> shown;
  } cases[] = {
      {{}, ui::DialogResult::Ok, 800, {}},
      {{"1200"}, ui::DialogResult::Ok, 1200, {}},
      {{" 0 "}, ui::DialogResult::Ok, 0, {}},
      {{"", "  ", "12x", "-3", "99999999999", "400"},
       ui::DialogResult::Ok,
       400,
       {"Set gap distance: Missing input", "Set gap distance: Missing input", "Set gap distance: Bad input",
        "Set gap distance: Bad input", "Set gap distance: Bad input"}},
      {{"900"}, ui::DialogResult::Cancel, 400, {}},
  };
  for (const auto& c : cases) {
    const std::size_t before = ui.messages().size();
    const std::string current = std::to_string(shell.state().settings.number(SettingId::LoopFlightGap));
    std::size_t next = 0;
    std::vector<std::string> fieldsAfterRefusal;
    ui.setFormResponder([&](ui::Form& form) -> std::optional<ui::DialogResult> {
      auto& gap = dynamic_cast<shell::LoopFlightGapForm&>(form);
      EXPECT_EQ(gap.dialogTitle(), "Loop flight gap distance");
      if (next > 0) fieldsAfterRefusal.push_back(gap.gap);
      if (c.typed.empty()) return std::nullopt;
      gap.gap = c.typed[next++];
      return c.pressed;
    });
    shell.dispatch(cmd::kSetLoopFlightGap);
    EXPECT_EQ(shell.state().settings.number(SettingId::LoopFlightGap), c.gap);
    std::vector<std::string> shownNow = shown();
    shownNow.erase(shownNow.begin(), shownNow.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(shownNow, c.shown);
    // After a refusal the field shows the gap in force again.
    for (const std::string& field : fieldsAfterRefusal) EXPECT_EQ(field, current);
  }
}

TEST_F(AnalysisCommandsTest, TestFileBuildsASyntheticTrack) {
  shell.state().trackLog.source.logClass = 7;
  shell.state().trackLog.source.timesAreUtc = true;
  shell.state().trackLog.source.productText = "Compeo+";
  runTest("analyze\r\n1000,0,4\r\n1000,1000,5\r\n");
  const core::TrackLog& log = shell.state().trackLog;
  ASSERT_EQ(log.points.size(), 10u);
  EXPECT_EQ(log.source.logClass, 0);
  EXPECT_FALSE(log.source.timesAreUtc);
  EXPECT_FALSE(log.source.hasPressureAltitude);
  EXPECT_EQ(log.source.productText, "");
  EXPECT_EQ(ui.statusText(), "10 positions computed");
  EXPECT_EQ(ui.rowCount(), 10);
  EXPECT_EQ(ui.fileDialogs().back().title, "Read test file");
}

TEST_F(AnalysisCommandsTest, TestFileThatDoesNothing) {
  for (const char* text : {"Analyze\n100,0,5\n", "analyze", "analyze\r\n\r\n", "analyse\n100,0,5\n",
                           "analyze\n100,0,0\n"}) {
    shell.state().trackLog.points.clear();
    runTest(text);
    EXPECT_TRUE(shell.state().trackLog.points.empty()) << text;
  }
  EXPECT_TRUE(ui.messages().empty());
  runTest("");
  EXPECT_EQ(shown().back(), "Reading test file: File is empty");
}

TEST_F(AnalysisCommandsTest, BadTestLineKeepsThePointsBefore) {
  runTest("analyze\n100,0,5\nfive,0,1\n100,0,5\n");
  EXPECT_EQ(shown().back(), "Decode file: Bad parameter");
  EXPECT_EQ(shell.state().trackLog.points.size(), 6u);
}

TEST_F(AnalysisCommandsTest, StatisticsDialogOfTheSelection) {
  runTest("analyze\n6000,0,60\n3000,5000,60\n0,0,60\n");
  ASSERT_EQ(shell.state().trackLog.points.size(), 181u);
  showAndSelectAll(ViewMode::TrackLog);
  std::string copied;
  ui.setFileResponder([this](const ui::FileDialogRequest& request) {
    EXPECT_EQ(request.title, "Save track for Wingbook");
    EXPECT_EQ(request.fileName, "2009-07-01_12-00");
    return std::optional<ui::FileDialogResult>(
        ui::FileDialogResult{ui::FileDialogStatus::Chosen, folder.file("flight"), 0});
  });
  ui.setFormResponder([&](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto& statistics = dynamic_cast<analysis::FlightStatisticsForm&>(form);
    EXPECT_EQ(statistics.summary().date, "2009-07-01");
    EXPECT_EQ(statistics.summary().duration, "0 : 03 : 00");
    // Copy waits for the worker; the synthetic flight takes far less.
    EXPECT_TRUE(statistics.copyToClipboard(ui, ui));
    statistics.description = "Near <the> lake";
    EXPECT_TRUE(statistics.save(ui));
    return ui::DialogResult::Ok;
  });
  shell.dispatch(cmd::kSaveLogKml);
  EXPECT_EQ(ui.dialogs().back(), "Flight statistics");
  const std::string text = ui.clipboardText();
  EXPECT_EQ(text.rfind("Flight statistics\r\n\r\nDate                 2009-07-01\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("Greatest distance using 5 points"), std::string::npos);
  EXPECT_EQ(shown().back(), "Save Wingbook track: Track saved (NO signature)");
  EXPECT_TRUE(shell.state().trackLog.saved);
  const std::string kml = logvane::testing::ReadAll(folder.file("flight.kml"));
  EXPECT_NE(kml.find("<description><![CDATA[Near &lt;the&gt; lake\r\n<pre>"), std::string::npos);
  EXPECT_EQ(kml.find("hash="), std::string::npos);
  EXPECT_EQ(shell.state().settings.text(SettingId::TrackLogDir), folder.path().string() + "/");
}

TEST_F(AnalysisCommandsTest, StatisticsRefusals) {
  const struct {
    const char* name;
    std::function<void()> prepare;
    std::string message;
  } cases[] = {
      {"busy", [this] { shell.state().busy = true; }, "Get flight statistics: Busy GPS driver"},
      {"waypoint view", [this] { shell.lists().showView(ViewMode::Waypoints, true); },
       "Get flight statistics: Incorrect view mode"},
      {"nine positions", [this] { runTest("analyze\n100,0,8\n"); showAndSelectAll(ViewMode::TrackLog); },
       "Initialize track statistics dialog box: Too few positions selected"},
  };
  for (const auto& c : cases) {
    runTest("analyze\n100,0,30\n");
    showAndSelectAll(ViewMode::TrackLog);
    shell.state().busy = false;
    c.prepare();
    shell.dispatch(cmd::kSaveLogKml);
    ASSERT_FALSE(ui.messages().empty()) << c.name;
    EXPECT_EQ(shown().back(), c.message) << c.name;
    shell.state().busy = false;
  }
  EXPECT_TRUE(ui.dialogs().empty() || ui.dialogs().back() != "Flight statistics");
}

}  // namespace

// The courses the statistics found are drawn by the next track view of a
// selection that holds them, and by none once the log has changed.
TEST_F(AnalysisCommandsTest, TrackViewDrawsTheCoursesOfTheStatistics) {
  runTest("analyze\n6000,0,60\n3000,5000,60\n0,0,60\n");
  showAndSelectAll(ViewMode::TrackLog);
  shell.dispatch(cmd::kSaveLogKml);
  ASSERT_EQ(ui.dialogs().back(), "Flight statistics");
  const analysis::OptimisedCourse& course = shell.state().optimisedCourse;
  ASSERT_EQ(course.freeDistance.size(), 5u);
  ASSERT_EQ(course.triangle.size(), 3u);

  showAndSelectAll(ViewMode::TrackLog);
  shell.dispatch(cmd::kShowTrack);
  std::shared_ptr<shell::TrackView> view = ui.trackView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->courses().size(), 2u);
  EXPECT_FALSE(view->courses()[0].closed);
  EXPECT_TRUE(view->courses()[1].closed);
  const core::PlanePoint corner = view->project({course.triangle[0].latitude, course.triangle[0].longitude});
  EXPECT_DOUBLE_EQ(view->courses()[1].turnPoints[0].x, corner.x);
  EXPECT_DOUBLE_EQ(view->courses()[1].turnPoints[0].y, corner.y);

  // Another flight: its points are not those of the courses.
  runTest("analyze\n4000,1000,60\n0,0,60\n");
  showAndSelectAll(ViewMode::TrackLog);
  shell.dispatch(cmd::kShowTrack);
  view = ui.trackView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->courses().empty());
}
