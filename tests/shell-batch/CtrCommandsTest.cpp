// The CTR menu on the headless front end: OpenAir files read into the
// airspace view and written back, the edit dialog, new and delete, the
// outline as waypoints and track log, and the start and completion of the
// airspace transfers.

#include "shell/CtrCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CommandTestSupport.h"
#include "access/AccessBlock.h"
#include "airspace/CtrNoticeForm.h"
#include "airspace/CtrOutline.h"
#include "airspace/OpenAirReader.h"
#include "airspace/OpenAirWriter.h"
#include "shell/CtrDialogs.h"
#include "shell/ProgramCommands.h"

using namespace logvane;
using logvane::testing::ReadAll;
using logvane::testing::WriteAll;
using shell::ViewMode;
namespace cmd = logvane::shell::cmd;

namespace {

const std::string kShared = std::string(LOGVANE_SHARED_DATA) + "/openair/";

constexpr char kThree[] =
    "AN ZONE\nAL GND\nAH FL 95\nDP 47N 8E\nDP 47.1N 8E\nDP 47.1N 8.1E\n"
    "AN ZONE\nV X=46N 7E\nDC 2\n"
    "AN ZONE\nAL 1500 ft\nAH 2000m\nV D=-\nV X=45N 6E\nDA 3,10,100\n";

class CtrCommandsTest : public logvane::testing::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    program = std::make_unique<shell::ProgramCommands>(shell);
  }

  airspace::CtrList& ctrs() { return shell.state().ctrs; }

  // Reads the file through the menu command, answering the questions.
  void readFile(const std::string& path, ui::Answer keep = ui::Answer::Yes, ui::Answer fix = ui::Answer::No) {
    chooseFile(path, 0);
    answerWith([=](const ui::Message& m) -> std::optional<ui::Answer> {
      if (m.text == "Keep current CTR list ?") return keep;
      if (m.text == "Fix name by appending number ?") return fix;
      return std::nullopt;
    });
    shell.dispatch(cmd::kCtrReadFile);
  }

  std::string writeText(const std::string& name, const std::string& text) {
    const std::string path = folder.file(name);
    WriteAll(path, text);
    return path;
  }

  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const airspace::Ctr& ctr : ctrs()) out.push_back(ctr.name);
    return out;
  }

  std::unique_ptr<shell::ProgramCommands> program;
};

TEST_F(CtrCommandsTest, ASharedFileIsReadIntoTheAirspaceView) {
  readFile(kShared + "airscore_hg-worlds-2019_openair.txt");
  EXPECT_EQ(ctrs().size(), 21u);
  EXPECT_EQ(ui.statusText(), "21 CTRs read");
  EXPECT_EQ(ui.instrumentText(), kShared + "airscore_hg-worlds-2019_openair.txt");
  EXPECT_EQ(shell.state().viewMode, ViewMode::Airspaces);
  ASSERT_EQ(ui.rowCount(), 21);
  ASSERT_EQ(ui.columns().size(), 5u);
  EXPECT_EQ(ui.columns()[1].name, "Floor (Remark)");
  EXPECT_EQ(ui.cell(0, 0), ctrs()[0].name);
  EXPECT_EQ(ui.cell(0, 1), ctrs()[0].floor);
  EXPECT_EQ(ui.cell(0, 2), ctrs()[0].ceiling);
  EXPECT_EQ(ui.cell(0, 3), "200");
  EXPECT_EQ(ui.cell(0, 4), std::to_string(ctrs()[0].segments.size()));
  const std::vector<ui::FileDialogRequest> dialogs = ui.fileDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Read CTR");
  EXPECT_EQ(dialogs[0].filters[0].name, "OpenAir files (*.txt)");
  shell.dispatch(cmd::kSelectAll);
  EXPECT_EQ(ui.selectedRows().size(), 21u);
  EXPECT_EQ(shell.state().settings.text(shell::SettingId::CtrDir), kShared.substr(0, kShared.size() - 1));
}

TEST_F(CtrCommandsTest, ASecondFileGoesInFrontOrReplacesTheListAndEqualNamesAreNumbered) {
  const std::string three = writeText("three.txt", kThree);
  readFile(three, ui::Answer::Yes, ui::Answer::Yes);
  EXPECT_EQ(names(), (std::vector<std::string>{"ZONE", "ZONE(1)", "ZONE(2)"}));
  const std::string other = writeText("other.txt", "AN Other\nDP 1N 1E\n");
  readFile(other, ui::Answer::Yes);
  EXPECT_EQ(names(), (std::vector<std::string>{"Other", "ZONE", "ZONE(1)", "ZONE(2)"}));
  readFile(other, ui::Answer::No);
  EXPECT_EQ(names(), (std::vector<std::string>{"Other"}));
  readFile(three, ui::Answer::No, ui::Answer::No);
  EXPECT_EQ(names(), (std::vector<std::string>{"ZONE", "ZONE", "ZONE"}));
}

TEST_F(CtrCommandsTest, RefusedAndEmptyFilesLeaveTheListAsItWas) {
  readFile(writeText("one.txt", "AN One\nDP 1N 1E\n"));
  ASSERT_EQ(ctrs().size(), 1u);
  readFile(kShared + "xcsoar_openair_2.txt");
  readFile(writeText("empty.txt", ""));
  EXPECT_EQ(names(), (std::vector<std::string>{"One"}));
  const std::vector<std::string> messages = shown();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2], "Parsing CTR buffer: Bad position format on line 13");
  EXPECT_EQ(messages.back(), "Reading CTR file: File is empty");
}

TEST_F(CtrCommandsTest, DroppedAirspacesAreNoticedUntilTheSkipBoxIsChecked) {
  std::vector<std::string> notices;
  ui.setFormResponder([&](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto& notice = dynamic_cast<airspace::CtrNoticeForm&>(form);
    notices.push_back(notice.text());
    notice.skipFurther = true;
    return ui::DialogResult::Ok;
  });
  readFile(writeText("dy.txt", "AN One\nDP 1N 1E\nAN Two\nDP 2N 2E\nDY\nAN Three\nDP 3N 3E\nDY\nAN Four\nDP 4N 4E\n"));
  EXPECT_EQ(notices, (std::vector<std::string>{"CTR at line 3:  DY record (not implemented)"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"One", "Four"}));
  EXPECT_EQ(ui.statusText(), "4 CTRs read");
}

TEST_F(CtrCommandsTest, WriteCtrFileWritesTheSelectedAirspacesAsOpenAir) {
  readFile(writeText("three.txt", kThree));
  shell.lists().showView(ViewMode::TrackLog, true);
  shell.dispatch(cmd::kCtrWriteFile);
  EXPECT_EQ(shown().back(), "Write CTR: Incorrect view mode");
  shell.lists().showView(ViewMode::Airspaces, true);
  shell.dispatch(cmd::kCtrWriteFile);
  EXPECT_EQ(shown().back(), "Write CTR: No CTR(s) selected");
  ui.selectRow(2);
  const std::string out = folder.file("out.txt");
  chooseFile(out, 0);
  shell.dispatch(cmd::kCtrWriteFile);
  const std::string text = ReadAll(out);
  EXPECT_EQ(text,
            "AN ZONE\r\nAL 1500 ft\r\nAH 2000m\r\nV D = -\r\nV X = 45:00:00.0 N   6:00:00.0 E\r\n"
            "DA 3.0002, 10.00, 100.00\r\n");
  EXPECT_EQ(ui.fileDialogs().back().title, "Save CTR(s)");
  EXPECT_EQ(ui.fileDialogs().back().filters[0].name, "CTR files (*.txt)");
}

TEST_F(CtrCommandsTest, EditCtrChecksItsFieldsAndReplacesTheAirspace) {
  readFile(writeText("three.txt", kThree));
  shell.dispatch(cmd::kCtrEdit);
  EXPECT_EQ(shown().back(), "Edit CTR: No CTR selected");
  ui.selectRow(1);
  struct Step {
    std::string distance;
    std::string text;
    std::string refusal;  // the message the step gets
  };
  const std::vector<Step> steps = {
      {"  ", "", "Edit CTR: Missing warning distance input"},
      {"12a", "", "Edit CTR: Bad warning distance format"},
      {"99999999999", "", "Edit CTR: Bad warning distance format"},
      {"500", "", "Edit CTR: Missing text"},
      {"500", "AN Circle\nDC 2\n", "Parsing CTR buffer: Missing centre for DC record (line 2)"},
      {" 750 ", "AN Circle\r\nV X=46N 7E\r\nDC 3\r\nAN Spare\r\nDP 1N 1E\r\n", ""},
  };
  std::size_t step = 0;
  std::string opened;
  std::string openedDistance;
  std::vector<std::string> refusals;
  ui.setFormResponder([&](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto& edit = dynamic_cast<shell::CtrEditForm&>(form);
    if (step == 0) {
      opened = edit.text;
      openedDistance = edit.warningDistance;
    } else {
      refusals.push_back(shown().back());
    }
    if (step == steps.size()) return ui::DialogResult::Cancel;
    edit.warningDistance = steps[step].distance;
    edit.text = steps[step].text;
    ++step;
    return ui::DialogResult::Ok;
  });
  shell.dispatch(cmd::kCtrEdit);
  EXPECT_TRUE(opened.starts_with("*Airspace name\r\nAN ZONE\r\n*Airspace floor (Remark)\r\nAL \r\n")) << opened;
  EXPECT_NE(opened.find("V X = 46:00:00.0 N   7:00:00.0 E\r\nDC 1.9998\r\n"), std::string::npos) << opened;
  EXPECT_EQ(openedDistance, "200");
  std::vector<std::string> expected;
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) expected.push_back(steps[i].refusal);
  EXPECT_EQ(refusals, expected);
  ASSERT_EQ(names(), (std::vector<std::string>{"ZONE", "Circle", "ZONE"}));
  EXPECT_EQ(ctrs()[1].warningDistance, 750);
  EXPECT_EQ(ctrs()[1].segments.at(0).radius, 5557);
  EXPECT_EQ(ui.cell(1, 3), "750");
}

TEST_F(CtrCommandsTest, NewCtrStartsFromTheTemplateAndGoesInFront) {
  readFile(writeText("one.txt", "AN One\nDP 1N 1E\n"));
  int rounds = 0;
  std::string opened;
  ui.setFormResponder([&](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto& edit = dynamic_cast<shell::CtrEditForm&>(form);
    if (rounds++ == 0) {
      opened = edit.text;
      return ui::DialogResult::Ok;  // the template alone has no segment
    }
    edit.text += "DP 2N 2E\r\n";
    return ui::DialogResult::Ok;
  });
  shell.dispatch(cmd::kCtrNew);
  EXPECT_EQ(opened, airspace::kNewCtrTemplate);
  EXPECT_EQ(rounds, 2);
  EXPECT_EQ(shown().back(), "Parsing CTR buffer: No segments in airspace (line 9)");
  EXPECT_EQ(names(), (std::vector<std::string>{"Put airspace name here", "One"}));
  EXPECT_EQ(ctrs()[0].floor, "Put floor remark here");
  EXPECT_EQ(ui.rowCount(), 2);
}

TEST_F(CtrCommandsTest, DeleteCtrsRemovesTheSelectedOnes) {
  readFile(writeText("three.txt", kThree), ui::Answer::Yes, ui::Answer::Yes);
  shell.dispatch(cmd::kCtrDelete);
  EXPECT_EQ(shown().back(), "Edit CTR: No CTR(s) selected");
  ui.selectRow(0);
  shell.dispatch(cmd::kCtrDelete);
  EXPECT_EQ(names(), (std::vector<std::string>{"ZONE(1)", "ZONE(2)"}));
  EXPECT_EQ(ui.rowCount(), 2);
}

TEST_F(CtrCommandsTest, ShowCtrAsWaypointsMakesTheOutlineTheWaypointsAndTheTrackLog) {
  readFile(writeText("three.txt", kThree));
  shell.dispatch(cmd::kCtrShowAsWaypoints);
  EXPECT_EQ(shown().back(), "Show CTR: No CTR selected");
  // An unsaved log is not replaced without the question.
  shell.state().trackLog.points.resize(3);
  ui.selectRow(1);
  answerWith([](const ui::Message& m) -> std::optional<ui::Answer> {
    if (m.text == "Continue without saving current track log ?") return ui::Answer::Cancel;
    return std::nullopt;
  });
  shell.dispatch(cmd::kCtrShowAsWaypoints);
  EXPECT_EQ(shell.state().trackLog.points.size(), 3u);
  EXPECT_EQ(shell.state().viewMode, ViewMode::Airspaces);
  answerWith([](const ui::Message&) -> std::optional<ui::Answer> { return ui::Answer::Ok; });
  shell.dispatch(cmd::kCtrShowAsWaypoints);
  EXPECT_EQ(shell.state().viewMode, ViewMode::Waypoints);
  ASSERT_EQ(shell.state().waypoints.items.size(), 37u);
  EXPECT_EQ(shell.state().waypoints.items[27].id, "CABABB");
  EXPECT_EQ(ui.rowCount(), 37);
  EXPECT_EQ(ui.cell(0, 0), "CABAAA");
  ASSERT_EQ(shell.state().trackLog.points.size(), 37u);
  EXPECT_EQ(shell.state().trackLog.points[5].latitude, shell.state().waypoints.items[5].latitude);
}

TEST_F(CtrCommandsTest, WriteCtrGpxWritesOneTrackPerSelectedAirspace) {
  readFile(writeText("three.txt", kThree), ui::Answer::Yes, ui::Answer::Yes);
  const std::string out = folder.file("ctr.gpx");
  chooseFile(out, 0);
  shell.dispatch(cmd::kCtrWriteGpx);
  std::string text = ReadAll(out);
  EXPECT_TRUE(text.ends_with("  </metadata>\r\n</gpx>\r\n")) << text;
  EXPECT_EQ(text.find("<bounds"), std::string::npos) << "no bounds without a point";
  EXPECT_TRUE(shell.state().trackLog.points.empty());
  ui.selectRow(0);
  ui.selectRow(2);
  answerWith([](const ui::Message& m) -> std::optional<ui::Answer> {
    if (m.text == "File already exists, overwrite ?") return ui::Answer::Ok;
    return std::nullopt;
  });
  shell.dispatch(cmd::kCtrWriteGpx);
  text = ReadAll(out);
  EXPECT_EQ(ui.statusText(), out + " written");
  EXPECT_EQ(ui.fileDialogs().back().title, "Save CTR(s)");
  EXPECT_EQ(ui.fileDialogs().back().filters[0].name, "CTR files (*.gpx)");
  std::size_t tracks = 0;
  for (std::size_t at = text.find("<trk>"); at != std::string::npos; at = text.find("<trk>", at + 1)) ++tracks;
  EXPECT_EQ(tracks, 2u);
  EXPECT_NE(text.find("<name>ZONE</name>"), std::string::npos);
  EXPECT_NE(text.find("<name>ZONE(2)</name>"), std::string::npos);
  EXPECT_NE(text.find("<ele>2000.000000</ele>"), std::string::npos);
  EXPECT_NE(text.find("<gpxx:Depth>457.200000</gpxx:Depth>"), std::string::npos);
  EXPECT_NE(text.find("<bounds "), std::string::npos);
  // The last airspace's outline is the track log now.
  std::vector<core::Waypoint> outline;
  ASSERT_EQ(airspace::CtrOutline(ctrs()[2], 2, 0, outline), 0);
  ASSERT_EQ(shell.state().trackLog.points.size(), outline.size());
  EXPECT_EQ(shell.state().trackLog.points[1].latitude, outline[1].latitude);
}

TEST_F(CtrCommandsTest, FlytecUploadsRefuseNamesTheInstrumentCannotTellApart) {
  readFile(writeText("two.txt", "AN ABCDEFGHIJKLMNOPQ1\nDP 1N 1E\nAN ABCDEFGHIJKLMNOPQ2\nDP 2N 2E\n"));
  shell.dispatch(cmd::kSelectAll);
  shell.dispatch(cmd::kCtrSendFlytec);
  EXPECT_EQ(shown().back(),
            "Upload CTR: One or more of the selected CTRs have equal\r\nnames after limiting the length to fit the GPS");
  EXPECT_FALSE(shell.state().busy);
  // A Garmin upload sends them: its routine gets a copy of the selected
  // airspaces and hands back the last outline.
  std::vector<std::string> sent;
  setRoutine(access::AccessType::UploadCtrs, access::ProtocolType::GarminSerial, [&](access::AccessBlock& block) {
    const auto& list = std::any_cast<const airspace::CtrList&>(block.data);
    for (const airspace::Ctr& ctr : list) sent.push_back(ctr.name);
    std::vector<core::Waypoint> outline(3);
    outline[1].latitude = 12345;
    block.data = std::move(outline);
    block.complete(0);
  });
  shell.dispatch(cmd::kCtrSendGarmin);
  finishAccess();
  EXPECT_EQ(sent, (std::vector<std::string>{"ABCDEFGHIJKLMNOPQ1", "ABCDEFGHIJKLMNOPQ2"}));
  EXPECT_FALSE(shell.state().busy);
  ASSERT_EQ(shell.state().trackLog.points.size(), 3u);
  EXPECT_EQ(shell.state().trackLog.points[1].latitude, 12345);
}

TEST_F(CtrCommandsTest, ADownloadReplacesTheListWhenItCompletesInTime) {
  readFile(writeText("one.txt", "AN One\nDP 1N 1E\n"));
  setRoutine(access::AccessType::DownloadCtrs, access::ProtocolType::FlytecIq, [](access::AccessBlock& block) {
    airspace::CtrList list(2);
    list[0].name = "From GPS";
    list[1].name = "Second";
    block.data = std::move(list);
    block.complete(0);
  });
  shell.dispatch(cmd::kCtrReadFlytec);
  finishAccess();
  EXPECT_EQ(names(), (std::vector<std::string>{"From GPS", "Second"}));
  EXPECT_EQ(ui.rowCount(), 2);
  EXPECT_FALSE(shell.state().busy);
}

}  // namespace
