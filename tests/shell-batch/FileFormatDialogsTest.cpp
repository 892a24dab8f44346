#include "shell/FileFormatDialogs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using shell::FormatDialog;
using shell::SettingId;

namespace {

std::vector<std::string> Names(const std::vector<ui::FileFilter>& filters) {
  std::vector<std::string> out;
  for (const ui::FileFilter& f : filters) out.push_back(f.name + "|" + f.pattern);
  return out;
}

class FormatDialogTest : public ::testing::Test {
 protected:
  // The dialog answers with this path and filter index.
  void answer(std::string path, int filter, ui::FileDialogStatus status = ui::FileDialogStatus::Chosen) {
    ui.setFileResponder([path, filter, status](const ui::FileDialogRequest&) {
      return std::optional<ui::FileDialogResult>(ui::FileDialogResult{status, path, filter});
    });
  }

  std::ostringstream err;
  ui::headless::HeadlessUi ui{err};
  shell::Settings settings;
};

}  // namespace

TEST(FileFormats, ListsInDialogOrder) {
  const struct {
    FormatDialog dialog;
    std::vector<std::string> first;  // the format entries
    std::string last;
    std::size_t size;
  } cases[] = {
      {FormatDialog::SaveTrackLog,
       {"Ozi files (*.plt)|*.plt", "MapSource files (*.mps)|*.mps", "TopNavigator files (*.tnc)|*.tnc",
        "GPX files (*.gpx)|*.gpx", "CSV files (*.csv)|*.csv", "Ozi files (*.*)|*.*"},
       "CSV files (*.*)|*.*", 10},
      {FormatDialog::OpenTrackLog,
       {"Wingbook files (*.kml)|*.kml", "Ozi files (*.plt)|*.plt", "Wingbook (old) files (*.dat)|*.dat",
        "TopNavigator files (*.tnc)|*.tnc", "MapSource files (*.mps)|*.mps", "Magellan files (*.log)|*.log",
        "IGC files (*.igc)|*.igc", "GPX files (*.gpx)|*.gpx", "CSV files (*.csv)|*.csv",
        "Wingbook files (*.*)|*.*"},
       "CSV files (*.*)|*.*", 18},
      {FormatDialog::SaveWaypoints,
       {"Ozi files (*.wpt)|*.wpt", "UTM files (*.wpt)|*.wpt", "Geographical files (*.wpt)|*.wpt",
        "MapSource files (*.mps)|*.mps", "SeeYou files (*.cup)|*.cup", "GPX files (*.gpx)|*.gpx",
        "GoogleEarth files (*.kml)|*.kml", "Ozi files (*.*)|*.*"},
       "GoogleEarth files (*.*)|*.*", 14},
      {FormatDialog::OpenWaypoints,
       {"Ozi/Logvane files (*.wpt)|*.wpt", "MapSource files (*.mps)|*.mps", "SeeYou files (*.cup)|*.cup",
        "GPS exchange files (*.gpx)|*.gpx", "GoogleEarth files (*.kml)|*.kml"},
       "All files (*.*)|*.*", 6},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> names = Names(shell::FormatFilterList(c.dialog));
    ASSERT_EQ(names.size(), c.size);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + c.first.size()), c.first);
    EXPECT_EQ(names.back(), c.last);
  }
  EXPECT_EQ(shell::TrackFormatForExtension(".igc"), shell::TrackFormat::Igc);
  EXPECT_EQ(shell::TrackFormatForExtension(".KML"), std::nullopt);
  EXPECT_EQ(shell::FormatNotSupportedText("Ozi"), "The Ozi format is not yet supported");
}

TEST(FileFormats, RememberedPositionOutsideTheListIsOne) {
  EXPECT_EQ(shell::RememberedPosition(FormatDialog::SaveTrackLog, 0), 1);
  EXPECT_EQ(shell::RememberedPosition(FormatDialog::SaveTrackLog, 5), 5);
  EXPECT_EQ(shell::RememberedPosition(FormatDialog::SaveTrackLog, 6), 1);
  EXPECT_EQ(shell::RememberedPosition(FormatDialog::OpenTrackLog, 9), 9);
  EXPECT_EQ(shell::RememberedPosition(FormatDialog::OpenWaypoints, 6), 1);
}

TEST_F(FormatDialogTest, RequestCarriesTitleFolderAndRememberedEntry) {
  settings.number(SettingId::LogImportExt) = 7;
  settings.text(SettingId::TrackLogDir) = "/home/pilot/logs";
  answer("", 0, ui::FileDialogStatus::Cancelled);
  EXPECT_FALSE(shell::RunFormatDialog(ui, settings, FormatDialog::OpenTrackLog));
  ASSERT_EQ(ui.fileDialogs().size(), 1u);
  const ui::FileDialogRequest request = ui.fileDialogs()[0];
  EXPECT_EQ(request.kind, ui::FileDialogKind::Open);
  EXPECT_EQ(request.title, "Read track log");
  EXPECT_EQ(request.selectedFilter, 6);  // IGC
  EXPECT_EQ(request.directory, "/home/pilot/logs");
  EXPECT_TRUE(request.fileName.empty());
  EXPECT_TRUE(ui.messages().empty());  // Cancel ends quietly
  EXPECT_EQ(settings.number(SettingId::LogImportExt), 7u);
}

TEST_F(FormatDialogTest, ChosenFormatGetsItsExtensionAndIsRemembered) {
  answer("/data/flights/monday", 3);  // "GPX files (*.gpx)"
  const auto choice = shell::RunFormatDialog(ui, settings, FormatDialog::SaveTrackLog);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->path, "/data/flights/monday.gpx");
  EXPECT_EQ(choice->format->format, static_cast<int>(shell::TrackFormat::Gpx));
  EXPECT_EQ(settings.number(SettingId::LogExportExt), 4u);
  EXPECT_EQ(settings.text(SettingId::TrackLogDir), "/data/flights");
  // A name with an extension keeps it.
  answer("/data/flights/monday.txt", 0);
  EXPECT_EQ(shell::RunFormatDialog(ui, settings, FormatDialog::SaveTrackLog)->path, "/data/flights/monday.txt");
}

// The second Ozi entry (the pattern for all files) saves in the Ozi format
// without appending ".plt"; the remembered choice becomes 1.
TEST_F(FormatDialogTest, SecondOziEntrySavesWithoutExtension) {
  settings.number(SettingId::LogExportExt) = 4;
  answer("/data/flights/monday", 5);
  const auto choice = shell::RunFormatDialog(ui, settings, FormatDialog::SaveTrackLog);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->path, "/data/flights/monday");
  EXPECT_EQ(choice->format->name, "Ozi");
  EXPECT_EQ(settings.number(SettingId::LogExportExt), 1u);
}

// "All files" of the open-waypoints dialog keeps the remembered choice.
TEST_F(FormatDialogTest, AllFilesKeepsTheWaypointChoice) {
  settings.number(SettingId::WptImportExt) = 3;
  answer("/data/wpts/alps", 5);
  const auto choice = shell::RunFormatDialog(ui, settings, FormatDialog::OpenWaypoints);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->path, "/data/wpts/alps");
  EXPECT_EQ(choice->format, nullptr);
  EXPECT_EQ(settings.number(SettingId::WptImportExt), 3u);
  EXPECT_EQ(settings.text(SettingId::WaypointDir), "/data/wpts");
  answer("/data/wpts/alps", 1);
  EXPECT_EQ(shell::RunFormatDialog(ui, settings, FormatDialog::OpenWaypoints)->path, "/data/wpts/alps.mps");
  EXPECT_EQ(settings.number(SettingId::WptImportExt), 2u);
}

// A position beyond the list resets the remembered choice and ends.
TEST_F(FormatDialogTest, PositionBeyondTheListResets) {
  settings.number(SettingId::WptExportExt) = 5;
  answer("/data/w.wpt", 14);
  EXPECT_FALSE(shell::RunFormatDialog(ui, settings, FormatDialog::SaveWaypoints));
  EXPECT_EQ(settings.number(SettingId::WptExportExt), 1u);
  settings.number(SettingId::WptImportExt) = 4;
  answer("/data/w.wpt", 6);
  EXPECT_FALSE(shell::RunFormatDialog(ui, settings, FormatDialog::OpenWaypoints));
  EXPECT_EQ(settings.number(SettingId::WptImportExt), 1u);
}

TEST_F(FormatDialogTest, FailuresAndLongNames) {
  answer("", 0, ui::FileDialogStatus::Failed);
  EXPECT_FALSE(shell::RunFormatDialog(ui, settings, FormatDialog::SaveWaypoints));
  EXPECT_FALSE(shell::RunFormatDialog(ui, settings, FormatDialog::OpenWaypoints));
  answer("/" + std::string(256, 'n'), 0);
  EXPECT_FALSE(shell::RunFormatDialog(ui, settings, FormatDialog::SaveTrackLog));
  // 256 characters still take the extension.
  answer("/" + std::string(255, 'n'), 0);
  EXPECT_EQ(shell::RunFormatDialog(ui, settings, FormatDialog::SaveTrackLog)->path.size(), 260u);
  std::vector<std::string> shown;
  for (const ui::Message& m : ui.messages()) shown.push_back(m.caption + ": " + m.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"Unexpected error: GetSaveFileName() failed",
                                             "Unexpected error: GetOpenFileName() failed",
                                             "Error opening file: Too long file name"}));
}
