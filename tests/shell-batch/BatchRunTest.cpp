#include "shell/BatchRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CommandTestSupport.h"
#include "NotifyListener.h"
#include "formats/igc/IgcReader.h"

using namespace logvane;
using access::AccessType;
using access::ProtocolType;
using logvane::testing::NotifyListener;
using logvane::testing::NotifyRecord;
using logvane::testing::ReadAll;
using logvane::testing::TestFolder;
using logvane::testing::TestPoint;
using logvane::testing::TestWaypoint;
using logvane::testing::WriteAll;
using shell::ViewMode;

namespace {

int WriteTimes(ui::MessageBoxes&, const shell::TrackWriteInput& input, std::string& text) {
  for (const core::TrackPoint& point : input.points) text += std::to_string(point.time) + "\n";
  return 0;
}

int WriteIds(ui::MessageBoxes&, std::span<const core::Waypoint> waypoints, std::string& text) {
  for (const core::Waypoint& w : waypoints) text += w.id + "\n";
  return 0;
}

cmdline::BatchJob Job(std::int32_t type, std::int32_t gps, std::string path, bool exit = true) {
  cmdline::BatchJob job;
  job.jobType = type;
  job.gpsCode = gps;
  job.filePath = std::move(path);
  job.exitWhenDone = exit;
  job.windowMode = cmdline::kWindowHidden;
  return job;
}

// A routine that hands over what it was given.
access::Routine Delivering(access::AccessData data, std::int32_t count, std::int32_t result, std::int32_t kind) {
  return [data = std::move(data), count, result, kind](access::AccessBlock& block) {
    if (result >= 0) {
      block.data = data;
      block.count = count;
    }
    block.complete(result, 0, kind);
  };
}

class BatchRunTest : public ::testing::Test {
 protected:
  BatchRunTest() {
    EXPECT_EQ(pty.open(), 0);
    WriteAll(location.userFile, "PortName=" + pty.path() + "\n");
    formats.trackWriters[static_cast<int>(shell::TrackFormat::Ozi)] = WriteTimes;
    formats.waypointWriters[static_cast<int>(shell::WaypointFormat::Ozi)] = WriteIds;
  }

  void prepare(cmdline::BatchJob job, platform::Clock& clock = platform::SystemClock()) {
    job.notifyPath = listener.path();
    job.notifyListener = true;
    job.sessionGiven = true;
    job.sessionNumber = 5;
    shell.state().batchJob = job;
    ASSERT_EQ(shell.initialise(location), 0);
    commands = std::make_unique<shell::TrackAndWaypointCommands>(shell, formats);
    run = std::make_unique<shell::BatchRun>(commands->context, commands->trackLogs, commands->waypoints,
                                            shell::BatchNotifications::ForJob(job, 0, clock));
  }

  // Starts the job and runs the main thread until its completion is
  // handled; the start's result.
  int runJob() {
    const int started = run->start();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (run->awaitingCompletion() && !shell.quitRequested() && std::chrono::steady_clock::now() < end) {
      shell.mainThread().waitAndDrain(std::chrono::milliseconds(10));
    }
    shell.access().waitForWorkers(std::chrono::seconds(5));
    return started;
  }

  std::vector<std::string> texts(std::size_t count) {
    std::vector<std::string> out;
    for (const NotifyRecord& record : listener.waitFor(count)) {
      EXPECT_EQ(record.identifier, 5u);
      out.push_back(record.text);
    }
    return out;
  }

  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const ui::Message& m : ui.messages()) out.push_back(m.caption + ": " + m.text);
    return out;
  }

  // A new run of the job now in the state (the old one gives the
  // completion message back first).
  void newRun() {
    run.reset();
    run = std::make_unique<shell::BatchRun>(commands->context, commands->trackLogs, commands->waypoints,
                                            shell::BatchNotifications::ForJob(*shell.state().batchJob, 0));
  }

  void setRoutine(AccessType type, ProtocolType protocol, access::Routine routine) {
    shell.access().dispatchTable().set(type, protocol, std::move(routine));
  }

  TestFolder folder;
  sim::PseudoTerminal pty;
  NotifyListener listener;
  shell::SettingsLocation location{folder.file("config/logvane/settings.ini"), {}};
  std::ostringstream err;
  ui::headless::HeadlessUi ui{err};
  shell::FileFormats formats = shell::StandardFileFormats();
  shell::Shell shell{ui};
  std::unique_ptr<shell::TrackAndWaypointCommands> commands;
  std::unique_ptr<shell::BatchRun> run;
};

// A tick counter that stands still.
class StillClock final : public platform::Clock {
 public:
  std::uint32_t tickMs() override { return 100000; }
  void sleepMs(std::uint32_t) override {}
};

}  // namespace

TEST(BatchPlacement, DialogsStayOnScreen) {
  const struct {
    int x, y;
    shell::ScreenPoint expected;
  } cases[] = {
      {100, 200, {100, 200}},
      {-300, 200, {-293, 200}},   // right edge 7 pixels in: 7 - 300
      {-292, 200, {-292, 200}},
      {1950, 200, {1915, 200}},   // left edge at most 1920 - 5
      {100, -30, {100, -15}},     // caption's lower edge 5 pixels in: 5 - 20
      {100, 1200, {100, 1073}},   // top edge at most 1080 - 7
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::PlaceDialog(c.x, c.y, 300, 20, 1920, 1080), c.expected) << c.x << "," << c.y;
  }
  shell::ProgramState state;
  EXPECT_FALSE(shell::BatchDialogPosition(state, 300, 20, 1920, 1080));
  state.batchJob = cmdline::BatchJob{};
  state.batchJob->dialogX = 50;
  EXPECT_FALSE(shell::BatchDialogPosition(state, 300, 20, 1920, 1080));  // both must be non-zero
  state.batchJob->dialogY = 60;
  EXPECT_EQ(shell::BatchDialogPosition(state, 300, 20, 1920, 1080), (shell::ScreenPoint{50, 60}));
}

// With a hidden window the batch message box answers OK without showing.
TEST(BatchPlacement, BatchMessageBox) {
  std::ostringstream err;
  ui::headless::HeadlessUi ui(err);
  shell::ProgramState state;
  const ui::Message question{"Overwrite ?", "Save", ui::Buttons::OkCancel, ui::Icon::Question, 1};
  EXPECT_EQ(shell::BatchMessageBox(ui, state, question), ui::Answer::Cancel);
  state.batchJob = cmdline::BatchJob{};
  EXPECT_EQ(shell::BatchMessageBox(ui, state, question), ui::Answer::Cancel);
  state.batchJob->windowMode = cmdline::kWindowHidden;
  EXPECT_EQ(shell::BatchMessageBox(ui, state, question), ui::Answer::Ok);
  EXPECT_EQ(ui.messages().size(), 2u);
}

TEST_F(BatchRunTest, FailedDownloadNotifiesTheErrorAndEndsWithOne) {
  prepare(Job(cmdline::kJobIgcLog, cmdline::kGpsIqCompeo, folder.path().string() + "/"));
  setRoutine(AccessType::DownloadTrackLog, ProtocolType::FlytecIq, Delivering({}, 0, -1, 5));
  EXPECT_EQ(runJob(), 0);
  EXPECT_TRUE(shell.quitRequested());
  EXPECT_EQ(shell.exitCode(), 1);
  EXPECT_EQ(texts(2), (std::vector<std::string>{"Transfer started", "Transfer completed (error)"}));
}

TEST_F(BatchRunTest, InstrumentsAndFormatsThatAreNotThereYet) {
  const struct {
    cmdline::BatchJob job;
    std::string message;
  } cases[] = {
      {Job(cmdline::kJobIgcLog, cmdline::kGpsGraviter, "/tmp/"),
       "Download track log: GRAVITER track log downloads are not yet supported"},
      {Job(cmdline::kJobMpsLog, cmdline::kGpsIqCompeo, "a.mps"),
       "Download track log: The MapSource format is not yet supported"},
      {Job(cmdline::kJobReadGeoWaypoints, cmdline::kGpsIqCompeo, "a.wpt"),
       "Download waypoints: IQCOMPEO waypoint downloads are not yet supported"},
      {Job(cmdline::kJobReadOziWaypoints, cmdline::kGpsMlrc, "a.wpt"),
       "Download waypoints: MLRC waypoint downloads are not yet supported"},
      {Job(cmdline::kJobWriteCtr, cmdline::kGpsIqCompeo, "a.txt"),
       "Reading CTR file: CTR files are not yet supported"},
      {Job(cmdline::kJobCompetition, cmdline::kGpsIqCompeo, ""),
       "Download track log: Competition downloads are not yet supported"},
  };
  prepare(Job(cmdline::kJobNone, 0, ""));
  shell::RegisterInstrumentRoutines(shell, nullptr, {});
  for (const auto& c : cases) {
    for (const bool exit : {true, false}) {
      cmdline::BatchJob job = c.job;
      job.exitWhenDone = exit;
      shell.state().batchJob = job;
      newRun();
      EXPECT_EQ(run->start(), exit ? -1 : 0) << c.message;
      EXPECT_FALSE(run->awaitingCompletion());
      EXPECT_EQ(shown().back(), c.message);
      EXPECT_EQ(run->exitCode(), 1) << c.message;
    }
  }
  EXPECT_TRUE(listener.records().empty());
  EXPECT_FALSE(shell.state().busy);
}

// Other instruments than the IQ family deliver points: the IGC text is
// encoded with the job's pilot and glider ID under the "xlv" name.
TEST_F(BatchRunTest, IgcEncodedForInstrumentsWithoutIgcText) {
  cmdline::BatchJob job = Job(cmdline::kJobIgcLog, cmdline::kGpsLogIt, folder.path().string() + "/");
  job.pilotName = "Hans Muster";
  job.gliderId = "HB-123";
  prepare(job);
  std::uint32_t baud = 0;
  const std::vector<core::TrackPoint> points = {TestPoint(0), TestPoint(1), TestPoint(2)};
  setRoutine(AccessType::DownloadTrackLog, ProtocolType::LogIt, [&](access::AccessBlock& block) {
    baud = block.requestedBaudRate;
    block.data = points;
    block.count = 3;
    block.complete(3, 0, 4);
  });
  EXPECT_EQ(runJob(), 0);
  EXPECT_EQ(baud, 57600u);
  const std::string path = folder.path().string() + "/2009-07-04-xlv-000-01.igc";
  const std::string text = ReadAll(path);
  formats::igc::IgcParseResult parsed;
  EXPECT_EQ(formats::igc::ParseIgcText(text, parsed), 3);
  EXPECT_NE(text.find("Hans Muster"), std::string::npos);
  EXPECT_NE(text.find("HB-123"), std::string::npos);
  EXPECT_EQ(ui.instrumentText(), path);
  EXPECT_EQ(ui.statusText(), "3 positions written");
  EXPECT_EQ(shell.exitCode(), 0);
  EXPECT_EQ(texts(2), (std::vector<std::string>{"Transfer started", "Transfer completed"}));
}

// "$date" takes the date of the first saved point; a log of several parts
// is saved only with NOSPLIT when no one can choose the parts.
TEST_F(BatchRunTest, TrackLogFileWithDateAndParts) {
  const std::vector<core::TrackPoint> points = {TestPoint(0), TestPoint(10), TestPoint(5000), TestPoint(5010)};
  std::vector<std::size_t> notChosen;
  for (const bool noSplit : {false, true}) {
    SCOPED_TRACE(noSplit);
    cmdline::BatchJob job = Job(cmdline::kJobOziLog, cmdline::kGpsGarmin, folder.file("$date.plt"), false);
    job.noSplit = noSplit;
    if (!noSplit) {
      prepare(job);
      run->hooks().partsNotChosen = [&notChosen](std::size_t parts) { notChosen.push_back(parts); };
    } else {
      shell.state().batchJob = job;
    }
    setRoutine(AccessType::DownloadTrackLog, ProtocolType::GarminSerial,
               Delivering(points, 4, 4, 1));
    if (noSplit) shell.state().trackLog.saved = true;
    EXPECT_EQ(runJob(), 0);
    EXPECT_FALSE(shell.state().batchJob);  // without EXIT the job is dropped
    EXPECT_FALSE(shell.quitRequested());
    EXPECT_EQ(std::filesystem::exists(folder.file("20090704.plt")), noSplit);
  }
  EXPECT_EQ(notChosen, (std::vector<std::size_t>{2})) << "told once, without NOSPLIT";
  EXPECT_EQ(shell::PartsNotSavedText(2),
            "logvane: the track log has 2 parts and nothing was saved: without a window nobody can choose "
            "them; /NOSPLIT saves the whole log\n");
  EXPECT_EQ(ReadAll(folder.file("20090704.plt")).size(), 4 * (std::to_string(points[0].time).size() + 1));
  EXPECT_EQ(ui.statusText(), "4 positions written");
  EXPECT_EQ(shell.state().trackLog.source.logClass, 1);
}

// A file that cannot be replaced with OVERWRITE turns the run interactive.
TEST_F(BatchRunTest, OverwriteFailureKeepsTheProgramOpen) {
  const std::string dir = folder.path().string() + "/";
  std::filesystem::create_directory(dir + "2009-07-04-xxx-A1B-01.igc");
  cmdline::BatchJob job = Job(cmdline::kJobIgcLog, cmdline::kGpsIqCompeo, dir);
  job.overwrite = true;
  prepare(job);
  core::TrackLog log;
  log.points = {TestPoint(0)};
  log.rawIgc.text = "AFLYA1B\r\n";
  log.rawIgc.startTime = TestPoint(0).time;
  log.source.frSerial = "A1B";
  setRoutine(AccessType::DownloadTrackLog, ProtocolType::FlytecIq, Delivering(log, 1, 1, 5));
  EXPECT_EQ(runJob(), 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"File open error: Is a directory"}));
  EXPECT_TRUE(run->turnedInteractive());
  EXPECT_FALSE(shell.quitRequested());
  EXPECT_FALSE(shell.state().batchJob);
  EXPECT_EQ(shell.state().viewMode, ViewMode::TrackLog);
  EXPECT_EQ(texts(2).back(), "Transfer completed");
  // Later completion messages of the job are ignored.
  EXPECT_EQ(run->complete(true), 0);
}

TEST_F(BatchRunTest, WaypointDownloadSavesTheList) {
  prepare(Job(cmdline::kJobReadOziWaypoints, cmdline::kGpsIqCompeo, folder.file("wpts.wpt")));
  setRoutine(AccessType::DownloadWaypoints, ProtocolType::FlytecIq,
             Delivering(std::vector<core::Waypoint>{TestWaypoint("T01"), TestWaypoint("L01")}, 2, 0, 0));
  EXPECT_EQ(runJob(), 0);
  EXPECT_EQ(ReadAll(folder.file("wpts.wpt")), "T01\nL01\n");
  EXPECT_EQ(ui.statusText(), "2 waypoints written");
  EXPECT_TRUE(shell.quitRequested());
  EXPECT_EQ(shell.exitCode(), 0);
  // A hidden run with EXIT never showed the list.
  EXPECT_EQ(ui.rowCount(), 0);
}

TEST_F(BatchRunTest, OpenFileJob) {
  const std::string igc = std::string(LOGVANE_SHARED_DATA) + "/igc/goigc_brauniger-compeo+_2008-09-05.igc";
  prepare(Job(cmdline::kJobOpenFile, 0, igc, false));
  EXPECT_EQ(runJob(), 0);
  const core::TrackLog& log = shell.state().trackLog;
  ASSERT_GT(log.points.size(), 100u);
  EXPECT_EQ(ui.statusText(), std::to_string(log.points.size()) + " positions read  (Bad/missing signature)");
  EXPECT_EQ(ui.instrumentText(), igc);
  EXPECT_TRUE(log.source.hasPressureAltitude);
  EXPECT_EQ(shell.state().viewMode, ViewMode::TrackLog);
  EXPECT_TRUE(listener.records().empty());

  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {folder.file("flight.KML"), "Parsing command line: Unsupported track log file extension"},
      {folder.file("flight"), "Parsing command line: Missing track log file extension"},
      {folder.file("flight.plt"), "Reading track log file: The Ozi format is not yet supported"},
  };
  for (const auto& c : cases) {
    WriteAll(c.path, "x");
    shell.state().batchJob = Job(cmdline::kJobOpenFile, 0, c.path, true);
    EXPECT_EQ(run->start(), -1);
    EXPECT_EQ(shown().back(), c.message);
  }
}

// Every job that runs an access starts it the same way: what its worker
// reports before the start has returned comes after "Transfer started",
// and the waypoint count's second is the job's own from the start (on a
// clock that stands still, a second count at once is not sent).
TEST_F(BatchRunTest, EveryJobNotifiesInOneOrder) {
  StillClock clock;
  prepare(Job(cmdline::kJobNone, 0, ""), clock);
  formats.waypointReader = [](ui::Ui&, std::string&, bool, std::vector<core::Waypoint>& out) {
    out.push_back(TestWaypoint("W01"));
    return 1;
  };
  run.reset();  // before the commands whose completion message it gives back
  commands = std::make_unique<shell::TrackAndWaypointCommands>(shell, formats);
  cmdline::BatchJob prototype = Job(cmdline::kJobNone, 0, "");
  prototype.notifyPath = listener.path();
  prototype.notifyListener = true;
  prototype.sessionGiven = true;
  prototype.sessionNumber = 5;
  run = std::make_unique<shell::BatchRun>(commands->context, commands->trackLogs, commands->waypoints,
                                          shell::BatchNotifications::ForJob(prototype, 0, clock));
  shell::BatchNotifications& notifications = run->notifications();
  // A routine that reports at once, before its start can have returned.
  auto reporting = [&notifications](bool waypointCounts) {
    return [&notifications, waypointCounts](access::AccessBlock& block) {
      if (waypointCounts) {
        notifications.notifyWaypointCount(1);
        notifications.notifyWaypointCount(2);
      } else {
        notifications.notifyText("Progress 1");
      }
      block.complete(-1);
    };
  };
  auto startingUpload = [this](access::CompletionCallback receiver) {
    access::AccessRequest request;
    request.accessType = AccessType::UploadCtrs;
    request.protocolType = ProtocolType::FlytecIq;
    request.portName = shell.state().settings.text(shell::SettingId::PortName);
    request.completion = std::move(receiver);
    return shell.startAccess(std::move(request));
  };
  run->hooks().uploadAirspaces = [startingUpload](const cmdline::BatchJob&, access::CompletionCallback receiver) {
    return startingUpload(std::move(receiver));
  };
  run->hooks().startCompetition = [this](const cmdline::BatchJob&) {
    return commands->trackLogs.downloadTrackLog(ProtocolType::FlytecIq, 0);
  };
  setRoutine(AccessType::DownloadTrackLog, ProtocolType::FlytecIq, reporting(false));
  setRoutine(AccessType::DownloadWaypoints, ProtocolType::FlytecIq, reporting(true));
  setRoutine(AccessType::UploadWaypoints, ProtocolType::FlytecIq, reporting(true));
  setRoutine(AccessType::UploadCtrs, ProtocolType::FlytecIq, reporting(false));
  WriteAll(folder.file("in.wpt"), "W01\n");

  const struct {
    std::int32_t jobType;
    std::string reported;
  } cases[] = {
      {cmdline::kJobIgcLog, "Progress 1"},         {cmdline::kJobCompetition, "Progress 1"},
      {cmdline::kJobReadOziWaypoints, "Waypoint count 1"}, {cmdline::kJobWriteWaypoints, "Waypoint count 1"},
      {cmdline::kJobWriteCtr, "Progress 1"},
  };
  std::size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jobType);
    cmdline::BatchJob job = prototype;
    job.jobType = c.jobType;
    job.gpsCode = cmdline::kGpsIqCompeo;
    job.filePath = c.jobType == cmdline::kJobWriteWaypoints ? folder.file("in.wpt") : folder.file("out.wpt");
    job.exitWhenDone = false;
    shell.state().batchJob = job;
    EXPECT_EQ(runJob(), 0) << ::testing::PrintToString(shown());
    const std::vector<std::string> all = texts(seen + 3);
    ASSERT_GE(all.size(), seen + 3);
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end()),
              (std::vector<std::string>{"Transfer started", c.reported, "Transfer completed (error)"}));
    seen = all.size();
  }
}

// A job whose download worked but whose result was not saved has failed,
// whatever kept the file from being written; a saved result is a success.
TEST_F(BatchRunTest, UnsavedResultFailsTheRun) {
  const std::vector<core::TrackPoint> twoParts = {TestPoint(0), TestPoint(10), TestPoint(5000), TestPoint(5010)};
  const std::vector<core::TrackPoint> onePart = {TestPoint(0), TestPoint(10)};
  WriteAll(folder.file("taken.plt"), "old");
  // With the automatic name the path would reach 260 characters.
  const std::string longFolder = folder.path().string() + "/" + std::string(220, 'd') + "/";
  const struct {
    const char* what;
    std::int32_t jobType;
    std::string path;
    std::vector<core::TrackPoint> points;
    int exitCode;
  } cases[] = {
      {"written", cmdline::kJobOziLog, folder.file("new.plt"), onePart, 0},
      {"no positions", cmdline::kJobOziLog, folder.file("none.plt"), {}, 1},
      {"parts nobody chose", cmdline::kJobOziLog, folder.file("parts.plt"), twoParts, 1},
      {"overwrite declined", cmdline::kJobOziLog, folder.file("taken.plt"), onePart, 1},
      {"too long a name", cmdline::kJobIgcLog, longFolder, onePart, 1},
      {"IGC written", cmdline::kJobIgcLog, folder.path().string() + "/", onePart, 0},
  };
  prepare(Job(cmdline::kJobNone, 0, ""));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shell.state().batchJob = Job(c.jobType, cmdline::kGpsGarmin, c.path, false);
    newRun();
    setRoutine(AccessType::DownloadTrackLog, ProtocolType::GarminSerial,
               Delivering(c.points, static_cast<std::int32_t>(c.points.size()),
                          static_cast<std::int32_t>(c.points.size()), 1));
    shell.state().trackLog.saved = true;
    EXPECT_EQ(run->start(), 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (run->awaitingCompletion() && std::chrono::steady_clock::now() < end) {
      shell.mainThread().waitAndDrain(std::chrono::milliseconds(10));
    }
    shell.access().waitForWorkers(std::chrono::seconds(5));
    EXPECT_EQ(run->exitCode(), c.exitCode);
    // A saved log needs no question before the next download or the exit.
    EXPECT_EQ(shell.state().trackLog.saved, c.exitCode == 0);
  }
  EXPECT_EQ(ReadAll(folder.file("taken.plt")), "old");
}
