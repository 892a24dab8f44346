// The IGC saves of a log downloaded from the virtual Flytec instrument, on
// the headless front end: the "IGC File Format" dialog offers what the
// instrument's header names, and "Save IGC log from GPS" writes each
// downloaded flight as a file of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CommandTestSupport.h"
#include "formats/igc/IgcReader.h"
#include "protocols/flytec/TrackListForm.h"
#include "shell/Commands.h"
#include "shell/IgcDialogs.h"
#include "shell/ProgramCommands.h"
#include "sim/flytec/FlytecInstrument.h"
#include "sim/flytec/FlytecSim.h"
#include "sim/harness/FastClock.h"
#include "sim/harness/VirtualInstrument.h"

using namespace logvane;
using logvane::testing::ReadAll;
using shell::SettingId;
namespace cmd = logvane::shell::cmd;

namespace {

std::string ReadShared(const std::string& name) {
  return ReadAll(std::string(LOGVANE_SHARED_DATA) + "/igc/" + name);
}

// Michael Hollauf's IQ Basic flight of 2023-10-04 (glider ID "not-set")
// and a Compeo+ flight of 2008-09-05.
constexpr char kLatest[] = "goigc_0237_brauniger-iq-basic.igc";
constexpr char kOlder[] = "goigc_brauniger-compeo+_2008-09-05.igc";

class IgcFromInstrumentTest : public logvane::testing::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    sim::flytec::InstrumentConfig config;
    config.model = "COMPEO+";
    config.version = "1.00";
    for (const char* name : {kLatest, kOlder}) {
      std::optional<sim::flytec::StoredTrack> track = sim::flytec::StoredTrackFromIgc(ReadShared(name));
      ASSERT_TRUE(track) << name;
      config.tracks.push_back(*track);
    }
    device = sim::VirtualInstrument::Start(sim::flytec::MakeFlytecInstrument(config));
    ASSERT_TRUE(device);
    shell.state().settings.text(SettingId::PortName) = device->path();
    shell.access().setClock(std::make_shared<sim::FastClock>());
    program = std::make_unique<shell::ProgramCommands>(shell);
    ui.setFileResponder([this](const ui::FileDialogRequest& request) {
      requests.push_back(request);
      return std::optional<ui::FileDialogResult>(
          ui::FileDialogResult{ui::FileDialogStatus::Chosen, folder.file(request.fileName), 0});
    });
  }

  // Downloads through "Read &Flytec 50xx/60xx"; with every row of the track
  // list chosen, or the first as the dialog opens.
  void download(bool allTracks) {
    ui.setFormResponder([allTracks](ui::Form& form) -> std::optional<ui::DialogResult> {
      auto* list = dynamic_cast<protocols::flytec::TrackListForm*>(&form);
      if (list == nullptr) return ui::DialogResult::Cancel;
      if (allTracks) list->selectAll();
      return ui::DialogResult::Ok;
    });
    shell.dispatch(cmd::kReadFlytec);
    finishAccess();
    ASSERT_FALSE(shell.state().trackLog.points.empty()) << err.str();
  }

  std::unique_ptr<sim::VirtualInstrument> device;
  std::unique_ptr<shell::ProgramCommands> program;
  std::vector<ui::FileDialogRequest> requests;
};

}  // namespace

// The dialog opens with the instrument's pilot and glider type (its glider
// ID is only a placeholder: the stored one stays) and the stored FR serial
// default; as it opens it is accepted and writes the file.
TEST_F(IgcFromInstrumentTest, DialogOffersTheNamesOfTheInstrumentsHeader) {
  download(false);
  ASSERT_EQ(shell.state().trackLog.rawIgc.text, ReadShared(kLatest));
  std::string pilot, gliderType, gliderId, serial;
  ui.setFormResponder([&](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto& dialog = dynamic_cast<shell::IgcFileFormatForm&>(form);
    pilot = dialog.fields.pilot;
    gliderType = dialog.fields.gliderType;
    gliderId = dialog.fields.gliderId;
    serial = dialog.fields.frSerial;
    return std::nullopt;  // confirmed as it opened
  });
  shell.lists().showView(shell::ViewMode::TrackLog, true);
  ui.selectAllRows();
  shell.dispatch(cmd::kSaveIgc);
  EXPECT_EQ(pilot, "Michael Hollauf");
  EXPECT_EQ(gliderType, "Nova Mentor 5");
  EXPECT_EQ(gliderId, "None");
  EXPECT_EQ(serial, "000");
  ASSERT_EQ(requests.size(), 1u) << err.str();
  const std::string text = ReadAll(folder.file(requests[0].fileName));
  EXPECT_NE(text.find("\r\nHOPLTPILOT: Michael Hollauf\r\n"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("\r\nHOGTYGLIDERTYPE: Nova Mentor 5\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nHOGIDGLIDERID: None\r\n"), std::string::npos);
  EXPECT_EQ(shell.state().settings.text(SettingId::IgcPilotName), "Michael Hollauf");
}

// Two tracks downloaded and merged: "Save IGC log from GPS" writes each
// flight's own text as the instrument sent it, under its own long name,
// the earlier flight with the dialog's number and the later with the next.
TEST_F(IgcFromInstrumentTest, SaveFromGpsWritesOneFilePerFlight) {
  download(true);
  ui.setFormResponder([](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto& dialog = dynamic_cast<shell::SaveRawIgcForm&>(form);
    dialog.fields.flightNumber = "3";
    dialog.fields.setLongName(true);
    return ui::DialogResult::Ok;
  });
  shell.dispatch(cmd::kSaveIgcFromGps);
  ASSERT_EQ(requests.size(), 2u) << err.str();
  EXPECT_EQ(requests[0].fileName, "2008-09-05-BRA-005-03.igc");
  EXPECT_EQ(requests[1].fileName, "2023-10-04-FLY-01w-04.igc");
  EXPECT_EQ(ReadAll(folder.file("2008-09-05-BRA-005-03.igc")), ReadShared(kOlder));
  EXPECT_EQ(ReadAll(folder.file("2023-10-04-FLY-01w-04.igc")), ReadShared(kLatest));
  for (const ui::FileDialogRequest& request : requests) {
    formats::igc::IgcParseResult parsed;
    EXPECT_GT(formats::igc::ParseIgcText(ReadAll(folder.file(request.fileName)), parsed), 0)
        << request.fileName << ": " << parsed.errorText;
  }
  EXPECT_TRUE(shell.state().trackLog.saved);

  // Numbers beyond 35 for the later flight are refused before anything is written.
  ui.setFormResponder([rounds = 0](ui::Form& form) mutable -> std::optional<ui::DialogResult> {
    auto& dialog = dynamic_cast<shell::SaveRawIgcForm&>(form);
    dialog.fields.flightNumber = "35";
    return ++rounds == 1 ? ui::DialogResult::Ok : ui::DialogResult::Cancel;
  });
  requests.clear();
  shell.dispatch(cmd::kSaveIgcFromGps);
  EXPECT_TRUE(requests.empty());
  ASSERT_FALSE(ui.messages().empty());
  EXPECT_EQ(ui.messages().back().text, "Flight number out of range");
  EXPECT_EQ(ui.messages().back().caption, "IGC file parameter check");
}
