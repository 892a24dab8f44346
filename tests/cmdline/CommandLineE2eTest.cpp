// Runs the built logvane program with argument lists and checks what it
// prints on standard error and its exit code.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/TestFolder.h"

extern char** environ;

namespace {

const std::string kProgram = std::string(LOGVANE_BINARY_DIR) + "/apps/logvane/logvane";

struct Run {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Starts the program with the arguments and collects both output streams.
Run RunProgram(const std::vector<std::string>& arguments) {
  Run run;
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return run;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  std::vector<std::string> storage = {kProgram};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);

  std::array<pollfd, 2> fds = {{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  while (spawned == 0 && open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  if (spawned != 0) return run;
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

struct Case {
  std::vector<std::string> arguments;
  std::string err;  // the whole of standard error
  int exitCode;
};

std::string Parsing(const std::string& message) { return "Parsing command line: " + message + "\n"; }

std::string Describe(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) text += "[" + a + "]";
  return text;
}

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Run run = RunProgram(c.arguments);
    EXPECT_EQ(run.err, c.err) << Describe(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << Describe(c.arguments);
    EXPECT_EQ(run.out, "") << Describe(c.arguments);
  }
}

// Every message of the grammar ends the program with exit code 2; a line
// whose work needs a part the program does not have yet ends with 1.
TEST(LogvaneCommandLine, EveryParseMessage) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> table = {
      {{"/KML_LOG="}, "Missing log file name"},
      {{"/OZI_LOG="}, "Missing log file name"},
      {{"/RD_LOG"}, "Missing log file name"},
      {{"/MPS_LOG="}, "Missing log file name"},
      {{"/IGC_LOG="}, "Missing log file directory name"},
      {{"/RD_WPT="}, "Missing wpt file name"},
      {{"/WR_WPT="}, "Missing wpt file name"},
      {{"/WR_WPT2="}, "Missing wpt file name"},
      {{"/RD_GEO_WPT="}, "Missing wpt file name"},
      {{"/IGC2KML="}, "Missing IGC/KML file name"},
      {{"/DAT2KML="}, "Missing DAT/KML file name"},
      {{"/LOGFILE="}, "Missing track log file name"},
      {{"/COMP_LOG=CSV"}, "Bad competition fle type"},
      {{"/WR_CTR="}, "Missing CTR file name"},
      {{"/USERNAME="}, "Missing username"},
      {{"/COM=0", "/KML_LOG=a.kml"}, "Bad COM port"},
      {{"/COM=", "/KML_LOG=a.kml"}, "Bad COM port"},
      {{"/COM=3x", "/KML_LOG=a.kml"}, "Bad COM port"},
      {{"/GPS=NOKIA", "/KML_LOG=a.kml"}, "Bad GPS type"},
      {{"/WIN=9", "/KML_LOG=a.kml"}, "Bad window size"},
      {{"/COMP_DIR=", "/COMP_LOG=KML"}, "Missing competition directory name"},
      {{"/COMP_FS=", "/COMP_LOG=KML"}, "Missing flight score file name"},
      {{"/COMPID=x1", "/COMP_LOG=KML"}, "Bad COMPID value"},
      {{"/CIVLID=-4", "/COMP_LOG=KML"}, "Bad CIVLID value"},
      {{"/FILTER=2009023012000", "/COMP_LOG=KML"}, "Bad track log filter time"},
      {{"/NOTIFY=", "/KML_LOG=a.kml"}, "Missing window class name"},
      {{"/SESSION=", "/KML_LOG=a.kml"}, "Missing session number"},
      {{"/SESSION=1x", "/KML_LOG=a.kml"}, "Bad session number"},
      {{"/SENDLOG=ten", "/KML_LOG=a.kml"}, "Bad SENDLOG value"},
      {{"/POSX=left", "/KML_LOG=a.kml"}, "Bad POSX value"},
      {{"/POSY=top", "/KML_LOG=a.kml"}, "Bad POSX value"},
      {{"/FOO=1"}, "Unrecognized command"},
      {{"/KML_LOG_AND_MORE_KEY=a.kml"}, "Unrecognized command"},
      {{"\"abc"}, "Bad double apostrophe (\") balance"},
      {{"/GPS=GARMIN"}, "Bad command/value combination"},
      {{"/USB", "/GPS=FLYMASTER", "/KML_LOG=a.kml"}, "USB is not supported"},
      {{"/GPS=MLRC", "/KML_LOG=a.kml"}, "Unsupported GPS for track log download"},
      {{"/GPS=MLRC", "/COMP_LOG=IGC"}, "Unsupported GPS for track log download"},
      {{"/GPS=GRAVITER", "/IGC_LOG=logs/"}, "Unsupported GPS for IGC track log download"},
      {{"/GPS=TOPNAV", "/RD_WPT=w.wpt"}, "Unsupported GPS for waypoint download"},
      {{"/GPS=DSX", "/WR_WPT2=w.wpt"}, "Unsupported GPS for track log upload"},
      {{"/GPS=MLR", "/WR_CTR=a.txt"}, "Unsupported GPS for CTR upload"},
      {{"/GPS=GARMIN", "/USERNAME=Hans"}, "Unsupported GPS for username upload"},
      {{"/COMP_FS=pilots.fsdb", "/COMP_LOG=KML"}, "Pilot lists are not yet supported"},
      {{"/DAT2KML=track.dat"}, "DAT to KML conversion is not yet supported"},
  };
  std::vector<Case> cases;
  for (const auto& [arguments, message] : table) {
    const bool missingPart = message.find("not yet supported") != std::string::npos;
    cases.push_back({arguments, Parsing(message), missingPart ? 1 : 2});
  }
  Check(cases);
}

// Positions count in the arguments joined with one blank, quotes included.
TEST(LogvaneCommandLine, ErrorPositionsCountInTheJoinedText) {
  Check({
      {{"/KML_LOG=a.kml", "x"}, Parsing("Error at position 16"), 2},
      // Quoted on the way: /KML_LOG="my flight.kml" x
      {{"/KML_LOG=my flight.kml", "x"}, Parsing("Error at position 26"), 2},
      {{"/EXIT", "", "y"}, Parsing("Error at position 8"), 2},
      {{"/PILOT=a", "b=c"}, Parsing("Error at position 10"), 2},
      // Counted after the leading quote of a quoted first argument.
      {{"\"/KML_LOG=a.kml x\""}, Parsing("Error at position 16"), 2},
  });
}

// A line the grammar accepts: the batch run is not there yet.
// An accepted line gets past the grammar: the job starts and what it
// reports comes from the job. Jobs whose instrument
// or format is not built in this program say so; the others fail here for
// want of the file or the port.
TEST(LogvaneCommandLine, AcceptedJobs) {
  const std::string noFile = "Error opening file: No such file or directory\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> table = {
      {{"/GPS=garmin", "/KML_LOG=a.kml"}, "Opening COM port \""},
      {{"/GPS=MLRC", "/RD_WPT=w.wpt"}, "Download waypoints: MLRC waypoint downloads are not yet supported\n"},
      {{"/COM=12", "/GPS=IQCOMPEO", "/IGC_LOG=logs/", "/EXIT", "/WIN=0"},
       "GPS access: No serial port 12 on this machine"},
      {{"/KML_LOG=my flight.kml", "/PILOT=Hans Muster", "/EXIT"}, "Opening COM port \""},
      {{"/FILTER=20090230120000", "/COMP_LOG=igc", "/SENDLOG=10", "/NOTIFY=Caller"},
       "Download track log: Competition downloads are not yet supported\n"},
      {{"/GPS=FLYMASTER", "/USB", "/USERNAME=Hans"},
       "Write user name: Writing the Flymaster user name is not yet supported\n"},
      {{"my flight.igc"}, noFile},
      {{"flight.igc", "more"}, noFile},
      // A line that begins with a blank is a file name too; the opening
      // job, not the grammar, wants an extension.
      {{"", "/EXIT"}, "Parsing command line: Missing track log file extension\n"},
  };
  for (const auto& [arguments, expected] : table) {
    const auto run = RunProgram(arguments);
    EXPECT_TRUE(run.err.starts_with(expected)) << Describe(arguments) << ": " << run.err;
    // A job that cannot start has failed: the run ends with 1.
    EXPECT_EQ(run.exitCode, 1) << Describe(arguments);
  }
}

// Values are never cut: one longer than its room is refused by name.
TEST(LogvaneCommandLine, TooLongValuesAreRefusedByName) {
  const std::string tooLong(4096, 'x');
  Check({
      {{"/IGC_LOG=" + tooLong, "/EXIT", "/WIN=0"},
       Parsing("Too long value of IGC_LOG (at most 4095 characters)"), 2},
      {{"/PILOT=" + std::string(81, 'p'), "/KML_LOG=a.kml"},
       Parsing("Too long value of PILOT (at most 80 characters)"), 2},
      {{"/ID=" + std::string(21, 'g'), "/KML_LOG=a.kml"},
       Parsing("Too long value of ID (at most 20 characters)"), 2},
  });
}

// The habits of Linux programs: --help and --version, and a file manager's
// "Open with", which passes an absolute path.
TEST(LogvaneCommandLine, HelpVersionAndAbsolutePaths) {
  for (const std::string option : {"--help", "--version"}) {
    const auto run = RunProgram({option});
    EXPECT_EQ(run.exitCode, 0) << option;
    EXPECT_EQ(run.err, "") << option;
    if (option == "--version") {
      EXPECT_EQ(run.out, "Logvane 4.43\n");
    } else {
      EXPECT_TRUE(run.out.starts_with("Usage: logvane")) << run.out;
      EXPECT_NE(run.out.find("/IGC_LOG=folder/"), std::string::npos) << run.out;
    }
  }
  const std::string flight = std::string(LOGVANE_SHARED_DATA) + "/igc/AshleyS-2022-07-16.igc";
  ASSERT_EQ(flight.front(), '/');
  // The file opens as /LOGFILE= opens it: quietly, without a window here.
  Check({
      {{flight}, "", 0},
      {{"/LOGFILE=" + flight}, "", 0},
      {{"/no/such/flight.igc"}, Parsing("Unrecognized command"), 2},
      {{"/tmp"}, Parsing("Unrecognized command"), 2},  // a folder is no file to open
  });
}

// Without a job the window opens; the tests run without a display.
TEST(LogvaneCommandLine, WithoutArgumentsTheWindowWouldOpen) {
  const std::string window =
      "logvane: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
      "batch jobs run without one with /WIN=0, file work with logvane-cli\n";
  Check({
      {{}, window, 1},
      {{""}, window, 1},  // an empty command line is no job
  });
}

}  // namespace

// IGC2KML converts at once and ends: the KML track file beside the IGC
// file, unsigned, not over an existing one unless OVERWRITE says so.
TEST(LogvaneCommandLine, IgcToKmlConvertsAndEnds) {
  logvane::testing::TestFolder folder;
  const std::string flight = folder.file("flight");
  logvane::testing::WriteAll(flight + ".igc", logvane::testing::ReadAll(std::string(LOGVANE_SHARED_DATA) +
                                                                         "/igc/goigc_brauniger-compeo+_2008-09-05.igc"));
  const auto first = RunProgram({"/IGC2KML=" + flight, "/WIN=0"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  const std::string kml = logvane::testing::ReadAll(flight + ".kml");
  EXPECT_NE(kml.find("<FsInfo time_of_first_point=\"2008-09-05T10:56:40\""), std::string::npos);
  EXPECT_NE(kml.find("<PressureAltitude>"), std::string::npos);
  EXPECT_EQ(kml.find("hash="), std::string::npos);
  const auto again = RunProgram({"/IGC2KML=" + flight, "/WIN=0"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, "Write GoogleEarth file: File already exists\n");
  const auto missing = RunProgram({"/IGC2KML=" + folder.file("none"), "/WIN=0"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err.rfind("Error opening file: ", 0), 0u) << missing.err;
  EXPECT_EQ(logvane::testing::ReadAll(flight + ".kml"), kml);
}
