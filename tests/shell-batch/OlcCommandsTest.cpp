// The OLC commands through the shell's dispatch on the headless front end:
// the "OLC statistics" dialog on the selected positions and on the IGC
// buffer, its refusals, and the claim files with and without the IGC file.

#include "shell/OlcCommands.h"

#include <gtest/gtest.h>

#include <memory>

#include "CommandTestSupport.h"
#include "analysis/OlcForm.h"
#include "analysis/SyntheticTrack.h"
#include "formats/igc/IgcReader.h"
#include "shell/ProgramCommands.h"

using namespace logvane;
using shell::SettingId;
using shell::ViewMode;
namespace cmd = logvane::shell::cmd;

namespace {

class OlcCommandsTest : public logvane::testing::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    program = std::make_unique<shell::ProgramCommands>(shell);
  }

  void loadTrack(const std::string& synthetic) {
    core::TrackLog& log = shell.state().trackLog;
    core::ClearTrackLog(log);
    log.points = analysis::DecodeSyntheticTrack(synthetic).points;
    log.source.logClass = 0;
    log.source.productText = "Test track";
    showAndSelectAll(ViewMode::TrackLog);
  }

  void loadIgcBuffer(const std::string& file) {
    core::TrackLog& log = shell.state().trackLog;
    core::ClearTrackLog(log);
    log.rawIgc.text = logvane::testing::ReadAll(std::string(LOGVANE_SHARED_DATA) + "/igc/" + file);
    formats::igc::IgcParseResult parsed;
    ASSERT_GT(formats::igc::ParseIgcText(log.rawIgc.text, parsed), 0);
    log.points = parsed.points;
    log.source.igcManufacturer = parsed.manufacturer;
    log.source.frSerial = parsed.frSerial;
    showAndSelectAll(ViewMode::TrackLog);
  }

  // The save dialogs answer with these paths in turn.
  void choosePaths(std::vector<std::string> paths) {
    auto next = std::make_shared<std::size_t>(0);
    ui.setFileResponder([paths, next](const ui::FileDialogRequest&) {
      return std::optional<ui::FileDialogResult>(
          ui::FileDialogResult{ui::FileDialogStatus::Chosen, paths[(*next)++ % paths.size()], 0});
    });
  }

  // Fills the pilot fields, waits for the searches and presses the Save
  // buttons given (false: "Save &OLC only", true: "&Save with IGC").
  void pressSaves(std::vector<bool> withIgc, std::function<void(analysis::OlcForm&)> fill = nullptr) {
    ui.setFormResponder([this, withIgc, fill](ui::Form& f) -> std::optional<ui::DialogResult> {
      auto& form = dynamic_cast<analysis::OlcForm&>(f);
      form.firstName = "Anna";
      form.lastName = "Berg";
      form.birthDate = "01.02.83";
      form.classIndex = 2;
      form.gliderType = "Mentor 7";
      form.callSign = "D & K";
      form.startPlace = "St. Anton";
      form.regionIndex = 3;
      form.flightNumber = "2";
      if (fill) fill(form);
      form.accept();
      formText = form.results() ? "" : "not done";
      for (const bool igc : withIgc) form.save(igc, ui);
      lastForm = &form;
      return ui::DialogResult::Cancel;
    });
  }

  std::unique_ptr<shell::ProgramCommands> program;
  std::string formText;
  analysis::OlcForm* lastForm = nullptr;
};

TEST_F(OlcCommandsTest, ClaimFilesOfTheSelectedPositions) {
  loadTrack("6000,0,60\n3000,5200,60\n0,300,60\n");
  const std::string only = folder.file("claim");
  const std::string withIgc = folder.file("claim-igc.olc");
  choosePaths({only, withIgc});
  std::string expectedText;
  pressSaves({false, true});
  shell.dispatch(cmd::kOlcFromSelection);
  ASSERT_EQ(ui.dialogs().back(), "OLC statistics");
  EXPECT_EQ(formText, "");

  // The save dialog: its title, filters, folder and the proposed name.
  ASSERT_EQ(ui.fileDialogs().size(), 2u);
  const std::vector<ui::FileDialogRequest> requests = ui.fileDialogs();
  const ui::FileDialogRequest& request = requests[0];
  EXPECT_EQ(request.title, "Save OLC file");
  ASSERT_EQ(request.filters.size(), 2u);
  EXPECT_EQ(request.filters[0].name, "OLC files (*.olc)");
  EXPECT_EQ(request.filters[0].pattern, "*.olc");
  EXPECT_EQ(request.filters[1].pattern, "*.*");
  EXPECT_EQ(request.fileName, "971X0002");

  const std::string claim = logvane::testing::ReadAll(only + ".olc");
  EXPECT_EQ(claim.rfind("OLCvnolc=Anna&na=Berg&geb=01.02.83&gty=Mentor%207&sta=St.%20Anton&region=AT&gid=D%20%26%20K"
                        "&klasse=3&igcfn=971X0002&flugzeug=1&ft=149200&s0=12%3A",
                        0),
            0u)
      << claim;
  EXPECT_EQ(claim.find("&IGCigcIGC="), std::string::npos);
  const std::string both = logvane::testing::ReadAll(withIgc);
  const std::size_t igc = both.find("&IGCigcIGC=");
  ASSERT_NE(igc, std::string::npos);
  EXPECT_EQ(both.substr(0, igc), claim);
  // The IGC file of the positions, with the pilot's data in its headers.
  const std::string igcText = both.substr(igc + 11);
  EXPECT_EQ(igcText.rfind("AXLV000", 0), 0u) << igcText.substr(0, 40);
  EXPECT_NE(igcText.find("Berg"), std::string::npos);
  EXPECT_NE(igcText.find("Mentor 7"), std::string::npos);
  formats::igc::IgcParseResult parsed;
  EXPECT_EQ(formats::igc::ParseIgcText(igcText, parsed), shell.state().trackLog.count());

  const std::vector<std::string> expected = {"Save OLC data: File written",
                                             "Save OLC data: File written. NO security record"};
  EXPECT_EQ(shown(), expected);
  // The fields went into the settings.
  const shell::Settings& s = shell.state().settings;
  EXPECT_EQ(s.text(SettingId::OlcFirstName), "Anna");
  EXPECT_EQ(s.text(SettingId::OlcBirthDate), "01.02.83");
  EXPECT_EQ(s.text(SettingId::OlcGliderClass), "Paraglider (open)");
  EXPECT_EQ(s.text(SettingId::OlcCallSign), "D & K");
  EXPECT_EQ(s.text(SettingId::OlcRegion), "AT");
  EXPECT_EQ(s.text(SettingId::OlcDir) + "/", folder.file(""));
  EXPECT_EQ(s.number(SettingId::OlcLongFileName), 0u);

  // The next dialog opens with them.
  ui.setFormResponder([](ui::Form& f) -> std::optional<ui::DialogResult> {
    auto& form = dynamic_cast<analysis::OlcForm&>(f);
    EXPECT_EQ(form.firstName, "Anna");
    EXPECT_EQ(form.classIndex, 2);
    EXPECT_EQ(form.regionIndex, 3);
    EXPECT_EQ(form.flightNumber, "1");
    return ui::DialogResult::Cancel;
  });
  shell.dispatch(cmd::kOlcFromSelection);
}

TEST_F(OlcCommandsTest, ClaimOfTheIgcBufferCarriesItExactly) {
  loadIgcBuffer("igclib_new_zealand_crosses-midnight.igc");
  const std::string path = folder.file("buffer.olc");
  choosePaths({path});
  pressSaves({true}, [](analysis::OlcForm& form) { form.longFileName = true; });
  shell.dispatch(cmd::kOlcFromIgcBuffer);
  ASSERT_EQ(ui.fileDialogs().size(), 1u);
  const core::TrackLog& log = shell.state().trackLog;
  core::CalendarTime date;
  core::GpsTimeToCalendar(log.points.front().time, date);
  char name[64];
  std::snprintf(name, sizeof name, "%d-%02d-%02d-%s-%s-02", int{date.year}, int{date.month}, int{date.day},
                log.source.igcManufacturer.c_str(), log.source.frSerial.c_str());
  EXPECT_EQ(ui.fileDialogs()[0].fileName, name);
  const std::string text = logvane::testing::ReadAll(path);
  const std::size_t igc = text.find("&IGCigcIGC=");
  ASSERT_NE(igc, std::string::npos);
  EXPECT_EQ(text.substr(igc + 11), log.rawIgc.text);
  EXPECT_NE(text.find(std::string("&igcfn=") + name + "&"), std::string::npos);
  EXPECT_EQ(shown(), std::vector<std::string>{"Save OLC data: File written"});
  EXPECT_EQ(shell.state().settings.number(SettingId::OlcLongFileName), 1u);
}

TEST_F(OlcCommandsTest, Refusals) {
  const struct {
    const char* name;
    std::function<void()> prepare;
    int command;
    std::string message;
  } cases[] = {
      {"busy", [this] { shell.state().busy = true; }, cmd::kOlcFromSelection, "OLC statistics: Busy GPS driver"},
      {"waypoint view", [this] { shell.lists().showView(ViewMode::Waypoints, true); }, cmd::kOlcFromIgcBuffer,
       "OLC statistics: Incorrect view mode"},
      {"no IGC buffer", [] {}, cmd::kOlcFromIgcBuffer, "OLC statistics: No raw IGC buffer stored"},
      {"four positions", [this] { loadTrack("100,0,3\n"); }, cmd::kOlcFromSelection,
       "Initialize OLC statistics: Number of positions must be 5 or more"},
      {"bad IGC buffer", [this] { shell.state().trackLog.rawIgc.text = "AXXX\r\nHFDTE010203\r\n"; },
       cmd::kOlcFromIgcBuffer, ""},
  };
  for (const auto& c : cases) {
    loadTrack("100,0,30\n");
    shell.state().busy = false;
    c.prepare();
    const std::size_t before = ui.messages().size();
    shell.dispatch(c.command);
    ASSERT_EQ(ui.messages().size(), before + 1) << c.name;
    if (c.message.empty()) {
      EXPECT_EQ(ui.messages().back().caption, "Initialize OLC statistics") << c.name;
    } else {
      EXPECT_EQ(shown().back(), c.message) << c.name;
    }
    shell.state().busy = false;
  }
  EXPECT_TRUE(ui.dialogs().empty());
  // An empty track log ends the command on the selection quietly.
  core::ClearTrackLog(shell.state().trackLog);
  shell.lists().showView(ViewMode::TrackLog, true);
  const std::size_t before = ui.messages().size();
  shell.dispatch(cmd::kOlcFromSelection);
  EXPECT_EQ(ui.messages().size(), before);
}

TEST_F(OlcCommandsTest, AFailedFieldCheckKeepsTheSettingsAndWritesNothing) {
  loadTrack("6000,0,60\n3000,5200,60\n0,300,60\n");
  choosePaths({folder.file("never.olc")});
  pressSaves({false, true}, [](analysis::OlcForm& form) { form.birthDate = "29.02.03"; });
  shell.dispatch(cmd::kOlcFromSelection);
  EXPECT_EQ(shown(), (std::vector<std::string>{"User information input: Bad birth date format",
                                               "User information input: Bad birth date format"}));
  EXPECT_TRUE(ui.fileDialogs().empty());
  EXPECT_EQ(shell.state().settings.text(SettingId::OlcFirstName), "");
}

}  // namespace
