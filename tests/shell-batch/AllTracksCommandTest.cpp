// "Read all &IQ Tracks" from the menu against the virtual Flytec
// instrument, on the headless front end: the chosen track ends up in the
// KML file the save dialog names, and its folder goes into TrackLogDir.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CommandTestSupport.h"
#include "formats/kml/KmlTrackReader.h"
#include "protocols/flytec/TrackListForm.h"
#include "shell/Commands.h"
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

class AllTracksCommandTest : public logvane::testing::CommandFixture {};

}  // namespace

TEST_F(AllTracksCommandTest, TheMenuCommandWritesTheChosenTrackAsKml) {
  sim::flytec::InstrumentConfig config;
  config.model = "COMPEO+";
  config.version = "1.00";
  std::optional<sim::flytec::StoredTrack> track = sim::flytec::StoredTrackFromIgc(
      ReadAll(std::string(LOGVANE_SHARED_DATA) + "/igc/goigc_0237_brauniger-iq-basic.igc"));
  ASSERT_TRUE(track);
  config.tracks.push_back(*track);
  std::unique_ptr<sim::VirtualInstrument> device = sim::VirtualInstrument::Start(sim::flytec::MakeFlytecInstrument(config));
  ASSERT_TRUE(device);
  shell.state().settings.text(SettingId::PortName) = device->path();
  shell.access().setClock(std::make_shared<sim::FastClock>());
  shell::ProgramCommands program(shell);
  std::string title;
  ui.setFileResponder([&](const ui::FileDialogRequest& request) {
    title = request.title;
    return std::optional<ui::FileDialogResult>(
        ui::FileDialogResult{ui::FileDialogStatus::Chosen, folder.file("flights"), 0});
  });
  ui.setFormResponder([](ui::Form& form) -> std::optional<ui::DialogResult> {
    if (dynamic_cast<protocols::flytec::TrackListForm*>(&form) == nullptr) return ui::DialogResult::Cancel;
    return ui::DialogResult::Ok;  // the first row, as it opens
  });
  shell.dispatch(cmd::kReadAllIqTracks);
  finishAccess();
  EXPECT_EQ(title, "Save track for Wingbook");
  ASSERT_FALSE(ui.messages().empty()) << err.str();
  EXPECT_EQ(ui.messages().back().text, "File written");
  EXPECT_EQ(shell.state().settings.text(SettingId::TrackLogDir), folder.file(""));

  std::string text = ReadAll(folder.file("flights.kml"));
  formats::kml::KmlTrackRead read;
  EXPECT_EQ(formats::kml::ReadKmlTrackFile(ui, text, formats::kml::DefaultKmlSignatureKey(), read), 194);
  EXPECT_EQ(read.logClass, 7);
}
