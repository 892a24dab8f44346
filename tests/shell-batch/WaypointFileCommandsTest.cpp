// The waypoint file commands with the program's own readers and writers:
// every format of the save list read back by the open command, and the
// "Modify waypoint ID" question of an interactive read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandTestSupport.h"
#include "formats/waypoints/WaypointFields.h"
#include "shell/WaypointCommands.h"

using namespace logvane;
using logvane::testing::ReadAll;
using logvane::testing::TestWaypoint;
using logvane::testing::WriteAll;
using shell::ViewMode;

namespace {

class WaypointFileCommandsTest : public logvane::testing::CommandFixture {
 protected:
  WaypointFileCommandsTest() : commands(shell) {}

  void answerIdQuestion(formats::waypoints::IdAnswer answer) {
    ui.setFormResponder([this, answer](ui::Form& form) -> std::optional<ui::DialogResult> {
      auto* question = dynamic_cast<formats::waypoints::ModifyWaypointIdForm*>(&form);
      if (question == nullptr) return std::nullopt;
      asked.push_back(question->idText);
      question->answer = answer;
      return ui::DialogResult::Ok;
    });
  }

  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const core::Waypoint& w : shell.state().waypoints.items) out.push_back(w.id);
    return out;
  }

  shell::TrackAndWaypointCommands commands;
  std::vector<std::string> asked;
};

}  // namespace

TEST_F(WaypointFileCommandsTest, EverySavedFormatIsReadBack) {
  std::vector<core::Waypoint> held = {TestWaypoint("TAKEOF", "NORTH SIDE"), TestWaypoint("LAND", "FIELD")};
  held[0].latitude = 554000000;
  held[0].longitude = -88000000;
  held[0].altitude = 1234;
  shell.state().waypoints.items = held;
  shell.lists().showView(ViewMode::Waypoints, true);
  // Ozi, UTM, Geographical, SeeYou, GPX, GoogleEarth.
  for (const int filter : {0, 1, 2, 4, 5, 6}) {
    SCOPED_TRACE(filter);
    const std::string path = folder.file("saved" + std::to_string(filter));
    ui.selectRow(0);
    ui.selectRow(1);
    chooseFile(path, filter);
    commands.waypoints.saveWaypointsAs();
    ASSERT_EQ(ui.statusText(), "2 waypoints written") << (ui.messages().empty() ? "" : ui.messages().back().text);
    const std::string saved = path + std::string(shell::SaveWaypointFormats()[filter].extension);
    ASSERT_FALSE(ReadAll(saved).empty());

    shell.state().waypoints.items.clear();
    chooseFile(saved, 5);  // all files: the content names the format
    commands.waypoints.openWaypointFile();
    EXPECT_EQ(ui.statusText(), "2 waypoints read");
    ASSERT_EQ(ids(), (std::vector<std::string>{"TAKEOF", "LAND"}));
    const core::Waypoint& first = shell.state().waypoints.items[0];
    EXPECT_NEAR(first.latitude, held[0].latitude, 2000);
    EXPECT_NEAR(first.longitude, held[0].longitude, 2000);
    EXPECT_EQ(first.altitude, 1234);
    EXPECT_EQ(shell.state().viewMode, ViewMode::Waypoints);
  }
}

TEST_F(WaypointFileCommandsTest, AnIdThatDoesNotFitIsAskedAbout) {
  const std::string path = folder.file("names.wpt");
  WriteAll(path,
           "OziExplorer Waypoint File Version 1.0\r\nWGS 84\r\nReserved 2\r\nReserved 3\r\n"
           "1,abc,45,7,0,3,1,3,0,65535,One,0,0,0,0\r\n"
           "2,Golden Gate,46,7,0,3,1,3,0,65535,Two,0,0,0,0\r\n");
  chooseFile(path, 0);
  answerIdQuestion(formats::waypoints::IdAnswer::Yes);
  commands.waypoints.openWaypointFile();
  EXPECT_EQ(asked, (std::vector<std::string>{"abc", "Golden Gate"}));
  EXPECT_EQ(ids(), (std::vector<std::string>{"ABC", "GOLDEN"}));

  // Without an answer the dialog closes as it opened: Cancel stops the read
  // and the list stays as it was.
  ui.setFormResponder({});
  commands.waypoints.openWaypointFile();
  EXPECT_EQ(shown().back(), "Decoding waypoint file: Bad line 5");
  EXPECT_EQ(ids(), (std::vector<std::string>{"ABC", "GOLDEN"}));
}
