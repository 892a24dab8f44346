// "&Show track" through the shell's dispatch on the headless front end: its
// checks and messages, the view it hands to the window, the window replaced
// by the next view, and the rows the window highlights.

#include "shell/TrackViewCommands.h"

#include <gtest/gtest.h>

#include <memory>

#include "CommandTestSupport.h"
#include "shell/ProgramCommands.h"

using namespace logvane;
using logvane::testing::TestPoint;
using shell::ViewMode;
namespace cmd = logvane::shell::cmd;

namespace {

class TrackViewCommandsTest : public logvane::testing::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    program = std::make_unique<shell::ProgramCommands>(shell);
  }

  void holdLine(std::size_t count) {
    core::TrackLog& log = shell.state().trackLog;
    for (std::size_t i = 0; i < count; ++i) {
      log.points.push_back(TestPoint(static_cast<std::uint32_t>(60 * i), 46.5 + 0.01 * static_cast<double>(i),
                                     8.0 + 0.02 * static_cast<double>(i)));
    }
    if (count > 0) log.points[0].flags = core::kSegmentStartFlag;
    showAndSelectAll(ViewMode::TrackLog);
  }

  std::unique_ptr<shell::ProgramCommands> program;
};

}  // namespace

TEST_F(TrackViewCommandsTest, ChecksBeforeTheWindow) {
  EXPECT_TRUE(shell.isEnabled(cmd::kShowTrack));
  const struct {
    const char* name;
    std::function<void()> prepare;
    const char* message;  // nullptr: ends silently
  } cases[] = {
      {"busy",
       [this] {
         holdLine(5);
         shell.state().busy = true;
       },
       "Show track: Busy GPS driver"},
      {"waypoint view",
       [this] {
         holdLine(5);
         shell.lists().showView(ViewMode::Waypoints, true);
       },
       "Show track: Incorrect view mode"},
      {"no points", [this] { shell.lists().showView(ViewMode::TrackLog, true); }, nullptr},
      {"nothing selected",
       [this] {
         holdLine(5);
         shell.lists().showView(ViewMode::TrackLog, true);
       },
       "Show track: No positions selected"},
      {"one point", [this] { holdLine(1); }, "Show track: Less than 2 positions selected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An open window goes first, whatever the checks say.
    ui.showTrackView(std::make_shared<shell::TrackView>(std::vector<core::TrackPoint>{TestPoint(0)}));
    core::ClearTrackLog(shell.state().trackLog);
    shell.state().busy = false;
    const std::size_t before = ui.messages().size();
    c.prepare();
    shell.dispatch(cmd::kShowTrack);
    EXPECT_EQ(ui.trackView(), nullptr);
    if (c.message == nullptr) {
      EXPECT_EQ(ui.messages().size(), before);
    } else {
      ASSERT_EQ(ui.messages().size(), before + 1);
      EXPECT_EQ(shown().back(), c.message);
      EXPECT_EQ(ui.messages().back().icon, ui::Icon::Stop);
    }
  }
}

// The selected rows become the view; showing again replaces it with the new
// selection; the view knows each point's row.
TEST_F(TrackViewCommandsTest, ShowsTheSelectionAndReplacesTheWindow) {
  holdLine(8);
  shell.dispatch(cmd::kShowTrack);
  const std::shared_ptr<shell::TrackView> first = ui.trackView();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->points().size(), 8u);
  EXPECT_TRUE(ui.messages().empty());

  shell.lists().showView(ViewMode::TrackLog, true);
  ui.selectRow(2);
  ui.selectRow(3);
  ui.selectRow(6);
  shell.dispatch(cmd::kShowTrack);
  const std::shared_ptr<shell::TrackView> second = ui.trackView();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  ASSERT_EQ(second->points().size(), 3u);
  EXPECT_EQ(std::vector<std::int32_t>(second->trackIndices().begin(), second->trackIndices().end()),
            (std::vector<std::int32_t>{2, 3, 6}));
  // The second point is the projection of row 3.
  const core::TrackPoint& row3 = shell.state().trackLog.points[3];
  const core::PlanePoint expected = second->project({row3.latitude, row3.longitude});
  EXPECT_DOUBLE_EQ(second->points()[1].x, expected.x);
  EXPECT_DOUBLE_EQ(second->points()[1].y, expected.y);

  // The rows the list selects, for the highlight; none outside the track
  // log view.
  EXPECT_EQ(shell::SelectedTrackRows(shell), (std::vector<std::int32_t>{2, 3, 6}));
  shell.lists().showView(ViewMode::Waypoints, true);
  EXPECT_TRUE(shell::SelectedTrackRows(shell).empty());
}
