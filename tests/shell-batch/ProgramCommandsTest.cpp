// The commands as the program sets them up: every dialog of the track log
// commands and of the Flytec download goes through the Ui's dialog calls,
// placed at a batch job's POSX and POSY.

#include "shell/ProgramCommands.h"

#include <gtest/gtest.h>

#include <thread>

#include "CommandTestSupport.h"
#include "protocols/flytec/TrackListForm.h"

using namespace logvane;
using logvane::testing::TestPoint;
using shell::NewTrackLogChoice;
namespace cmd = logvane::shell::cmd;

namespace {

// The program is built by make() rather than in SetUp, so a test can fill the shell state first,
// such as the batch job or the instrument name. dialogs() goes through the program pointer, so
// make() has to run before it.
class ProgramCommandsTest : public logvane::testing::CommandFixture {
 protected:
  shell::CommandDialogs& dialogs() { return program->trackAndWaypoints().context.dialogs; }
  void make() { program = std::make_unique<shell::ProgramCommands>(shell); }
  std::unique_ptr<shell::ProgramCommands> program;
};

}  // namespace

TEST_F(ProgramCommandsTest, EveryCommandOfTheWindowIsThere) {
  make();
  for (const int id : {cmd::kReadFlytec, cmd::kReadIqCompeo, cmd::kReadGarmin, cmd::kOpenLog, cmd::kSaveLogAs,
                       cmd::kSaveIgc, cmd::kSaveIgcFromGps, cmd::kVerifyIgc, cmd::kRotateTrack,
                       cmd::kSetTrackGapTime, cmd::kTrackLogFilter, cmd::kOpenWaypoints, cmd::kWriteLogItName}) {
    EXPECT_TRUE(shell.isEnabled(id)) << id;
  }
  EXPECT_TRUE(shell.access().dispatchTable().has(access::AccessType::DownloadTrackLog,
                                                 access::ProtocolType::FlytecIq));
  // Each dialog is a callable that may be unbound, so its truth value tells whether the program
  // has set it.
  EXPECT_TRUE(dialogs().splitLog && dialogs().newTrackLog && dialogs().ownerName);
}

TEST_F(ProgramCommandsTest, SplitLogThroughTheUiPlacedForTheJob) {
  cmdline::BatchJob job;
  job.dialogX = 100;
  job.dialogY = -20;
  shell.state().batchJob = job;
  shell.state().trackLog.source.instrumentName = "Competino+";
  make();
  // The step from 10 s to 5000 s is 4990 s, more than the gap time of 1200 s, while the two steps
  // of 10 s are not. The table therefore has two parts, which the form shows as two lines.
  const std::vector<core::TrackPoint> points = {TestPoint(0), TestPoint(10), TestPoint(5000), TestPoint(5010)};
  const std::vector<core::TrackPart> parts = core::BuildPartTable(points, 1200);
  std::vector<std::optional<ui::DialogPosition>> positions;
  bool cancel = false;
  ui.setFormResponder([&](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto& split = dynamic_cast<shell::SplitLogForm&>(form);
    positions.push_back(form.requestedPosition);
    EXPECT_EQ(split.lines().size(), 2u);
    split.selectedLines = {0};  // the newest part
    return cancel ? ui::DialogResult::Cancel : ui::DialogResult::Ok;
  });
  EXPECT_EQ(dialogs().splitLog(points, parts), (std::vector<std::int32_t>{1}));
  cancel = true;
  // The responder still selects a line here, so the empty result comes from the Cancel button
  // alone.
  EXPECT_FALSE(dialogs().splitLog(points, parts));
  EXPECT_EQ(ui.dialogs().front(), "Split track (" + pty.path() + ", Competino+)");
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0], (ui::DialogPosition{100, -20}));

  // Without a responder nothing selected is not acceptable: cancelled.
  ui.setFormResponder({});
  EXPECT_FALSE(dialogs().splitLog(points, parts));

  // Only a job with both coordinates places dialogs.
  shell.state().batchJob->dialogY = 0;
  // A coordinate of 0 counts as not given, so the X of 100 that is still set isn't enough for a
  // position.
  EXPECT_FALSE(shell::BatchDialogRequest(shell.state()));
  shell.state().batchJob.reset();
  EXPECT_FALSE(shell::BatchDialogRequest(shell.state()));
}

TEST_F(ProgramCommandsTest, NewTrackLogAndOwnerNameThroughTheUi) {
  make();
  EXPECT_EQ(dialogs().newTrackLog({}), NewTrackLogChoice::Cancel) << "headless: as it opens";
  EXPECT_FALSE(dialogs().ownerName()) << "headless: an empty name";
  ui.setFormResponder([](ui::Form& form) -> std::optional<ui::DialogResult> {
    // One responder serves both dialogs. The pointer cast yields null for another form, and the
    // reference cast below throws if the form is not the owner name form either.
    if (auto* newLog = dynamic_cast<shell::NewTrackLogForm*>(&form)) {
      EXPECT_EQ(newLog->texts.incoming.duration, "00:01:00");
      newLog->choice = NewTrackLogChoice::Append;
    } else {
      dynamic_cast<shell::OwnerNameForm&>(form).name = "Bob";
    }
    return ui::DialogResult::Ok;
  });
  shell::NewTrackLogTexts texts;
  texts.incoming.duration = "00:01:00";
  EXPECT_EQ(dialogs().newTrackLog(texts), NewTrackLogChoice::Append);
  // The name comes back filled up with blanks to nine characters: three letters and six blanks.
  EXPECT_EQ(dialogs().ownerName(), "Bob      ");
}

// The Flytec routine runs the track list from its worker thread.
TEST_F(ProgramCommandsTest, TrackListFromAWorkerPlacedForTheJob) {
  const shell::InstrumentDialogs placed = shell::UiInstrumentDialogs(ui, ui::DialogPosition{30, 40});
  protocols::flytec::TrackList list;
  // Entry 1 stays empty between the two tracks, so the list has a hole in it.
  list.entries[0] = "04.07.09 12:00:00 1:00:00";
  list.entries[2] = "05.07.09 13:00:00 0:30:00";
  std::optional<ui::DialogPosition> seen;
  ui.setFormResponder([&seen](ui::Form& form) -> std::optional<ui::DialogResult> {
    seen = form.requestedPosition;
    return std::nullopt;  // as it opens
  });
  int result = 0;
  std::vector<int> chosen;
  // The worker writes result and chosen through references, so they may be read only after join().
  // The test thread is blocked in join() meanwhile, so the dialog has to be answered without its
  // help.
  std::thread worker([&] {
    protocols::flytec::TrackListForm form(list, "port", "Compeo+");
    result = form.result(placed.trackList(form));
    chosen = form.chosenTracks();
  });
  worker.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(chosen, (std::vector<int>{0})) << "the first row, selected as it opens";
  EXPECT_EQ(seen, (ui::DialogPosition{30, 40}));
  EXPECT_EQ(ui.dialogs(), (std::vector<std::string>{"Track List (port, Compeo+)"}));
}
