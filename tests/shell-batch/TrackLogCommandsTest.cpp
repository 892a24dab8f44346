/*
 * Runs the track log commands against a headless front end and checks the log, the settings, the
 * files and the messages they leave behind. Downloads and erasing use a routine that the test puts
 * in the access table: the command returns once the access has started, and finishAccess() has to
 * run before the results are checked. Opening and saving work on files in the test's folder,
 * picked by chooseFile() with a filter index counted from 0. Answers to message boxes come from
 * answerWith(), and without one the preselected button counts. The tests meet in the shell state,
 * whose held points and saved flag decide which questions come up.
 */
#include "shell/TrackLogCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "CommandTestSupport.h"
#include "core/TrackOrder.h"
#include "formats/igc/IgcReader.h"

using namespace logvane;
using namespace std::chrono_literals;
using access::AccessType;
using access::ProtocolType;
using logvane::testing::ReadAll;
using logvane::testing::TestPoint;
using logvane::testing::WriteAll;
using shell::SettingId;
using shell::ViewMode;

namespace {

// IGC text with B records at the given seconds after 12:00:00 on 2009-07-04.
std::string IgcText(const std::vector<int>& seconds) {
  // The H record gives the date as day, month and year, so 040709 is 4 July 2009.
  std::string text = "AXXX001\r\nHFDTE040709\r\n";
  int n = 0;
  for (const int s : seconds) {
    char line[64];
    // The hour is fixed at 12, so the seconds must stay below 3600. For example 75 becomes 120115.
    // The counter n moves each point by a thousandth of a minute north and east, so no two points
    // of a text share a position.
    std::snprintf(line, sizeof line, "B12%02d%02d46%05dN008%05dEA0100001000\r\n", s / 60, s % 60, 30000 + n,
                  n);
    text += line;
    ++n;
  }
  return text;
}

// A writer of the tests: one line per point.
int WriteTimes(ui::MessageBoxes&, const shell::TrackWriteInput& input, std::string& text) {
  // The times alone are enough to show which points reached the writer and in which order.
  for (const core::TrackPoint& point : input.points) text += std::to_string(point.time) + "\n";
  return 0;
}

// Builds the track and waypoint commands directly on the shell, without the program's own setup,
// so the dialogs of the context stay unbound until a test sets them.
class TrackLogCommandsTest : public logvane::testing::CommandFixture {
 protected:
  TrackLogCommandsTest() : commands(shell, Formats()) {}

  static shell::FileFormats Formats() {
    shell::FileFormats formats = shell::StandardFileFormats();
    // Only the Ozi writer is replaced. The other formats keep their standard entries, including
    // those that have no reader or writer.
    formats.trackWriters[static_cast<int>(shell::TrackFormat::Ozi)] = WriteTimes;
    return formats;
  }

  // Puts points straight into the state without touching the source fields or the list on screen.
  // A test that needs rows has to show the track log view afterwards. The log counts as unsaved
  // unless told otherwise, which is what brings up the question before a download.
  void holdPoints(std::vector<core::TrackPoint> points, bool saved = false) {
    shell.state().trackLog.points = std::move(points);
    shell.state().trackLog.saved = saved;
  }

  shell::TrackAndWaypointCommands commands;
  // Refers to a member of commands, so it must stay declared after it: members are initialised in
  // the order of their declaration.
  shell::TrackLogCommands& trackLogs = commands.trackLogs;
};

}  // namespace

// Cancel keeps the current log; OK clears it before the access starts.
// A port that is missing or refused is reported before the question, and
// the log stays.
TEST_F(TrackLogCommandsTest, UnsavedLogQuestion) {
  setRoutine(AccessType::DownloadTrackLog, ProtocolType::FlytecIq, [](access::AccessBlock& b) { b.complete(-1); });
  holdPoints({TestPoint(0), TestPoint(1), TestPoint(2)});
  // No answer is set yet, so the preselected button 1 counts, which is Cancel as buttons are
  // numbered from 0. The call returns -1 and all three points stay.
  EXPECT_EQ(trackLogs.downloadTrackLog(ProtocolType::FlytecIq, 0), -1);
  EXPECT_EQ(shell.state().trackLog.points.size(), 3u);
  ASSERT_EQ(ui.messages().size(), 1u);
  const ui::Message question = ui.messages()[0];
  EXPECT_EQ(question.text, "Continue without saving current track log ?");
  EXPECT_EQ(question.caption, "Unsaved track log");
  EXPECT_EQ(question.buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(question.icon, ui::Icon::Question);
  EXPECT_EQ(question.defaultButton, 1);

  // Only the question about the unsaved log is answered with OK. An empty result leaves any other
  // message to its preselected button.
  answerWith([](const ui::Message& m) -> std::optional<ui::Answer> {
    if (m.caption == "Unsaved track log") return ui::Answer::Ok;
    return std::nullopt;
  });
  const std::string port = shell.state().settings.text(SettingId::PortName);
  const std::string missing = folder.file("no-such-port");
  const std::string notADevice = folder.file("plain-file");
  // An ordinary file can be opened but is no serial device, so it takes the refused path, while
  // the other name fails because nothing exists there.
  WriteAll(notADevice, "x");
  for (const std::string& name : {missing, notADevice}) {
    SCOPED_TRACE(name);
    shell.state().settings.text(SettingId::PortName) = name;
    const std::size_t before = ui.messages().size();
    EXPECT_EQ(trackLogs.downloadTrackLog(ProtocolType::FlytecIq, 0), -1);
    EXPECT_EQ(shell.state().trackLog.points.size(), 3u);
    EXPECT_FALSE(shell.state().busy);
    // Exactly one new message shows that the port error came without the question, although the
    // log is unsaved and OK would have been the answer.
    ASSERT_EQ(ui.messages().size(), before + 1);
    EXPECT_EQ(ui.messages()[before].caption, "Opening COM port \"" + name + "\"");
    EXPECT_NE(ui.messages()[before].text.find("PortName"), std::string::npos);
  }

  shell.state().settings.text(SettingId::PortName) = port;
  const std::size_t before = ui.messages().size();
  // The 0 means that the access has started, not that it succeeded: this routine completes with
  // -1. The log is checked before finishAccess(), so it is the start that empties it.
  EXPECT_EQ(trackLogs.downloadTrackLog(ProtocolType::FlytecIq, 0), 0);
  EXPECT_EQ(ui.messages()[before].caption, "Unsaved track log");
  EXPECT_TRUE(shell.state().trackLog.points.empty());
  finishAccess();
  EXPECT_FALSE(shell.state().busy);

  // A saved log is replaced without a question.
  holdPoints({TestPoint(0)}, true);
  const std::size_t saved = ui.messages().size();
  trackLogs.downloadTrackLog(ProtocolType::FlytecIq, 0);
  finishAccess();
  // The routine still fails here, so other messages may appear. Only the caption of the question
  // is ruled out.
  for (std::size_t i = saved; i < ui.messages().size(); ++i) {
    EXPECT_NE(ui.messages()[i].caption, "Unsaved track log");
  }
}

TEST_F(TrackLogCommandsTest, BusyAndUnknownProtocols) {
  // Setting the flag by hand stands for an access under way. Each command has to report this under
  // its own caption and leave without starting anything.
  shell.state().busy = true;
  EXPECT_EQ(trackLogs.downloadTrackLog(ProtocolType::FlytecIq, 0), -1);
  trackLogs.eraseTrackLog(ProtocolType::LogIt);
  trackLogs.writeOwnerName(ProtocolType::LogIt);
  trackLogs.readLogItData(ProtocolType::LogIt);
  trackLogs.openTrackLogFile();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Download track log: Busy GPS driver",
                                               "Erase track log: Busy GPS driver",
                                               "Write owner name: Busy GPS driver",
                                               "Read product data: Busy GPS driver",
                                               "Read track log file: Busy GPS driver"}));
  shell.state().busy = false;
  // ProtocolType 14 downloads no track logs, and a family whose routine is
  // not in the table cannot start: neither clears the log nor asks about it.
  holdPoints({TestPoint(0)}, false);
  EXPECT_EQ(trackLogs.downloadTrackLog(ProtocolType::MlrFastWaypoints, 0), -1);
  EXPECT_EQ(trackLogs.downloadTrackLog(ProtocolType::Dsx, 0), -1);
  EXPECT_EQ(shell.state().trackLog.points.size(), 1u);
  // The two refused downloads add just one message between them, so one of the refusals is silent
  // and shows only in its return value of -1.
  EXPECT_EQ(shown(), (std::vector<std::string>{"Download track log: Busy GPS driver",
                                               "Erase track log: Busy GPS driver",
                                               "Write owner name: Busy GPS driver",
                                               "Read product data: Busy GPS driver",
                                               "Read track log file: Busy GPS driver",
                                               "GPS access: Unsupported access function"}));
}

// A completed download is taken over: points, source fields, the raw IGC
// text of an IGC instrument, the class from the kind, a warning for points
// that go backwards (all of them stay).
TEST_F(TrackLogCommandsTest, DownloadIsTakenOver) {
  setRoutine(AccessType::DownloadTrackLog, ProtocolType::FlytecIq, [](access::AccessBlock& block) {
    core::TrackLog log;
    // The third point, at 5 s, lies before the second, at 10 s. The warning counts from 1 and so
    // names position 3.
    log.points = {TestPoint(0), TestPoint(10), TestPoint(5), TestPoint(20)};
    log.rawIgc.text = "AFLY01234\r\n";
    log.rawIgc.startTime = TestPoint(0).time;
    log.source.productText = "Compeo+ 01234 V1.20";
    log.source.frSerial = "A1B";
    log.source.igcManufacturer = "FLY";
    log.source.instrumentName = "Compeo+";
    block.data = std::move(log);
    block.count = 4;
    // The last argument is the source kind. The routine leaves that field of the log alone, yet 5
    // must turn up in it afterwards, and the log class 8 follows from it.
    block.complete(1, 0, 5);
  });
  // Starting from the waypoint view proves that taking over the download switches the view to the
  // track log.
  shell.lists().showView(ViewMode::Waypoints, true);
  ASSERT_EQ(trackLogs.downloadTrackLog(ProtocolType::FlytecIq, 0), 0);
  EXPECT_TRUE(shell.state().busy);
  finishAccess();
  const core::TrackLog& log = shell.state().trackLog;
  ASSERT_EQ(log.points.size(), 4u);
  EXPECT_EQ(log.source.sourceKind, 5);
  EXPECT_EQ(log.source.logClass, 8);
  EXPECT_TRUE(log.source.timesAreUtc);
  EXPECT_TRUE(log.source.hasPressureAltitude);
  EXPECT_EQ(log.rawIgc.text, "AFLY01234\r\n");
  EXPECT_EQ(log.source.frSerial, "A1B");
  EXPECT_EQ(log.source.productText, "Compeo+ 01234 V1.20");
  EXPECT_FALSE(log.saved);
  // The routine sets no download time, so a year other than 0 must have been filled in when the
  // log was taken over.
  EXPECT_NE(log.source.downloadTime.year, 0);
  EXPECT_FALSE(shell.state().busy);
  EXPECT_EQ(shell.state().viewMode, ViewMode::TrackLog);
  EXPECT_EQ(ui.rowCount(), 4);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "One or more points (the first at pos. 3) go backwards in time");
  EXPECT_EQ(ui.messages()[0].caption, "Analyze track");
  EXPECT_EQ(ui.messages()[0].icon, ui::Icon::Warning);
  EXPECT_FALSE(shell.access().lastAccessFailed());
}

TEST_F(TrackLogCommandsTest, FailedDownloadSetsTheLastAccessFailedFlag) {
  setRoutine(AccessType::DownloadTrackLog, ProtocolType::FlytecIq, [](access::AccessBlock& b) { b.complete(-1); });
  // Starting succeeds even though the routine will fail. The failure can be seen only after
  // finishAccess(), in the flag and in the log that stayed empty.
  ASSERT_EQ(trackLogs.downloadTrackLog(ProtocolType::FlytecIq, 0), 0);
  finishAccess();
  EXPECT_TRUE(shell.access().lastAccessFailed());
  EXPECT_TRUE(shell.state().trackLog.points.empty());
  EXPECT_FALSE(shell.state().busy);
}

// "Abort transfer" during a download, then the routine's data: it is freed,
// the log stays empty.
TEST_F(TrackLogCommandsTest, AbortDuringDownloadDropsTheData) {
  // Both flags are set on the thread of the routine and read by the test, so they have to be
  // atomic.
  std::atomic<bool> running{false};
  std::atomic<bool> delivered{false};
  setRoutine(AccessType::DownloadTrackLog, ProtocolType::FlytecIq, [&](access::AccessBlock& block) {
    running = true;
    while (!block.abortRequested()) std::this_thread::sleep_for(1ms);
    // The data here is a plain vector of points, while the download test above hands over a whole
    // track log. The block takes either.
    block.data = std::vector<core::TrackPoint>{TestPoint(0), TestPoint(1)};
    block.count = 2;
    block.complete(1, 0, 5);
    delivered = true;
  });
  // Marked as saved, so no question comes up and the start clears this point. The empty log at the
  // end therefore means that neither the old nor the new points are there.
  holdPoints({TestPoint(0)}, true);
  ASSERT_EQ(trackLogs.downloadTrackLog(ProtocolType::FlytecIq, 0), 0);
  while (!running) std::this_thread::sleep_for(1ms);
  // The test has waited for the routine to run, so the abort meets a transfer under way. The busy
  // flag must drop at once, before finishAccess() has been called.
  shell.dispatch(shell::cmd::kAbortTransfer);
  EXPECT_FALSE(shell.state().busy);
  finishAccess();
  // Proves that the routine did hand over its two points after the abort. Without this check the
  // empty log could also mean that nothing was ever delivered.
  EXPECT_TRUE(delivered);
  EXPECT_TRUE(shell.state().trackLog.points.empty());
  EXPECT_FALSE(shell.state().busy);
  // An abort by the user doesn't count as a failed access.
  EXPECT_FALSE(shell.access().lastAccessFailed());
}

TEST_F(TrackLogCommandsTest, EraseAsksFirstAndOnlyForLogItAndMtk) {
  std::atomic<int> erased{0};
  setRoutine(AccessType::EraseTrackLog, ProtocolType::LogIt, [&](access::AccessBlock& block) {
    ++erased;
    // The routine ends with a status text instead of complete(), so this text is what has to end
    // the busy state.
    block.reportStatus("Track log erased");
  });
  // Without an answer the routine must not run. The count of 1 further down covers this, as it
  // would be 2 if this call had started the erasing too.
  trackLogs.eraseTrackLog(ProtocolType::LogIt);  // Cancel is preselected
  EXPECT_EQ(shown(), (std::vector<std::string>{"Erase Track Log: Are you sure ?"}));
  answerWith([](const ui::Message&) { return std::optional<ui::Answer>(ui::Answer::Ok); });
  trackLogs.eraseTrackLog(ProtocolType::LogIt);
  EXPECT_TRUE(shell.state().busy);
  finishAccess();  // the status text clears the busy flag
  EXPECT_EQ(erased, 1);
  EXPECT_EQ(ui.statusText(), "Track log erased");
  // Even with OK as the answer to every message, this protocol starts no access, so the shell is
  // not busy right after the call.
  trackLogs.eraseTrackLog(ProtocolType::FlytecIq);
  EXPECT_FALSE(shell.state().busy);
}

TEST_F(TrackLogCommandsTest, OwnerNameWithoutItsDialog) {
  // No owner name dialog is bound in this fixture, so the command stops with a message before any
  // access starts.
  trackLogs.writeOwnerName(ProtocolType::LogIt);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Write owner name: The owner name dialog is not yet supported"}));
  EXPECT_FALSE(shell.state().busy);
}

// The Top Navigator format: from any view and without a selection, but
// only with a raw Top Navigator log; written unchanged, no "File written".
TEST_F(TrackLogCommandsTest, TopNavigatorSaveRules) {
  shell.lists().showView(ViewMode::Waypoints, true);
  const std::string path = folder.file("log.tnc");
  chooseFile(path, 2);
  trackLogs.saveTrackLogAs();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Save track log: No TopNav log downloaded"}));
  EXPECT_FALSE(std::filesystem::exists(path));

  // Bytes such as 0x00, 0xFE and the line end would show any text conversion on the way to the
  // file.
  const std::vector<std::uint8_t> raw = {0x00, 0x01, 0xFE, 'T', 'N', '\r', '\n'};
  shell.state().trackLog.rawTopNav.bytes = raw;
  // A marker text: if it is still there after saving, the command wrote no status of its own.
  ui.setStatusText("unchanged");
  trackLogs.saveTrackLogAs();
  EXPECT_EQ(ReadAll(path), std::string(raw.begin(), raw.end()));
  EXPECT_TRUE(shell.state().trackLog.saved);
  // The one message is still the refusal from the first attempt, so the successful save added
  // none.
  EXPECT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.statusText(), "unchanged");
  // The dialog counts its filters from 0 and the setting from 1, so filter 2 is remembered as 3.
  EXPECT_EQ(shell.state().settings.number(SettingId::LogExportExt), 3u);
  EXPECT_EQ(shell.state().settings.text(SettingId::TrackLogDir), folder.path().string());
}

// The second Ozi entry saves in the Ozi format without appending ".plt";
// the remembered choice becomes 1.
TEST_F(TrackLogCommandsTest, SaveAsWithTheSecondOziEntry) {
  holdPoints({TestPoint(0), TestPoint(10), TestPoint(20)});
  showAndSelectAll(ViewMode::TrackLog);
  // The dialog returns filter 5, which would be remembered as 6 by the usual step of one. The 1
  // expected below shows that this entry is stored as the first Ozi entry instead.
  shell.state().settings.number(SettingId::LogExportExt) = 5;
  chooseFile(folder.file("monday"), 5);
  trackLogs.saveTrackLogAs();
  // The file keeps the bare name without an extension and holds the times from the test's own
  // writer, so the Ozi entry of the table was used.
  EXPECT_EQ(ReadAll(folder.file("monday")), std::to_string(TestPoint(0).time) + "\n" +
                                                std::to_string(TestPoint(10).time) + "\n" +
                                                std::to_string(TestPoint(20).time) + "\n");
  EXPECT_EQ(shell.state().settings.number(SettingId::LogExportExt), 1u);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Save track log: File written"}));
  EXPECT_EQ(ui.messages()[0].icon, ui::Icon::Information);
  EXPECT_EQ(ui.statusText(), "3 positions written");
  EXPECT_EQ(ui.instrumentText(), folder.file("monday"));
  EXPECT_TRUE(shell.state().trackLog.saved);

  // The first entry appends the extension.
  chooseFile(folder.file("tuesday"), 0);
  trackLogs.saveTrackLogAs();
  EXPECT_TRUE(std::filesystem::exists(folder.file("tuesday.plt")));
}

TEST_F(TrackLogCommandsTest, SaveAsRefusals) {
  // A format whose writer is not there yet.
  chooseFile(folder.file("a.csv"), 4);
  // No log is loaded yet, which alone would end the command silently. The message about the format
  // shows that the writer is checked before the points.
  trackLogs.saveTrackLogAs();
  // The view, an empty log (silent), the selection.
  chooseFile(folder.file("a.plt"), 0);
  shell.lists().showView(ViewMode::Waypoints, true);
  trackLogs.saveTrackLogAs();
  shell.lists().showView(ViewMode::TrackLog, true);
  // The view is right but the log is empty, so nothing is reported. That is why five calls leave
  // four messages.
  trackLogs.saveTrackLogAs();
  holdPoints({TestPoint(0), TestPoint(10)});
  // The points were put straight into the state, so the view has to be shown again before the list
  // has rows to select.
  shell.lists().showView(ViewMode::TrackLog, true);
  trackLogs.saveTrackLogAs();
  ui.selectRow(1);
  trackLogs.saveTrackLogAs();  // one position: Cancel is preselected
  EXPECT_EQ(shown(), (std::vector<std::string>{"Save track log: The CSV format is not yet supported",
                                               "Save track log: Incorrect view mode",
                                               "Save track log: No position(s) selected",
                                               "Save track log: Only one position selected"}));
  EXPECT_EQ(ui.messages()[3].icon, ui::Icon::Warning);
  EXPECT_EQ(ui.messages()[3].defaultButton, 1);
  EXPECT_FALSE(std::filesystem::exists(folder.file("a.plt")));
  // None of the refused attempts may mark the log as saved, or a later download would drop it
  // without asking.
  EXPECT_FALSE(shell.state().trackLog.saved);
}

TEST(TrackClipboard, LineFormatAndAltitudeSign) {
  const struct {
    std::int32_t decimetres;
    // The altitude is in tenths of a metre. The case -5 matters most: dividing it by 10 as an
    // integer gives 0 and loses the sign, yet the text must be -0.5. Zero and positive values
    // carry a blank where the minus would be.
    const char* altitude;
  } cases[] = {{-15, "-1.5"}, {0, " 0.0"}, {5, " 0.5"}, {-5, "-0.5"}, {12345, " 1234.5"}, {-20, "-2.0"}};
  for (const auto& c : cases) {
    // 3723 s are 1 h 2 min 3 s, which after the start at 12:00:00 gives 13:02:03.
    const core::TrackPoint point = TestPoint(3723, 46.5, -8.25, c.decimetres);
    EXPECT_EQ(shell::ClipboardLine(point, 12.34),
              std::string("2009-07-04, 13:02:03, 46.500000, -8.250000, ") + c.altitude + ", 12.3\r\n")
        << c.decimetres;
  }
}

// The selected points go to the clipboard with the window speed of each
// within the copy (0.0 for the first).
TEST_F(TrackLogCommandsTest, CopyTrackToClipboard) {
  std::vector<core::TrackPoint> points;
  // The altitudes run -15, -5, 5, 15 and 25 tenths of a metre, so the first copied row, row 1, has
  // the value between -1 and 0 m whose sign is easily lost.
  for (int i = 0; i < 5; ++i) points.push_back(TestPoint(i * 10, 46.5 + i * 0.001, 8.0, -15 + i * 10));
  holdPoints(points);
  shell.lists().showView(ViewMode::TrackLog, true);
  ui.selectRow(1);
  ui.selectRow(2);
  // Row 3 is left out, so the copy differs from a run of neighbouring points, and its speeds have
  // to come from the copied points.
  ui.selectRow(4);
  trackLogs.copyTrackToClipboard();
  const std::vector<core::TrackPoint> copy = {points[1], points[2], points[4]};
  EXPECT_EQ(ui.clipboardText(), shell::TrackClipboardText(copy));
  EXPECT_EQ(ui.clipboardText().substr(0, 46), "2009-07-04, 12:00:10, 46.501000, 8.000000, -0.");
  const std::string first = shell::ClipboardLine(copy[0], 0.0);
  EXPECT_EQ(ui.clipboardText().substr(0, first.size()), first);
  const double speed = core::WindowSpeedAndClimb(copy.data(), 1).speedKmh;
  // Guards the next check: with a speed of 0.0 it could not tell a computed value from the one
  // that the first line always has.
  EXPECT_GT(speed, 0.0);
  EXPECT_NE(ui.clipboardText().find(shell::ClipboardLine(copy[1], speed)), std::string::npos);
  EXPECT_TRUE(ui.messages().empty());

  // Emptying the list and showing the view again leaves the rows without a selection, while the
  // log itself still holds five points.
  ui.clearList();
  shell.lists().showView(ViewMode::TrackLog, true);
  trackLogs.copyTrackToClipboard();
  EXPECT_EQ(shown(), (std::vector<std::string>{"Copy track to clip board: No position(s) selected"}));
}

TEST_F(TrackLogCommandsTest, OpenIgcFile) {
  const std::string path = folder.file("flight.igc");
  WriteAll(path, IgcText({0, 10, 20, 30}));
  chooseFile(path, 6);
  // A leftover from an earlier log, which opening a file has to wipe.
  shell.state().trackLog.source.productText = "old";
  trackLogs.openTrackLogFile();
  const core::TrackLog& log = shell.state().trackLog;
  ASSERT_EQ(log.points.size(), 4u);
  // The text has no G record, the signature of an IGC file, so the status reports it as missing
  // while the points are read all the same.
  EXPECT_EQ(ui.statusText(), "4 positions read  (Bad/missing signature)");
  EXPECT_EQ(ui.instrumentText(), path);
  EXPECT_TRUE(log.source.hasPressureAltitude);
  EXPECT_EQ(log.source.logClass, 0);
  EXPECT_EQ(log.source.sourceKind, 0);
  EXPECT_TRUE(log.source.productText.empty());
  EXPECT_EQ(log.rawIgc.text, ReadAll(path));
  EXPECT_EQ(shell.state().viewMode, ViewMode::TrackLog);
  // As with saving, the filter is remembered counted from 1: index 6 becomes 7.
  EXPECT_EQ(shell.state().settings.number(SettingId::LogImportExt), 7u);
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(TrackLogCommandsTest, OpenFileWithPointsBackwardsInTime) {
  const std::string path = folder.file("back.igc");
  WriteAll(path, IgcText({0, 10, 5, 20}));
  chooseFile(path, 6);
  // Used up one by one, so each of the three opens below must ask exactly once.
  std::vector<ui::Answer> answers = {ui::Answer::Cancel, ui::Answer::No, ui::Answer::Yes};
  answerWith([&](const ui::Message& m) -> std::optional<ui::Answer> {
    EXPECT_EQ(m.text, "One or more positions (the first at pos. 3) go backwards in time. Remove ?");
    EXPECT_EQ(m.buttons, ui::Buttons::YesNoCancel);
    const ui::Answer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  trackLogs.openTrackLogFile();
  // Cancel leaves no points behind, so the second open finds no log held and needs no New Track
  // Log dialog.
  EXPECT_TRUE(shell.state().trackLog.points.empty());
  EXPECT_EQ(ui.statusText(), "Operation aborted");
  trackLogs.openTrackLogFile();  // No: all stay
  EXPECT_EQ(shell.state().trackLog.points.size(), 4u);
  // A log is held now; the New Track Log dialog overwrites it.
  commands.context.dialogs.newTrackLog = [](const shell::NewTrackLogTexts& texts) {
    EXPECT_EQ(texts.current.first, "2009-07-04  12:00:00");
    // The log held has the times 0, 10, 5 and 20, as No kept them all. Its duration runs from the
    // first to the last point, which is 20 s.
    EXPECT_EQ(texts.current.duration, "00:00:20");
    return shell::NewTrackLogChoice::Overwrite;
  };
  trackLogs.openTrackLogFile();  // Yes: removed
  // Four points less the one that went backwards. The status text counts what is left, not what
  // was in the file.
  EXPECT_EQ(shell.state().trackLog.points.size(), 3u);
  EXPECT_EQ(ui.statusText(), "3 positions read  (Bad/missing signature)");
}

// With a log held: Cancel keeps it, Append joins a later file and refuses
// one that starts exactly at the last time of the current log.
TEST_F(TrackLogCommandsTest, NewTrackLogDialog) {
  const std::string first = folder.file("first.igc");
  const std::string later = folder.file("later.igc");
  const std::string touching = folder.file("touching.igc");
  WriteAll(first, IgcText({0, 10}));
  // The first log ends at 10 s, so a start at 11 s is later and can be joined. The joined log then
  // ends at 12 s, which is exactly where the third file starts.
  WriteAll(later, IgcText({11, 12}));
  WriteAll(touching, IgcText({12, 13}));
  chooseFile(first, 6);
  trackLogs.openTrackLogFile();
  ASSERT_EQ(shell.state().trackLog.points.size(), 2u);
  chooseFile(later, 6);
  // Without a dialog the choice counts as Cancel, so the two points of the first file stay.
  trackLogs.openTrackLogFile();  // no dialog bound: cancelled
  EXPECT_EQ(shell.state().trackLog.points.size(), 2u);

  commands.context.dialogs.newTrackLog = [](const shell::NewTrackLogTexts&) {
    return shell::NewTrackLogChoice::Append;
  };
  trackLogs.openTrackLogFile();
  ASSERT_EQ(shell.state().trackLog.points.size(), 4u);
  EXPECT_EQ(shell.state().trackLog.source.logClass, 0);
  EXPECT_FALSE(shell.state().trackLog.source.timesAreUtc);
  // Point 2 is the first one of the appended file. It carries no flag, so the join is not marked
  // as the start of a segment.
  EXPECT_EQ(shell.state().trackLog.points[2].flags, 0u);
  chooseFile(touching, 6);
  trackLogs.openTrackLogFile();
  EXPECT_EQ(shell.state().trackLog.points.size(), 4u);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Append track: New track overlaps current one"}));
}

TEST_F(TrackLogCommandsTest, SavesAndOpensGpxFiles) {
  holdPoints({TestPoint(0), TestPoint(10, 46.6, 8.0, 12345), TestPoint(20, 46.7, 8.1, -50)});
  showAndSelectAll(ViewMode::TrackLog);
  // The name has no extension, so the save has to add .gpx. The save and open dialogs have
  // separate filter lists: GPX is index 3 here and 7 when opening.
  chooseFile(folder.file("flight"), 3);
  trackLogs.saveTrackLogAs();
  ASSERT_TRUE(std::filesystem::exists(folder.file("flight.gpx")));
  EXPECT_EQ(ui.statusText(), "3 positions written");
  // A copy, because the next line replaces the whole log. With no log held, opening the file needs
  // no New Track Log dialog.
  const std::vector<core::TrackPoint> written = shell.state().trackLog.points;
  shell.state().trackLog = core::TrackLog{};
  chooseFile(folder.file("flight.gpx"), 7);
  trackLogs.openTrackLogFile();
  const core::TrackLog& log = shell.state().trackLog;
  ASSERT_EQ(log.points.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log.points[i].time, written[i].time);
    EXPECT_EQ(log.points[i].gpsAltitude, written[i].gpsAltitude);
    // GPX stores positions as decimal degrees, so converting there and back may shift them
    // slightly. Times and altitudes, the negative one included, have to match exactly.
    EXPECT_NEAR(log.points[i].latitude, written[i].latitude, 60);
  }
  EXPECT_EQ(log.source.logClass, 0);
  EXPECT_FALSE(log.source.timesAreUtc);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Save track log: File written"}));
}

TEST_F(TrackLogCommandsTest, OpenFileFailures) {
  WriteAll(folder.file("empty.igc"), "");
  WriteAll(folder.file("broken.igc"), "not an igc file\r\n");
  const struct {
    std::string path;
    int filter;
  } cases[] = {
      {folder.file("empty.igc"), 6},
      {folder.file("missing.igc"), 6},
      {folder.file("a.plt"), 1},  // the Ozi reader is not there yet
  };
  for (const auto& c : cases) {
    chooseFile(c.path, c.filter);
    trackLogs.openTrackLogFile();
  }
  const std::vector<std::string> messages = shown();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "Read track log: File is empty");
  // Only the caption and its separator, 20 characters, are compared, so the wording of the reason
  // stays open.
  EXPECT_EQ(messages[1].substr(0, 20), "Error opening file: ");
  EXPECT_EQ(messages[2], "Read track log: The Ozi format is not yet supported");
  chooseFile(folder.file("broken.igc"), 6);
  trackLogs.openTrackLogFile();
  // A file with text but no B records is not an error message: the command reports it in the
  // status line and holds no points.
  EXPECT_EQ(ui.statusText(), "No positions found");
  EXPECT_TRUE(shell.state().trackLog.points.empty());
}
