#include "shell/WaypointCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandTestSupport.h"

using namespace logvane;
using access::AccessType;
using access::ProtocolType;
using logvane::testing::ReadAll;
using logvane::testing::TestWaypoint;
using logvane::testing::WriteAll;
using shell::SettingId;
using shell::ViewMode;

namespace {

std::vector<std::string> Ids(const core::WaypointList& list) {
  std::vector<std::string> ids;
  for (const core::Waypoint& w : list.items) ids.push_back(w.id + "/" + w.comment);
  return ids;
}

// A reader of the tests: one waypoint per line, "ID comment".
std::int32_t ReadLines(ui::Ui&, std::string& text, bool, std::vector<core::Waypoint>& out) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::size_t blank = line.find(' ');
    out.push_back(TestWaypoint(line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1)));
    start = end + 1;
  }
  return static_cast<std::int32_t>(out.size());
}

int WriteIds(ui::MessageBoxes&, std::span<const core::Waypoint> waypoints, std::string& text) {
  for (const core::Waypoint& w : waypoints) text += w.id + "\n";
  return 0;
}

class WaypointCommandsTest : public logvane::testing::CommandFixture {
 protected:
  WaypointCommandsTest() : commands(shell, Formats()) {}

  static shell::FileFormats Formats() {
    shell::FileFormats formats = shell::StandardFileFormats();
    formats.waypointReader = ReadLines;
    formats.waypointWriters[static_cast<int>(shell::WaypointFormat::Ozi)] = WriteIds;
    return formats;
  }

  void holdWaypoints(std::vector<core::Waypoint> waypoints) {
    shell.state().waypoints.capacity = waypoints.size();
    shell.state().waypoints.items = std::move(waypoints);
    shell.lists().showView(ViewMode::Waypoints, true);
  }

  shell::TrackAndWaypointCommands commands;
  shell::WaypointCommands& waypoints = commands.waypoints;
};

}  // namespace

// No confirmation; the selected IDs are emptied, then every waypoint with
// an empty ID goes, also one that had none before.
TEST_F(WaypointCommandsTest, DeleteRule) {
  holdWaypoints({TestWaypoint("A"), TestWaypoint(""), TestWaypoint("B"), TestWaypoint("C"), TestWaypoint("D")});
  ui.selectRow(2);
  ui.selectRow(4);
  waypoints.deleteWaypoints();
  EXPECT_EQ(Ids(shell.state().waypoints), (std::vector<std::string>{"A/", "C/"}));
  EXPECT_EQ(ui.rowCount(), 2);
  EXPECT_TRUE(ui.selectedRows().empty());
  EXPECT_TRUE(ui.messages().empty());

  waypoints.deleteWaypoints();  // nothing selected
  holdWaypoints({});
  waypoints.deleteWaypoints();
  shell.lists().showView(ViewMode::TrackLog, true);
  waypoints.deleteWaypoints();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Delete waypoint(s): No waypoint selected",
                                               "Delete waypoint(s): No waypoints in list",
                                               "Delete waypoint(s): Incorrect view mode"}));
}

// Reading into a held list asks to append (Yes preselected): the new ones
// are inserted with the duplicate-ID question; No replaces the list.
TEST_F(WaypointCommandsTest, AppendQuestion) {
  const std::string path = folder.file("alps.wpt");
  WriteAll(path, "X new\nY why");
  chooseFile(path, 0);
  shell.state().waypoints.sourceText = "Compeo";
  waypoints.openWaypointFile();  // an empty list takes them without a question
  EXPECT_EQ(Ids(shell.state().waypoints), (std::vector<std::string>{"X/new", "Y/why"}));
  EXPECT_TRUE(shell.state().waypoints.sourceText.empty());
  EXPECT_EQ(ui.statusText(), "2 waypoints read");
  EXPECT_EQ(ui.instrumentText(), path);
  EXPECT_TRUE(ui.messages().empty());

  holdWaypoints({TestWaypoint("A", "old"), TestWaypoint("X", "old")});
  waypoints.openWaypointFile();
  EXPECT_EQ(Ids(shell.state().waypoints), (std::vector<std::string>{"A/old", "X/new", "Y/why"}));
  EXPECT_EQ(shown(), (std::vector<std::string>{"Read waypoint file: Append new waypoints to existing list ?",
                                               "Insert waypoint: Waypoint X already exists, overwrite ?"}));
  EXPECT_EQ(ui.messages()[0].buttons, ui::Buttons::YesNo);

  // Declining the overwrite keeps both records with that ID.
  holdWaypoints({TestWaypoint("A", "old"), TestWaypoint("X", "old")});
  answerWith([](const ui::Message& m) -> std::optional<ui::Answer> {
    if (m.caption == "Insert waypoint") return ui::Answer::No;
    return std::nullopt;
  });
  waypoints.openWaypointFile();
  EXPECT_EQ(Ids(shell.state().waypoints), (std::vector<std::string>{"A/old", "X/old", "X/new", "Y/why"}));

  answerWith([](const ui::Message&) { return std::optional<ui::Answer>(ui::Answer::No); });
  waypoints.openWaypointFile();
  EXPECT_EQ(Ids(shell.state().waypoints), (std::vector<std::string>{"X/new", "Y/why"}));
  EXPECT_EQ(shell.state().viewMode, ViewMode::Waypoints);
  EXPECT_EQ(ui.rowCount(), 2);
}

TEST_F(WaypointCommandsTest, SaveSelectedWaypoints) {
  holdWaypoints({TestWaypoint("A"), TestWaypoint("B"), TestWaypoint("C")});
  waypoints.saveWaypointsAs();
  ui.selectRow(0);
  ui.selectRow(2);
  chooseFile(folder.file("out"), 0);
  waypoints.saveWaypointsAs();
  EXPECT_EQ(ReadAll(folder.file("out.wpt")), "A\nC\n");
  EXPECT_EQ(ui.statusText(), "2 waypoints written");
  chooseFile(folder.file("out.mps"), 3);
  waypoints.saveWaypointsAs();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Save waypoints: No waypoints selected",
                                               "Save waypoints: File written",
                                               "Save waypoints: The MapSource format is not yet supported"}));
  EXPECT_EQ(shell.state().settings.number(SettingId::WptExportExt), 4u);
}

TEST_F(WaypointCommandsTest, DownloadIsTakenOverAndUploadNeedsASelection) {
  setRoutine(AccessType::DownloadWaypoints, ProtocolType::FlytecIq, [](access::AccessBlock& block) {
    block.data = std::vector<core::Waypoint>{TestWaypoint("T01", "Takeoff"), TestWaypoint("L01", "Landing")};
    block.count = 2;
    block.complete(0);
  });
  shell.lists().showView(ViewMode::TrackLog, true);
  ASSERT_EQ(waypoints.downloadWaypoints(ProtocolType::FlytecIq), 0);
  finishAccess();
  EXPECT_EQ(Ids(shell.state().waypoints), (std::vector<std::string>{"T01/Takeoff", "L01/Landing"}));
  EXPECT_EQ(shell.state().waypoints.capacity, 2u);
  EXPECT_EQ(shell.state().viewMode, ViewMode::Waypoints);
  EXPECT_EQ(waypoints.downloadWaypoints(ProtocolType::LogIt), -1);

  std::vector<core::Waypoint> sent;
  setRoutine(AccessType::UploadWaypoints, ProtocolType::FlytecIq, [&sent](access::AccessBlock& block) {
    sent = std::any_cast<std::vector<core::Waypoint>>(block.data);
    block.complete(0);
  });
  waypoints.uploadWaypoints(ProtocolType::FlytecIq, core::CommentMode::IdOnly);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Upload waypoints: No waypoints selected"}));
  ui.selectRow(1);
  waypoints.uploadWaypoints(ProtocolType::FlytecIq, core::CommentMode::IdOnly);
  finishAccess();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].comment, "L01");
  EXPECT_FALSE(shell.state().busy);
}
