// The all-tracks download run for real against the virtual instrument on
// a pseudo-terminal: the chosen tracks end up as the folders of one KML
// file that reads back with the instrument's points.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "DownloadHarness.h"
#include "formats/kml/KmlLogbook.h"
#include "formats/kml/KmlTrackReader.h"
#include "formats/files/TrackChoiceForm.h"
#include "protocols/flytec/AllTracks.h"
#include "ui/headless/HeadlessUi.h"

using namespace flytec_test;
namespace proto = logvane::protocols::flytec;
namespace simf = logvane::sim::flytec;

namespace {

// The three recordings differ in what the tests need from them: the first keeps its G records for
// the signed case, the second is stored but left out of the choice, and the third is used with its
// G records taken out.
constexpr char kIqBasic[] = "goigc_0237_brauniger-iq-basic.igc";  // 2023-10-04, signed
constexpr char kCompeoPlus[] = "goigc_brauniger-compeo+_2008-09-05.igc";
constexpr char kCompeoLf[] = "vali3_brauniger-compeo_fail-sample_TAMPERED.igc";  // LF only

// The Compeo track without its G records.
std::string UnsignedTrack() {
  // getline drops the LF and the loop puts it back. This file has no CR, so the kept lines come
  // out with the line ends they had.
  std::istringstream lines(ReadShared(kCompeoLf));
  std::string text, line;
  while (std::getline(lines, line))
    if (!line.starts_with("G")) text += line + "\n";
  return text;
}

// The header of the IQ Basic track and its first nine B records.
std::string NinePointTrack() {
  std::istringstream lines(ReadShared(kIqBasic));
  std::string text, line;
  int b = 0;
  // The line is read before the count is tested. After the ninth B record one more line is fetched
  // and thrown away, so the text ends with the ninth fix.
  while (std::getline(lines, line) && b < 9) {
    if (line.starts_with("B")) ++b;
    text += line + "\n";
  }
  return text;
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string, so a comparison with the expected content fails instead of the helper.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Sets up one run and keeps what its callbacks report. The callbacks hold a pointer to this
// object, so it must stay where it is and outlive the download. Download takes a copy of setup,
// but the copied callbacks still write to saves and trackLogDir here.
struct AllTracksRun {
  // The folder is named after the running test, so all runs within one test share it. Members are
  // initialised in the order of declaration, which is why dir stands before path, and printed
  // before files.
  std::string dir = ::testing::TempDir() + "alltracks_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string path = dir + "/flights";  // ".kml" is added
  std::ostringstream printed;
  ui::headless::HeadlessUi files{printed};  // the save dialog
  std::string trackLogDir;
  int saves = 0;
  DownloadSetup setup;

  AllTracksRun(std::vector<sim::flytec::StoredTrack> tracks, std::vector<int> rows) {
    // Emptying the shared folder first removes what an earlier run in the same test, or an earlier
    // start of the program, left behind. Checks that no file was written depend on it.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setup.config.model = "COMPEO+";
    setup.config.version = "1.00";
    setup.config.pilot = "Test Pilot";
    setup.config.serial = "12345";
    setup.config.tracks = std::move(tracks);
    // Answers the save dialog with the path without extension. A test can replace this responder
    // before it starts the download.
    files.setFileResponder([this](const ui::FileDialogRequest& request) -> std::optional<ui::FileDialogResult> {
      EXPECT_EQ(request.title, "Save track for Wingbook");
      return ui::FileDialogResult{ui::FileDialogStatus::Chosen, path, 0};
    });
    setup.protocol = core::ProtocolType::FlytecIqSeveralTracks;
    // Silent reads count tenfold on the test's clock, so the silence that ends a track is over
    // after fewer of them.
    setup.idleFactor = 10;
    // Download calls this instead of registering the single-track routine. rows is captured by
    // value because the constructor's parameter is gone by the time the routine runs.
    setup.registerRoutines = [this, rows](access::DispatchTable& table) {
      proto::AllTracksOptions options;
      // Stands in for the user at the track list: the rows are set first, then the form is
      // accepted. The numbers are positions in the instrument's list, counted from 0.
      options.chooser = [rows](proto::TrackListForm& form) {
        form.selectedRows = rows;
        form.accept();
        return ui::DialogResult::Ok;
      };
      options.saveFile = [this](ui::MessageBoxes& messages, std::string_view folders, std::string& chosen) {
        // Counted before the dialog opens, so a save the user cancels counts as well. Zero means
        // that the routine never got as far as saving.
        ++saves;
        return formats::kml::SaveWingbookTracksFile(messages, files, trackLogDir, folders, chosen);
      };
      // A fixed time keeps the run independent of the day it is made on.
      options.now = [] { return core::GpsTime{1000000000}; };
      proto::RegisterFlytecAllTracks(table, std::move(options));
    };
  }
};

// Reads track `row` of the KML file back.
formats::kml::KmlTrackRead ReadBack(const std::string& path, int row, std::vector<std::string>* rows = nullptr) {
  std::ostringstream printed;
  ui::headless::HeadlessUi ui{printed};
  ui.setFormResponder([&](ui::Form& form) -> std::optional<ui::DialogResult> {
    // The cast is to a reference, so a form other than the track choice throws std::bad_cast
    // instead of being answered wrongly.
    auto& choice = dynamic_cast<formats::TrackChoiceForm&>(form);
    if (rows) *rows = choice.rows();
    // This row counts the tracks in the file, which need not match the instrument's numbers once
    // tracks were left out.
    choice.selectedRow = row;
    return ui::DialogResult::Ok;
  });
  std::string text = ReadFile(path);
  formats::kml::KmlTrackRead read;
  formats::kml::ReadKmlTrackFile(ui, text, formats::kml::DefaultKmlSignatureKey(), read);
  return read;
}

// The sizes are compared first, so that the loop cannot index past the shorter list. A failed
// ASSERT leaves this helper only; the calling test goes on.
void ExpectSamePoints(const std::vector<core::TrackPoint>& got, const std::vector<ExpectedPoint>& want) {
  ASSERT_EQ(got.size(), want.size());
  // One millionth of a degree in the units of the points, where 2^31 stands for 180 degrees: about
  // 11.9 units.
  constexpr double kMicroDegree = 1e-6 * 2147483648.0 / 180.0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].time, want[i].time) << i;
    ASSERT_NEAR(got[i].latitude, want[i].latitude, kMicroDegree) << i;
    ASSERT_NEAR(got[i].longitude, want[i].longitude, kMicroDegree) << i;
    ASSERT_EQ(got[i].pressureAltitude, want[i].pressureAltitude) << i;
    // The expected altitude is the whole metres of the IGC record times ten, so 5 allows half a
    // metre.
    ASSERT_NEAR(got[i].gpsAltitude, want[i].gpsAltitude, 5) << i;
  }
}

}  // namespace

// Follows three chosen tracks out of four from the list to the file: the status texts show how far
// each got, the bytes the instrument received show what was asked for, and reading the file back
// shows what was stored.
TEST(FlytecAllTracks, ChosenTracksBecomeTheFoldersOfOneFile) {
  // Track 1 is not chosen, track 3 has nine points and gives no folder.
  AllTracksRun run({SharedTrack(kIqBasic), SharedTrack(kCompeoPlus), *simf::StoredTrackFromIgc(UnsignedTrack()),
                    *simf::StoredTrackFromIgc(NinePointTrack())},
                   {0, 2, 3});
  const Outcome out = Download(run.setup);
  ASSERT_TRUE(out.completed);
  // The routine writes the file itself, so a good run also ends with -1 and hands no track data to
  // the caller.
  EXPECT_EQ(out.result.result, -1);
  EXPECT_FALSE(out.result.data.has_value());
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0].text, "File written");
  EXPECT_EQ(out.messages[0].caption, "Save Wingbook track");
  const std::string file = run.path + ".kml";
  ASSERT_FALSE(out.instrumentTexts.empty());
  EXPECT_EQ(out.instrumentTexts.back(), file);
  EXPECT_EQ(run.trackLogDir, run.dir + "/");

  // The statuses count the chosen tracks, hence "of 3" with four stored. The nine-point track is
  // read as number 3 but never gets to the analysis.
  for (const char* status : {"Reading track log 1 of 3", "Reading track log 1 of 3   (101)",
                             "Analysing track log 1 of 3", "Reading track log 3 of 3", "Analysing track log 2 of 3",
                             "Downloading completed"})
    EXPECT_TRUE(out.sawStatus(status)) << status;
  EXPECT_FALSE(out.sawStatus("Analysing track log 3 of 3"));
  const std::string sent = out.deviceReceivedText();
  EXPECT_NE(sent.find(proto::ListedTrackRequest(3)), std::string::npos);
  // Requests carry the list number in two digits, counted from 0. Without a 01 among the sent
  // bytes, the track that was not chosen was not fetched either.
  EXPECT_EQ(sent.find("$PBRTR,01"), std::string::npos);

  const std::string text = ReadFile(file);
  EXPECT_TRUE(text.starts_with(formats::kml::kKmlFileHeader));
  EXPECT_TRUE(text.ends_with(formats::kml::kKmlFileFooter));
  formats::kml::LogbookFolders folders;
  EXPECT_EQ(formats::kml::FindLogbookFolders(text, folders), 0);

  std::vector<std::string> rows;
  const formats::kml::KmlTrackRead first = ReadBack(file, 0, &rows);
  EXPECT_EQ(rows.size(), 2u);
  ExpectSamePoints(first.points, ExpectedPoints(ReadShared(kIqBasic)));
  EXPECT_EQ(first.logClass, 7);  // signed: the track had G records
  // Row 1 of the file is track 2 of the instrument, because track 1 was not chosen. Without G
  // records its class is 0 instead of 7.
  const formats::kml::KmlTrackRead second = ReadBack(file, 1);
  ExpectSamePoints(second.points, ExpectedPoints(UnsignedTrack()));
  EXPECT_EQ(second.logClass, 0);
}

// Stops the download at five different points. Every block builds its own run, which empties the
// folder, so a block cannot see the files of the one before it.
TEST(FlytecAllTracks, CancelledChoicesAndFaultsLeaveNoFile) {
  const std::vector<sim::flytec::StoredTrack> tracks = {SharedTrack(kIqBasic)};
  {
    SCOPED_TRACE("track list cancelled");
    AllTracksRun run(tracks, {0});
    // Replaces the registration made by the constructor, because here the chooser cancels and the
    // saver must do no more than count.
    run.setup.registerRoutines = [&run](access::DispatchTable& table) {
      proto::AllTracksOptions options;
      options.chooser = [](proto::TrackListForm&) { return ui::DialogResult::Cancel; };
      options.saveFile = [&run](ui::MessageBoxes&, std::string_view, std::string&) { return ++run.saves, 0; };
      proto::RegisterFlytecAllTracks(table, std::move(options));
    };
    const Outcome out = Download(run.setup);
    ASSERT_TRUE(out.completed);
    EXPECT_EQ(out.result.result, -1);
    EXPECT_TRUE(out.messages.empty());
    EXPECT_EQ(run.saves, 0);
    // The track list itself is asked for with PBRTL. Searching for PBRTR without a number rules
    // out a request for any track.
    EXPECT_EQ(out.deviceReceivedText().find("$PBRTR"), std::string::npos);
  }
  {
    SCOPED_TRACE("save dialog cancelled");
    AllTracksRun run(tracks, {0});
    run.files.setFileResponder([](const ui::FileDialogRequest&) -> std::optional<ui::FileDialogResult> {
      return ui::FileDialogResult{ui::FileDialogStatus::Cancelled, "", 0};
    });
    const Outcome out = Download(run.setup);
    ASSERT_TRUE(out.completed);
    EXPECT_TRUE(out.messages.empty());
    EXPECT_EQ(run.saves, 1);
    EXPECT_TRUE(std::filesystem::is_empty(run.dir));
  }
  {
    SCOPED_TRACE("overwrite declined");  // Cancel is preselected
    AllTracksRun run(tracks, {0});
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the download starts. The dialog answers without ".kml", so the question about overwriting
    // has to be asked for the completed name.
    std::ofstream(run.path + ".kml") << "old logbook";
    const Outcome out = Download(run.setup);
    ASSERT_TRUE(out.completed);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].text, "File already exists. Overwrite ?");
    EXPECT_EQ(out.messages[0].caption, "Save track for Wingbook");
    EXPECT_EQ(ReadFile(run.path + ".kml"), "old logbook");
  }
  {
    SCOPED_TRACE("line fails while the track arrives");
    AllTracksRun run(tracks, {0});
    std::ofstream(run.path + ".kml") << "old logbook";
    // The port fails partway through the transfer. Since no save is attempted after that, the old
    // file must keep its content.
    run.setup.faultAfter = 3000;
    const Outcome out = Download(run.setup);
    ASSERT_TRUE(out.completed);
    EXPECT_EQ(out.result.result, -1);
    EXPECT_EQ(run.saves, 0);
    EXPECT_FALSE(out.messages.empty());
    EXPECT_EQ(ReadFile(run.path + ".kml"), "old logbook");
  }
  {
    SCOPED_TRACE("bad record type");
    sim::flytec::StoredTrack bad = tracks[0];
    // Puts a "1" in front of the first B record, and 31 in the message is the hex code of that
    // character. The text is changed after the list fields were worked out from it, so the track
    // is still listed as before.
    bad.igc.insert(bad.igc.find("\nB") + 1, "1");
    AllTracksRun run({bad}, {0});
    const Outcome out = Download(run.setup);
    ASSERT_TRUE(out.completed);
    EXPECT_EQ(run.saves, 0);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].text, "E205 Bad record type (31)");
    EXPECT_EQ(out.messages[0].caption, "Read GPS track logs");
  }
}
