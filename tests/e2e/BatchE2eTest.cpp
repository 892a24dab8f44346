// The built logvane in batch mode against the built logvane-sim: the
// Flytec/IQ instrument on a pseudo-terminal, the port named by the settings
// file in a temporary configuration folder, a listener on the notification
// socket.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Programs.h"
#include "core/GpsTime.h"
#include "formats/igc/IgcReader.h"
#include "sim/flytec/FlytecInstrument.h"
#include "tests/support/TestFolder.h"
#include "tests/shell-batch/NotifyListener.h"

using namespace logvane;
using logvane::testing::Environment;
using logvane::testing::NotifyListener;
using logvane::testing::NotifyRecord;
using logvane::testing::Process;
using logvane::testing::StuckListener;
using logvane::testing::ReadAll;
using logvane::testing::TestFolder;
using logvane::testing::WriteAll;

namespace {

// A real Brauniger Compeo+ flight.
const std::string kCompeoFlight = std::string(LOGVANE_SHARED_DATA) + "/igc/goigc_brauniger-compeo+_2008-09-05.igc";

// The bytes the instrument sends for the flight stored from the file.
std::string InstrumentIgcText(const std::string& file) {
  std::string error;
  const std::optional<sim::flytec::StoredTrack> track = sim::flytec::LoadIgcTrack(file, error);
  EXPECT_TRUE(track) << error;
  return track ? track->igc : std::string();
}

// "%d-%02d-%02d-xxx-%s-%02d.igc" from the text's first fix and A record.
std::string AutomaticName(const std::string& igc, int flight) {
  formats::igc::IgcParseResult parsed;
  EXPECT_GT(formats::igc::ParseIgcText(igc, parsed), 0);
  core::CalendarTime date;
  core::GpsTimeToCalendar(parsed.points.empty() ? 0 : parsed.points.front().time, date);
  char name[64];
  std::snprintf(name, sizeof name, "%d-%02d-%02d-xxx-%s-%02d.igc", date.year, date.month, date.day,
                parsed.frSerial.c_str(), flight);
  return name;
}

constexpr const char* kStrace = "/usr/bin/strace";

// The lines of a trace file.
std::vector<std::string> TraceLines(const std::string& trace) {
  std::vector<std::string> lines;
  std::istringstream in(ReadAll(trace));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first line at or after from that holds every one of the texts; the
// number of lines when there is none.
std::size_t FindLine(const std::vector<std::string>& lines, std::size_t from,
                     const std::vector<std::string>& texts) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    bool all = true;
    for (const std::string& text : texts) all = all && lines[i].find(text) != std::string::npos;
    if (all) return i;
  }
  return lines.size();
}

// The trace shows the written file synced, then put in place under name
// by the call (link or rename), then the folder synced: the order in
// which a save survives a crash.
void ExpectSyncedInPlace(const std::string& trace, const std::string& folder, const std::string& name,
                         const std::string& call) {
  const std::vector<std::string> lines = TraceLines(trace);
  const std::size_t data = FindLine(lines, 0, {"fsync(", "<" + folder + "/", ".tmp"});
  ASSERT_LT(data, lines.size()) << "no sync of the written file in\n" << ReadAll(trace);
  const std::size_t placed = FindLine(lines, data, {call, "\"" + folder + "/" + name + "\"", ") = 0"});
  ASSERT_LT(placed, lines.size()) << "not put in place after the sync:\n" << ReadAll(trace);
  const std::size_t synced = FindLine(lines, placed, {"fsync(", "<" + folder + ">) = 0"});
  EXPECT_LT(synced, lines.size()) << "the folder is not synced after the " << call << ":\n" << ReadAll(trace);
}

class BatchE2e : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(listener.ok()); }

  // Serves the instrument (unpaced, so that the runs are quick) and names
  // its terminal in the settings file.
  void startInstrument(const std::vector<std::string>& faults = {},
                       const std::vector<std::string>& instrument = {}) {
    std::vector<std::string> args = {"--baud", "0"};
    args.insert(args.end(), faults.begin(), faults.end());
    args.push_back("flytec");
    args.insert(args.end(), instrument.begin(), instrument.end());
    ASSERT_TRUE(sim.start(logvane::testing::kLogvaneSim, args, Environment({})));
    const std::string pty = sim.firstLine();
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << pty;
    setPort(pty);
  }

  void setPort(const std::string& port) { WriteAll(folder.file("config/logvane/settings.ini"), "PortName=" + port + "\n"); }

  // Runs logvane with the arguments to its end; the exit code. With a
  // file-size limit (in blocks of 512 bytes) it runs as under "ulimit -f".
  int runLogvane(const std::vector<std::string>& arguments, int fileSizeBlocks = 0) {
    if (fileSizeBlocks <= 0) return runProgram(logvane::testing::kLogvane, arguments);
    std::vector<std::string> limited = {"-c", "ulimit -f " + std::to_string(fileSizeBlocks) + " && exec \"$0\" \"$@\"",
                                        logvane::testing::kLogvane};
    limited.insert(limited.end(), arguments.begin(), arguments.end());
    return runProgram("/bin/sh", limited);
  }

  // The same under strace, which writes the file system calls of every
  // thread, with the paths of their descriptors, to trace.
  int runLogvaneTraced(const std::vector<std::string>& arguments, const std::string& trace) {
    std::vector<std::string> traced = {"-f", "-qq", "-y", "-o", trace, "-e",
                                       "trace=fsync,fdatasync,link,linkat,rename,renameat,renameat2",
                                       logvane::testing::kLogvane};
    traced.insert(traced.end(), arguments.begin(), arguments.end());
    // The leak checker of a sanitizer build cannot run under a tracer.
    return runProgram(kStrace, traced, {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
  }

  int runProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& extra = {}) {
    std::vector<std::string> set = {"XDG_CONFIG_HOME=" + folder.file("config"),
                                    "XDG_RUNTIME_DIR=" + listener.folder()};
    set.insert(set.end(), extra.begin(), extra.end());
    Process logvane;
    EXPECT_TRUE(logvane.start(program, arguments, Environment(set)));
    const int code = logvane.wait();
    errors = logvane.errors();
    return code;
  }

  std::string out(const std::string& name = "") const { return folder.file("out") + "/" + name; }

  TestFolder folder;
  NotifyListener listener;
  Process sim;
  std::string errors;
};

}  // namespace

// The instrument's IGC text is written unchanged under the automatic name;
// a second run writes flight 2, /OVERWRITE replaces flight 1. The listener
// gets the run's texts in order, each with the session number.
TEST_F(BatchE2e, IgcDownloadsUnderAutomaticNames) {
  startInstrument({}, {kCompeoFlight});
  std::filesystem::create_directories(out());
  const std::string expected = InstrumentIgcText(kCompeoFlight);
  ASSERT_FALSE(expected.empty());
  // The instrument sends the file as it is.
  EXPECT_EQ(expected, ReadAll(kCompeoFlight));
  const std::string first = out(AutomaticName(expected, 1));
  const std::string second = out(AutomaticName(expected, 2));

  EXPECT_EQ(runLogvane({"/GPS=IQCOMPEO", "/IGC_LOG=" + out(), "/EXIT", "/WIN=0", "/NOTIFY=caller",
                        "/SESSION=4711", "/SENDLOG=60"}),
            0)
      << errors;
  EXPECT_EQ(ReadAll(first), expected);
  EXPECT_FALSE(std::filesystem::exists(second));

  // The texts, in order: the start, the routine's progress and the
  // positions (one a minute of track time), the end.
  const std::vector<NotifyRecord> records = listener.waitFor(2);
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records.front().text, "Transfer started");
  EXPECT_EQ(records.back().text, "Transfer completed");
  formats::igc::IgcParseResult parsed;
  formats::igc::ParseIgcText(expected, parsed);
  std::vector<std::string> positions;
  core::GpsTime last = 0;
  for (const core::TrackPoint& point : parsed.points) {
    if (point.time - last < 60) continue;
    last = point.time;
    char text[80];
    std::snprintf(text, sizeof text, "Pos=%.6f,%.6f,%d", point.latitude * 180.0 / 2147483648.0,
                  point.longitude * 180.0 / 2147483648.0, (point.gpsAltitude + 5) / 10);
    positions.push_back(text);
  }
  std::vector<std::string> sentPositions;
  std::size_t progress = 0;
  for (const NotifyRecord& record : records) {
    EXPECT_EQ(record.identifier, 4711u) << record.text;
    if (record.text.rfind("Pos=", 0) == 0) sentPositions.push_back(record.text);
    if (record.text.rfind("Progress ", 0) == 0) ++progress;
  }
  EXPECT_EQ(sentPositions, positions);
  EXPECT_GT(progress, 0u);

  EXPECT_EQ(runLogvane({"/GPS=IQCOMPEO", "/IGC_LOG=" + out(), "/EXIT", "/WIN=0"}), 0) << errors;
  EXPECT_EQ(ReadAll(second), expected);

  WriteAll(first, "replaced soon");
  EXPECT_EQ(runLogvane({"/GPS=IQCOMPEO", "/IGC_LOG=" + out(), "/EXIT", "/WIN=0", "/OVERWRITE"}), 0) << errors;
  EXPECT_EQ(ReadAll(first), expected);
  EXPECT_EQ(ReadAll(second), expected);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out()), std::filesystem::directory_iterator()), 2);
  // No run spoke to the user: every box of a hidden run would be on
  // standard error.
  EXPECT_EQ(errors, "");
}

// The instrument hangs up in the middle: the download fails, the listener
// hears "Transfer completed (error)", and the exit code is 1.
TEST_F(BatchE2e, FailedDownloadEndsWithExitCodeOne) {
  startInstrument({"--close", "200"});
  std::filesystem::create_directories(out());
  EXPECT_EQ(runLogvane({"/GPS=IQCOMPEO", "/IGC_LOG=" + out(), "/EXIT", "/WIN=0", "/NOTIFY=caller"}), 1);
  std::vector<std::string> texts;
  for (const NotifyRecord& record : listener.waitFor(2)) texts.push_back(record.text);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts.front(), "Transfer started");
  EXPECT_EQ(texts.back(), "Transfer completed (error)");
  EXPECT_NE(errors.find("Read GPS track log: "), std::string::npos) << errors;
  EXPECT_TRUE(std::filesystem::is_empty(out()));
}

// A port that cannot be opened fails the start: no transfer, and the run
// is a failure (exit code 1), with or without EXIT.
// A port that cannot be opened: the message gives the system's reason and
// says where the port comes from and how to choose another.
TEST_F(BatchE2e, AWrongPortNamesTheSettingAndTheCommand) {
  const std::string port = folder.file("no-such-port");
  setPort(port);
  EXPECT_EQ(runLogvane({"/GPS=IQCOMPEO", "/IGC_LOG=" + out(), "/EXIT", "/WIN=0"}), 1);
  EXPECT_EQ(errors, "Opening COM port \"" + port +
                        "\": No such file or directory\n"
                        "The port is the PortName setting; choose another one with \"Set COM port\".\n");
}

TEST_F(BatchE2e, FailedStartEndsWithExitCodeOne) {
  std::filesystem::create_directories(out());
  WriteAll(folder.file("plain-file"), "not a terminal");
  const std::string ports[] = {folder.file("no-such-port"), out(), folder.file("plain-file")};
  int runs = 0;
  for (const std::string& port : ports) {
    for (const bool exit : {true, false}) {
      SCOPED_TRACE(port + (exit ? " /EXIT" : ""));
      setPort(port);
      std::vector<std::string> arguments = {"/GPS=IQCOMPEO", "/IGC_LOG=" + out(), "/WIN=0", "/NOTIFY=caller"};
      if (exit) arguments.push_back("/EXIT");
      EXPECT_EQ(runLogvane(arguments), 1);
      ++runs;
      EXPECT_NE(errors, "");
      // Everything the run sent has been taken: the probe at parse time only.
      listener.settle();
      EXPECT_EQ(listener.connections(), runs);
      EXPECT_TRUE(listener.records().empty());
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(out()));
}

// The download works but its result cannot be saved: the system's reason
// is told and the run is a failure, whatever the cause.
TEST_F(BatchE2e, FailedSaveEndsWithExitCodeOne) {
  startInstrument({}, {kCompeoFlight});
  std::filesystem::create_directories(out());
  WriteAll(folder.file("plain-file"), "a file, not a folder");
  const struct {
    std::string path;
    int fileSizeBlocks;
    std::string message;
  } cases[] = {
      {out("missing/"), 0, "File open error: No such file or directory\n"},
      {folder.file("plain-file") + "/", 0, "File open error: Not a directory\n"},
      {out(), 8, "File write error: File too large\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(runLogvane({"/GPS=IQCOMPEO", "/IGC_LOG=" + c.path, "/EXIT", "/WIN=0"}, c.fileSizeBlocks), 1);
    EXPECT_EQ(errors, c.message);
  }
  // Nothing is left behind, not even a part of the file.
  EXPECT_TRUE(std::filesystem::is_empty(out()));
  EXPECT_EQ(ReadAll(folder.file("plain-file")), "a file, not a folder");
}

// A hidden run never waits for an answer: the file named by IGC_LOG exists,
// 35 tries fail, the message goes to standard error, and the run ends. It
// would have stayed open for the user; without a window that is a failure.
TEST_F(BatchE2e, HiddenRunNeverBlocks) {
  startInstrument();
  WriteAll(folder.file("taken.igc"), "old");
  EXPECT_EQ(runLogvane({"/GPS=IQCOMPEO", "/IGC_LOG=" + folder.file("taken.igc"), "/EXIT", "/WIN=0"}), 1);
  EXPECT_EQ(errors, "Save IGC log: No free flight number available\n");
  EXPECT_EQ(ReadAll(folder.file("taken.igc")), "old");
}

// A saved flight counts as written only once it and its folder are on
// disk: the IGC file under its automatic name (linked, so that a name
// taken meanwhile is never replaced) and with /OVERWRITE (renamed over the
// old file) are synced, put in place, and their folder synced.
TEST_F(BatchE2e, SavedFilesAndTheirFolderAreSynced) {
  ASSERT_EQ(::access(kStrace, X_OK), 0) << "strace is needed (scripts/setup-deps.sh installs it)";
  startInstrument({}, {kCompeoFlight});
  std::filesystem::create_directories(out());
  const std::string folder = std::filesystem::canonical(out()).string();
  const std::string name = AutomaticName(InstrumentIgcText(kCompeoFlight), 1);
  const std::string trace = folder + "/../trace";
  EXPECT_EQ(runLogvaneTraced({"/GPS=IQCOMPEO", "/IGC_LOG=" + out(), "/EXIT", "/WIN=0"}, trace), 0) << errors;
  ExpectSyncedInPlace(trace, folder, name, "link");
  EXPECT_EQ(runLogvaneTraced({"/GPS=IQCOMPEO", "/IGC_LOG=" + out(), "/EXIT", "/WIN=0", "/OVERWRITE"}, trace),
            0)
      << errors;
  ExpectSyncedInPlace(trace, folder, name, "rename");
}

// /OVERWRITE through a link: the file it names is replaced and keeps its
// mode 0600, the link stays a link, and no temporary file is left.
TEST_F(BatchE2e, OverwriteFollowsALinkAndKeepsTheMode) {
  startInstrument({}, {kCompeoFlight});
  WriteAll(folder.file("flights/private.igc"), "old");
  ASSERT_EQ(::chmod(folder.file("flights/private.igc").c_str(), 0600), 0);
  std::filesystem::create_directories(out());
  std::filesystem::create_symlink("../flights/private.igc", out("flight.igc"));
  EXPECT_EQ(runLogvane({"/GPS=IQCOMPEO", "/IGC_LOG=" + out("flight.igc"), "/EXIT", "/WIN=0", "/OVERWRITE"}), 0)
      << errors;
  EXPECT_TRUE(std::filesystem::is_symlink(out("flight.igc")));
  EXPECT_EQ(ReadAll(folder.file("flights/private.igc")), InstrumentIgcText(kCompeoFlight));
  struct stat info {};
  ASSERT_EQ(::stat(folder.file("flights/private.igc").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("flights")),
                          std::filesystem::directory_iterator()),
            1);
}

// Paths and port names are never cut. An IGC folder of 264 characters gets
// the flight inside it under its automatic name (not a file without
// extension in the parent folder), and a port named through a long
// /dev/serial/by-id style link is the port opened.
TEST_F(BatchE2e, LongFolderAndPortNamesAreTakenWhole) {
  startInstrument({}, {kCompeoFlight});
  std::string longFolder = folder.file("out") + "/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/";
  longFolder.insert(longFolder.size() - 1, std::string(264 - longFolder.size(), 'c'));
  ASSERT_EQ(longFolder.size(), 264u);
  std::filesystem::create_directories(longFolder);

  const std::string pty = ReadAll(folder.file("config/logvane/settings.ini")).substr(9);
  std::filesystem::create_directories(folder.file("serial/by-id"));
  const std::string link =
      folder.file("serial/by-id/usb-Brauniger_IQ-Compeo_Plus_0123456789ABCDEF0123456789ABCDEF-if00-port0");
  ASSERT_GT(link.size(), 79u);
  std::filesystem::create_symlink(pty.substr(0, pty.size() - 1), link);
  setPort(link);

  EXPECT_EQ(runLogvane({"/GPS=IQCOMPEO", "/IGC_LOG=" + longFolder, "/EXIT", "/WIN=0"}), 0) << errors;
  EXPECT_EQ(errors, "");
  const std::string expected = InstrumentIgcText(kCompeoFlight);
  EXPECT_EQ(ReadAll(longFolder + AutomaticName(expected, 1)), expected);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(longFolder.substr(0, longFolder.rfind('/', longFolder.size() - 2))),
                          std::filesystem::directory_iterator()),
            1)
      << "nothing beside the folder";
}

// A settings row longer than its room is refused by name, not cut.
TEST_F(BatchE2e, TooLongSettingIsRefusedByName) {
  WriteAll(folder.file("config/logvane/settings.ini"), "IgcPilotName=" + std::string(100, 'p') + "\n");
  std::filesystem::create_directories(out());
  runLogvane({"/GPS=IQCOMPEO", "/IGC_LOG=" + out(), "/EXIT", "/WIN=0"});
  EXPECT_TRUE(errors.starts_with("Settings: Too long value of IgcPilotName in " +
                                 folder.file("config/logvane/settings.ini") +
                                 " (at most 79 characters): the default is used\n"))
      << errors;
}

// A listener that stops accepting never slows the transfer: the same
// download with a position a second, once to a listener that takes every
// record and once to one that never accepts, takes about as long (before,
// each record held the worker up to 5 s). The stuck listener's queue holds
// the run's first records in their order, "Transfer started" first; the
// rest were dropped and counted, never waited for.
TEST_F(BatchE2e, ListenerThatNeverAcceptsDoesNotSlowTheDownload) {
  startInstrument({}, {kCompeoFlight});
  std::filesystem::create_directories(out());
  const std::vector<std::string> job = {"/GPS=IQCOMPEO", "/IGC_LOG=" + out(), "/EXIT", "/WIN=0",
                                        "/OVERWRITE", "/SESSION=9", "/SENDLOG=1"};
  const auto timed = [&](const std::string& notify, int& code) {
    std::vector<std::string> arguments = job;
    arguments.push_back("/NOTIFY=" + notify);
    const auto start = std::chrono::steady_clock::now();
    code = runLogvane(arguments);
    return std::chrono::steady_clock::now() - start;
  };

  int code = -1;
  const auto undisturbed = timed("caller", code);
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors, "");
  std::vector<std::string> texts;
  for (const NotifyRecord& record : listener.records()) texts.push_back(record.text);
  ASSERT_GT(texts.size(), 100u);
  EXPECT_EQ(texts.front(), "Transfer started");
  EXPECT_EQ(texts.back(), "Transfer completed");

  StuckListener stuck(2);
  ASSERT_TRUE(stuck.ok());
  const auto disturbed = timed(stuck.path(), code);
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(ReadAll(out(AutomaticName(InstrumentIgcText(kCompeoFlight), 1))), ReadAll(kCompeoFlight));
  // A loose bound: the end of the run waits 2 s for a listener that takes
  // nothing.
  EXPECT_LT(disturbed, 2 * undisturbed + std::chrono::seconds(10))
      << std::chrono::duration_cast<std::chrono::milliseconds>(undisturbed).count() << " ms undisturbed, "
      << std::chrono::duration_cast<std::chrono::milliseconds>(disturbed).count() << " ms with the stuck listener";

  std::vector<NotifyRecord> waiting = stuck.takeWaiting();
  ASSERT_GE(waiting.size(), 2u);
  EXPECT_EQ(waiting.front().text, "");  // the probe at parse time
  waiting.erase(waiting.begin());
  ASSERT_LT(waiting.size(), texts.size());
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    EXPECT_EQ(waiting[i], (NotifyRecord{9, texts[i]})) << i;
  }
  EXPECT_EQ(errors, "logvane: the listener on " + stuck.path() + " did not take " +
                        std::to_string(texts.size() - waiting.size()) + " notifications; dropped\n");
}
