// The IGC commands of the File menu on the headless front end: a scripted
// responder fills the dialogs and chooses files in a temporary folder; the
// written files are read back and verified.

#include "shell/IgcCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CommandTestSupport.h"
#include "formats/igc/IgcReader.h"
#include "formats/igc/IgcWriter.h"
#include "shell/ProgramCommands.h"

using namespace logvane;
using logvane::testing::ReadAll;
using logvane::testing::TestPoint;
using logvane::testing::WriteAll;
using shell::SettingId;
using shell::ViewMode;
namespace cmd = logvane::shell::cmd;
namespace igc = logvane::formats::igc;

namespace {

// A key material of the tests: byte 7, the permutation reversed.
igc::IgcKeyMaterial TestKeys() {
  igc::IgcKeyMaterial keys{7, {}};
  for (std::size_t i = 0; i < 64; ++i) keys.permutation[i] = static_cast<std::uint8_t>(63 - i);
  return keys;
}

std::string PermutationText(const igc::IgcKeyMaterial& keys) {
  std::string text;
  for (const std::uint8_t index : keys.permutation) text += (text.empty() ? "" : ", ") + std::to_string(index);
  return text;
}

class IgcCommandsTest : public logvane::testing::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    program = std::make_unique<shell::ProgramCommands>(shell);
  }

  // A log straight from an instrument, all of it selected in its view.
  void holdInstrumentLog(std::int32_t logClass = 8, std::size_t count = 3) {
    core::TrackLog& log = shell.state().trackLog;
    for (std::size_t i = 0; i < count; ++i) log.points.push_back(TestPoint(static_cast<std::uint32_t>(10 * i)));
    log.source.logClass = logClass;
    log.source.productText = "Compeo+ 1.23";
    log.source.downloadTime = core::CurrentUtcCalendar();
    showAndSelectAll(ViewMode::TrackLog);
  }

  // The save dialog chooses the proposed name in the folder.
  void chooseProposedName() {
    ui.setFileResponder([this](const ui::FileDialogRequest& request) {
      requests.push_back(request);
      return std::optional<ui::FileDialogResult>(
          ui::FileDialogResult{ui::FileDialogStatus::Chosen, folder.file(request.fileName), 0});
    });
  }

  // The "IGC File Format" dialog answered with these fields.
  void fillIgcForm(std::string pilot, std::string flight, std::string serial, bool longName, bool g = true) {
    ui.setFormResponder([=](ui::Form& form) -> std::optional<ui::DialogResult> {
      auto& dialog = dynamic_cast<shell::IgcFileFormatForm&>(form);
      dialog.fields.pilot = pilot;
      dialog.fields.flightNumber = flight;
      dialog.fields.frSerial = serial;
      dialog.fields.gliderType = "Alpina  3";
      longName ? dialog.fields.setLongName(true) : dialog.fields.setShortName(true);
      dialog.fields.securityRecord = g;
      return ui::DialogResult::Ok;
    });
  }

  std::unique_ptr<shell::ProgramCommands> program;
  std::vector<ui::FileDialogRequest> requests;
};

}  // namespace

TEST_F(IgcCommandsTest, SaveLogInIgcFormatWritesAVerifiedFile) {
  holdInstrumentLog();
  chooseProposedName();
  fillIgcForm("Jane  Doe", "2", "A1B", true);
  ASSERT_TRUE(shell.isEnabled(cmd::kSaveIgc));
  shell.dispatch(cmd::kSaveIgc);

  const std::string path = folder.file("2009-07-04-XLV-A1B-02.igc");
  ASSERT_TRUE(std::filesystem::exists(path)) << err.str();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, "Save track log");
  EXPECT_EQ(requests[0].kind, ui::FileDialogKind::Save);
  ASSERT_EQ(requests[0].filters.size(), 1u) << "a proposed name offers IGC files only";
  EXPECT_EQ(requests[0].filters[0].name, "IGC track log files (*.igc)");
  EXPECT_EQ(requests[0].directory, shell::DefaultText(shell::RowOf(SettingId::IgcDir)));

  const std::string text = ReadAll(path);
  EXPECT_EQ(text.rfind("AXLVA1B Compeo+ 1.23\r\n", 0), 0u);
  EXPECT_NE(text.find("HOPLTPILOT: Jane Doe\r\n"), std::string::npos);
  EXPECT_NE(text.find("HOGTYGLIDERTYPE: Alpina 3\r\n"), std::string::npos);
  igc::IgcParseResult parsed;
  EXPECT_EQ(igc::ParseIgcText(text, parsed), 3);
  EXPECT_EQ(igc::VerifyIgcFile(ui, path, igc::DefaultIgcKeyMaterial()), igc::IgcVerifyOutcome::Passed);

  // The fields, the folder and the options are kept; the lines tell.
  const shell::Settings& settings = shell.state().settings;
  EXPECT_EQ(settings.text(SettingId::IgcPilotName), "Jane Doe");
  EXPECT_EQ(settings.text(SettingId::IgcFlightNo), "2");
  EXPECT_EQ(settings.text(SettingId::IgcContestId), "A1B");
  EXPECT_EQ(settings.number(SettingId::IgcSaveMask), 3u);
  EXPECT_EQ(settings.text(SettingId::IgcDir), folder.path().string());
  EXPECT_EQ(ui.statusText(), "3 positions written");
  EXPECT_EQ(ui.instrumentText(), path);
  EXPECT_TRUE(shell.state().trackLog.saved);
}

// A refused field, a cancelled save dialog and a declined overwrite all
// return to the dialog; the next OK writes.
TEST_F(IgcCommandsTest, TheDialogStaysOpenUntilTheFileIsWritten) {
  holdInstrumentLog();
  const std::string taken = folder.file("taken.igc");
  WriteAll(taken, "old");
  int rounds = 0;
  ui.setFormResponder([&rounds](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto& dialog = dynamic_cast<shell::IgcFileFormatForm&>(form);
    ++rounds;
    dialog.fields.frSerial = rounds == 1 ? "a1" : "a1b";
    return ui::DialogResult::Ok;
  });
  int dialogs = 0;
  ui.setFileResponder([&](const ui::FileDialogRequest& request) -> std::optional<ui::FileDialogResult> {
    ++dialogs;
    if (dialogs == 1) return std::nullopt;  // cancelled
    EXPECT_EQ(request.fileName, "974Xa1b1.igc") << "the short name of the settings' mask";
    return ui::FileDialogResult{ui::FileDialogStatus::Chosen, folder.file("taken"), 0};
  });
  int overwrite = 0;
  answerWith([&overwrite](const ui::Message& m) -> std::optional<ui::Answer> {
    if (m.caption != "File creation") return std::nullopt;
    return ++overwrite == 1 ? ui::Answer::Cancel : ui::Answer::Ok;
  });
  shell.dispatch(cmd::kSaveIgc);
  EXPECT_EQ(rounds, 4);
  EXPECT_EQ(dialogs, 3);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Checking IGC parameters: FR serial number string too short",
                                               "File creation: File already exists, overwrite ?",
                                               "File creation: File already exists, overwrite ?"}));
  EXPECT_EQ(igc::VerifyIgcFile(ui, taken, igc::DefaultIgcKeyMaterial()), igc::IgcVerifyOutcome::Passed);
  EXPECT_EQ(shell.state().settings.text(SettingId::IgcContestId), "a1b");
}

TEST_F(IgcCommandsTest, UntrustedLogIsWrittenWithoutTheSecurityRecord) {
  holdInstrumentLog(0);
  chooseProposedName();
  fillIgcForm("Jane", "1", "XYZ", true);
  shell.dispatch(cmd::kSaveIgc);
  const std::string path = folder.file("2009-07-04-XLV-XYZ-01.igc");
  EXPECT_EQ(shown(), (std::vector<std::string>{
                         "Security record NOT included: Track log source is not valid for G-record"}));
  EXPECT_EQ(igc::VerifyIgcFile(ui, path, igc::DefaultIgcKeyMaterial()), igc::IgcVerifyOutcome::NoSecurityRecord);
}

TEST_F(IgcCommandsTest, ChecksBeforeTheDialog) {
  const struct {
    const char* name;
    std::function<void()> prepare;
    std::vector<std::string> messages;
  } cases[] = {
      {"busy",
       [this] {
         holdInstrumentLog();
         shell.state().busy = true;
       },
       {"Write IGC track log file: Busy GPS driver"}},
      {"waypoint view",
       [this] {
         holdInstrumentLog();
         shell.lists().showView(ViewMode::Waypoints, true);
       },
       {"Write IGC track log file: Incorrect view mode"}},
      {"no points", [this] { shell.lists().showView(ViewMode::TrackLog, true); }, {}},
      {"nothing selected",
       [this] {
         holdInstrumentLog();
         shell.lists().showView(ViewMode::TrackLog, true);
       },
       {"Write IGC track log file: No position(s) selected"}},
      {"one point", [this] { holdInstrumentLog(8, 1); },
       {"Write IGC track log file: Only one position selected"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    core::ClearTrackLog(shell.state().trackLog);
    shell.state().busy = false;
    const std::size_t before = ui.messages().size();
    c.prepare();
    shell.dispatch(cmd::kSaveIgc);
    std::vector<std::string> messages = shown();
    messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(messages, c.messages);
    EXPECT_TRUE(ui.dialogs().empty()) << "the dialog never opened";
  }
}

TEST_F(IgcCommandsTest, SaveIgcLogFromGpsWritesTheRawText) {
  shell.dispatch(cmd::kSaveIgcFromGps);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Save IGC log: No raw IGC log stored"}));

  core::TrackLog& log = shell.state().trackLog;
  log.points = {TestPoint(0)};
  log.rawIgc.text = "AFLYA1B\r\nHFDTE040709\r\nB1200004630000N00800000EA0100001000\r\nG0123\r\n";
  log.rawIgc.startTime = TestPoint(0).time;
  log.source.igcManufacturer = "FLY";
  log.source.frSerial = "A1B";
  chooseProposedName();
  ui.setFormResponder([](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto& dialog = dynamic_cast<shell::SaveRawIgcForm&>(form);
    EXPECT_EQ(dialog.dialogTitle(), "Save IGC track log from GPS");
    dialog.fields.flightNumber = dialog.fields.flightNumber == "1" ? "36" : " 12 ";
    dialog.fields.setLongName(true);
    return ui::DialogResult::Ok;
  });
  shell.dispatch(cmd::kSaveIgcFromGps);
  const std::string path = folder.file("2009-07-04-FLY-A1B-12.igc");
  EXPECT_EQ(ReadAll(path), log.rawIgc.text) << "the bytes as the instrument sent them";
  EXPECT_EQ(shown().back(), "IGC file parameter check: Flight number out of range");
  EXPECT_EQ(shell.state().settings.text(SettingId::IgcFlightNo), "12");
  EXPECT_EQ(shell.state().settings.number(SettingId::IgcSaveMask), 3u) << "the G bit stays, long replaces short";
  EXPECT_TRUE(log.saved);
}

TEST_F(IgcCommandsTest, VerifyIgcLogFromLogvane) {
  holdInstrumentLog();
  igc::IgcFileInputs inputs;
  inputs.points = shell.state().trackLog.points;
  inputs.logClass = 8;
  inputs.frSerial = "000";
  inputs.wantG = true;
  igc::IgcFileText file;
  ASSERT_GT(igc::EncodeIgcFile(inputs, igc::DefaultIgcKeyMaterial(), file), 0);
  const std::string path = folder.file("flight.igc");
  WriteAll(path, file.text);
  WriteAll(folder.file("changed.igc"), std::string(file.text).replace(file.text.find("B12"), 3, "B13"));

  std::vector<ui::FileDialogRequest> seen;
  for (const char* name : {"flight", "changed.igc"}) {
    ui.setFileResponder([&, name](const ui::FileDialogRequest& request) {
      seen.push_back(request);
      return std::optional<ui::FileDialogResult>(
          ui::FileDialogResult{ui::FileDialogStatus::Chosen, folder.file(name), 0});
    });
    shell.dispatch(cmd::kVerifyIgc);
  }
  ui.setFileResponder({});
  shell.dispatch(cmd::kVerifyIgc);  // cancelled: nothing
  EXPECT_EQ(shown(), (std::vector<std::string>{"Security check: Security check PASSED",
                                               "Security check: Security check FAILED"}));
  EXPECT_EQ(ui.messages()[1].icon, ui::Icon::Stop);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, "Read track log");
  EXPECT_EQ(seen[0].kind, ui::FileDialogKind::Open);
  EXPECT_EQ(seen[0].filters[0].name, "IGC track log files (*.igc)");
  EXPECT_EQ(shell.state().settings.text(SettingId::IgcDir), folder.path().string());
}

class IgcKeysFromSettingsTest : public IgcCommandsTest {
 protected:
  std::string extraSettings() const override {
    return "IgcSecurityByte=7\nIgcPermutation=" + PermutationText(TestKeys()) + "\n";
  }
};

TEST_F(IgcKeysFromSettingsTest, TheStoresKeysSignAndVerify) {
  EXPECT_EQ(program->igcKeys().securityByte, 7);
  EXPECT_EQ(program->igcKeys().permutation, TestKeys().permutation);
  holdInstrumentLog();
  chooseProposedName();
  fillIgcForm("Jane", "3", "K3Y", true);
  shell.dispatch(cmd::kSaveIgc);
  const std::string path = folder.file("2009-07-04-XLV-K3Y-03.igc");
  EXPECT_EQ(igc::VerifyIgcFile(ui, path, TestKeys()), igc::IgcVerifyOutcome::Passed);
  EXPECT_EQ(igc::VerifyIgcFile(ui, path, igc::DefaultIgcKeyMaterial()), igc::IgcVerifyOutcome::Failed);
  ui.setFileResponder([&path](const ui::FileDialogRequest&) {
    return std::optional<ui::FileDialogResult>(ui::FileDialogResult{ui::FileDialogStatus::Chosen, path, 0});
  });
  shell.dispatch(cmd::kVerifyIgc);
  EXPECT_EQ(shown().back(), "Security check: Security check PASSED");
}

TEST(IgcKeys, RowsOfTheStore) {
  const std::string reversed = PermutationText(TestKeys());
  std::string duplicate = reversed;
  duplicate.replace(0, 2, "62");  // 62 twice, 63 missing
  const struct {
    const char* name;
    std::string lines;
    bool valid;
    bool own;  // the program's own material
  } cases[] = {
      {"none", "", true, true},
      {"both", "IgcSecurityByte= 7 \nIgcPermutation=" + reversed + "\n", true, false},
      {"blanks only", "IgcSecurityByte=7\nIgcPermutation=" + std::string(reversed).replace(2, 2, "  ") + "\n",
       true, false},
      {"byte too large", "IgcSecurityByte=256\n", false, true},
      {"byte not a number", "IgcSecurityByte=0x07\n", false, true},
      {"byte empty", "IgcSecurityByte=\n", false, true},
      {"no permutation", "IgcSecurityByte=7\nIgcPermutation=" + duplicate + "\n", false, true},
      {"63 entries", "IgcPermutation=" + reversed.substr(0, reversed.rfind(',')) + "\n", false, true},
      {"65 entries", "IgcPermutation=" + reversed + ", 0\n", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logvane::testing::TestFolder folder;
    const std::string file = folder.file("settings.ini");
    WriteAll(file, c.lines);
    std::ostringstream err;
    ui::headless::HeadlessUi ui(err);
    shell::Settings settings;
    settings.load(ui, {file, {}});
    const shell::IgcKeysRead read = shell::IgcKeysFromSettings(settings);
    EXPECT_EQ(read.valid, c.valid);
    const igc::IgcKeyMaterial expected = c.own ? igc::DefaultIgcKeyMaterial() : TestKeys();
    EXPECT_EQ(read.keys.securityByte, expected.securityByte);
    EXPECT_EQ(read.keys.permutation, expected.permutation);

    shell::LoadIgcKeys(ui, settings);
    if (c.valid) {
      EXPECT_EQ(err.str(), "");
    } else {
      EXPECT_EQ(err.str(),
                "IGC security record: Bad IGC key material in the settings; the program's own is used\n");
    }
  }
}
