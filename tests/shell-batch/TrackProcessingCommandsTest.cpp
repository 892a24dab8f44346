// The track processing commands of the Misc menu through the shell's
// dispatch on the headless front end: "Rotate Track" with its checks and
// its dialog, "Set track &gap filter time" and the speed analysis toggle.

#include "shell/TrackProcessingCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CommandTestSupport.h"
#include "core/Geodesy.h"
#include "shell/ProgramCommands.h"

using namespace logvane;
using logvane::testing::TestPoint;
using shell::SettingId;
using shell::ViewMode;
namespace cmd = logvane::shell::cmd;

namespace {

// Runs the commands through the shell's dispatch, so the whole program is set up in SetUp, after
// the base fixture has prepared the shell it is built on.
class TrackProcessingCommandsTest : public logvane::testing::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    program = std::make_unique<shell::ProgramCommands>(shell);
  }

  // Five points along the parallel 46.5 N from 8.0 E to 8.4 E.
  void holdLine(std::size_t count = 5) {
    // Points are added to whatever the log holds, so a caller must start with an empty log. The
    // altitudes differ by one from point to point, which lets a test notice points that were
    // swapped.
    core::TrackLog& log = shell.state().trackLog;
    for (std::size_t i = 0; i < count; ++i) {
      log.points.push_back(TestPoint(static_cast<std::uint32_t>(60 * i), 46.5, 8.0 + 0.1 * static_cast<double>(i),
                                     static_cast<std::int32_t>(10000 + i)));
    }
    log.points[0].flags = core::kSegmentStartFlag;
    // The source fields get values other than their defaults, so the rotation test can tell which
    // of them are kept and which are reset.
    log.source.logClass = 8;
    log.source.sourceKind = 5;
    log.source.hasPressureAltitude = true;
    log.source.productText = "Compeo+";
    showAndSelectAll(ViewMode::TrackLog);
  }

  std::unique_ptr<shell::ProgramCommands> program;
};

// Converts by way of radians, as core offers no shorter way here, so expected values can be
// written in degrees.
double Degrees(core::Semicircle value) { return core::SemicircleToRadians(value) / core::kDegreesToRadians; }

}  // namespace

TEST_F(TrackProcessingCommandsTest, RotateTrackChecks) {
  const struct {
    const char* name;
    // Brings the shell into the state that the check has to refuse. Each runs on an empty log with
    // the busy flag off.
    std::function<void()> prepare;
    const char* message;
  } cases[] = {
      {"busy",
       [this] {
         holdLine();
         shell.state().busy = true;
       },
       "Rotate track log: Busy GPS driver"},
      {"waypoint view",
       [this] {
         holdLine();
         shell.lists().showView(ViewMode::Waypoints, true);
       },
       "Rotate track log: Incorrect view mode"},
      {"no points", [this] { shell.lists().showView(ViewMode::TrackLog, true); },
       "Rotate track log: No positions loaded"},
      {"nothing selected",
       [this] {
         holdLine();
         // Showing the view again rebuilds the list and drops the selection that holdLine() made.
         shell.lists().showView(ViewMode::TrackLog, true);
       },
       "Rotate track log: No position(s) selected"},
      {"one point", [this] { holdLine(1); }, "Rotate track log: Only one position selected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one shell, and holdLine() only adds points, so both the log and the busy
    // flag have to be reset before each case.
    core::ClearTrackLog(shell.state().trackLog);
    shell.state().busy = false;
    const std::size_t before = ui.messages().size();
    c.prepare();
    shell.dispatch(cmd::kRotateTrack);
    ASSERT_EQ(ui.messages().size(), before + 1);
    EXPECT_EQ(shown().back(), c.message);
    // The check has to stop the command before its dialog opens. For the single point this is due
    // to the preselected Cancel.
    EXPECT_TRUE(ui.dialogs().empty());
  }
  // The single point's question: OK/Cancel with Cancel preselected.
  const ui::Message question = ui.messages().back();
  EXPECT_EQ(question.buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(question.icon, ui::Icon::Warning);
  EXPECT_EQ(question.defaultButton, 1);
}

// The selection turns so that the start goes to 0, 0 and the end onto the
// equator east of it; it replaces the log; the positions are offered again.
TEST_F(TrackProcessingCommandsTest, RotatedSelectionReplacesTheLog) {
  holdLine();
  // A copy of the points, needed because the rotation overwrites the log in the state.
  const std::vector<core::TrackPoint> before = shell.state().trackLog.points;
  int uses = 0;
  ui.setFormResponder([&uses](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto& rotate = dynamic_cast<shell::RotateTrackForm&>(form);
    ++uses;
    // The first use starts from the zero position and enters new ends. The second must find those
    // ends, written out in full, and then cancels.
    if (uses == 1) {
      EXPECT_EQ(rotate.startLatitude, "N 00  00  00.00");
      // The fields take several ways of writing a position: degrees and minutes with a letter for
      // the start, plain decimal degrees for the end. N 46 30 and 46.5 are the same latitude.
      rotate.startLatitude = "N 46 30";
      rotate.startLongitude = "E 8";
      rotate.endLatitude = "46.5";
      rotate.endLongitude = "8.4";
    } else {
      EXPECT_EQ(rotate.startLatitude, "N 46  30  00.00");
      EXPECT_EQ(rotate.endLongitude, "E 008  24  00.00");
      return ui::DialogResult::Cancel;
    }
    return ui::DialogResult::Ok;
  });
  shell.dispatch(cmd::kRotateTrack);
  ASSERT_EQ(uses, 1);
  const core::TrackLog& log = shell.state().trackLog;
  ASSERT_EQ(log.points.size(), 5u);
  EXPECT_NEAR(Degrees(log.points[0].latitude), 0.0, 1e-6);
  EXPECT_NEAR(Degrees(log.points[0].longitude), 0.0, 1e-6);
  EXPECT_NEAR(Degrees(log.points[4].latitude), 0.0, 1e-6);
  // 0.4 degrees of longitude at 46.5 N on the unit sphere.
  const double expected = std::acos(std::pow(std::sin(46.5 * core::kDegreesToRadians), 2) +
                                    std::pow(std::cos(46.5 * core::kDegreesToRadians), 2) *
                                        std::cos(0.4 * core::kDegreesToRadians)) /
                          core::kDegreesToRadians;
  // The rotation keeps distances, so the end lies as far from 0, 0 as it did from the start. The
  // cosine rule on the sphere gives about 0.275 degrees, less than 0.4 because parallels shrink
  // towards the pole.
  EXPECT_NEAR(Degrees(log.points[4].longitude), expected, 1e-6);
  EXPECT_LT(Degrees(log.points[2].latitude), 0.0) << "a parallel runs south of the great circle of its ends";
  // Only the positions may change. Times, altitudes and the segment flag of the first point go
  // over unaltered.
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(log.points[i].time, before[i].time);
    EXPECT_EQ(log.points[i].gpsAltitude, before[i].gpsAltitude);
    EXPECT_EQ(log.points[i].flags, before[i].flags);
  }
  EXPECT_TRUE(log.source.hasPressureAltitude);
  // The result no longer counts as the instrument's log: product text, kind 5 and class 8 are
  // reset, while the mark for pressure altitude stays.
  EXPECT_EQ(log.source.productText, "");
  EXPECT_EQ(log.source.sourceKind, 0);
  EXPECT_EQ(log.source.logClass, 0);
  EXPECT_FALSE(log.saved);
  EXPECT_EQ(ui.rowCount(), 5) << "the view shows the new log";

  // Cancel at the next use changes nothing.
  showAndSelectAll(ViewMode::TrackLog);
  // log is a reference to the live state, so the comparison after Cancel needs a copy.
  const std::vector<core::TrackPoint> rotated = log.points;
  shell.dispatch(cmd::kRotateTrack);
  EXPECT_EQ(uses, 2);
  EXPECT_EQ(log.points, rotated);
  // Cancel leaves the remembered rotation as it was, so the end entered at the first use, 8.4
  // degrees east, is still there.
  EXPECT_EQ(program->processing().lastRotation().end.longitude,
            core::RadiansToSemicircle(8.4 * core::kDegreesToRadians));
}

TEST_F(TrackProcessingCommandsTest, SetTrackGapTime) {
  ASSERT_TRUE(shell.isEnabled(cmd::kSetTrackGapTime));
  const struct {
    std::optional<std::string> typed;  // nothing: the dialog as it opens
    ui::DialogResult pressed;
    // The expected setting after the case. The cases build on each other: 30 minutes are stored as
    // 1800 s, and the cancelled 45 has to leave those 1800 in place. The first case confirms the
    // opening value of 20 minutes, 1200 s, and the last shows that blanks around the number are
    // accepted.
    std::uint32_t seconds;
  } cases[] = {
      {std::nullopt, ui::DialogResult::Ok, 1200},
      {"30", ui::DialogResult::Ok, 1800},
      {"45", ui::DialogResult::Cancel, 1800},
      {" 2 ", ui::DialogResult::Ok, 120},
  };
  for (const auto& c : cases) {
    ui.setFormResponder([&c](ui::Form& form) -> std::optional<ui::DialogResult> {
      auto& gap = dynamic_cast<shell::TrackGapTimeForm&>(form);
      // Leaves the field and the button as the dialog opens, which accepts the current value.
      if (!c.typed) return std::nullopt;
      gap.minutes = *c.typed;
      return c.pressed;
    });
    shell.dispatch(cmd::kSetTrackGapTime);
    EXPECT_EQ(shell.state().settings.number(SettingId::TrackGapTime), c.seconds);
  }
  // With 2 minutes a gap of 121 s splits, one of 120 s does not.
  EXPECT_EQ(core::BuildPartTable(std::vector<core::TrackPoint>{TestPoint(0), TestPoint(120), TestPoint(241)},
                                 shell.state().settings.number(SettingId::TrackGapTime))
                .size(),
            2u);
}

TEST_F(TrackProcessingCommandsTest, SpeedAnalysisToggle) {
  EXPECT_EQ(ui.commandChecked(cmd::kTrackLogFilter), true) << "LogFilter is 1 by default";
  // Two dispatches in a row go from on to off and back. The setting and the check mark in the menu
  // are compared after each, since both have to change together.
  shell.dispatch(cmd::kTrackLogFilter);
  EXPECT_EQ(shell.state().settings.number(SettingId::LogFilter), 0u);
  EXPECT_EQ(ui.commandChecked(cmd::kTrackLogFilter), false);
  shell.dispatch(cmd::kTrackLogFilter);
  EXPECT_EQ(shell.state().settings.number(SettingId::LogFilter), 1u);
  EXPECT_EQ(ui.commandChecked(cmd::kTrackLogFilter), true);
}
