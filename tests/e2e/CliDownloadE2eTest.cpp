// logvane-cli download against the built logvane-sim: the Flytec/IQ
// instrument on a pseudo-terminal, the file it writes held against the one
// logvane's batch run writes from the same instrument.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Programs.h"
#include "tests/support/TestFolder.h"

namespace {

using logvane::testing::Environment;
using logvane::testing::Process;
using logvane::testing::ReadAll;
using logvane::testing::TestFolder;
using logvane::testing::WriteAll;

const std::string kCompeoFlight = std::string(LOGVANE_SHARED_DATA) + "/igc/goigc_brauniger-compeo+_2008-09-05.igc";

struct Finished {
  int code = -1;
  std::string output;
  std::string errors;
};

class CliDownloadE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.start(logvane::testing::kLogvaneSim, {"--baud", "0", "flytec", kCompeoFlight}, Environment({})));
    pty = sim.firstLine();
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << pty;
  }

  Finished run(const std::string& program, const std::vector<std::string>& arguments) {
    Process process;
    EXPECT_TRUE(process.start(program, arguments,
                              Environment({"XDG_CONFIG_HOME=" + folder.file("config"),
                                           "XDG_RUNTIME_DIR=" + folder.file("runtime")})));
    Finished finished;
    finished.code = process.wait();
    finished.output = process.output();
    finished.errors = process.errors();
    return finished;
  }

  // The one file in the folder.
  static std::string OnlyFile(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path().string());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::string() : files.front();
  }

  TestFolder folder;
  Process sim;
  std::string pty;
};

// The CLI writes the file the batch run writes, byte for byte and under the
// same automatic name; its JSON result names the file, the instrument and
// the number of fixes in it.
TEST_F(CliDownloadE2e, WritesTheBatchRunsFileAndNamesItInJson) {
  const std::string batchDir = folder.file("batch");
  const std::string cliDir = folder.file("cli");
  std::filesystem::create_directories(batchDir);
  std::filesystem::create_directories(cliDir);
  std::filesystem::create_directories(folder.file("runtime"));
  WriteAll(folder.file("config/logvane/settings.ini"), "PortName=" + pty + "\n");
  const Finished batch = run(logvane::testing::kLogvane, {"/GPS=IQCOMPEO", "/IGC_LOG=" + batchDir + "/", "/EXIT", "/WIN=0"});
  ASSERT_EQ(batch.code, 0) << batch.errors;
  const std::string batchFile = OnlyFile(batchDir);

  // The port comes from the command line; the settings name none.
  std::filesystem::remove(folder.file("config/logvane/settings.ini"));
  const Finished cli =
      run(logvane::testing::kLogvaneCli, {"--json", "download", "--gps", "iqcompeo", "--port", pty, "--igc", cliDir});
  ASSERT_EQ(cli.code, 0) << cli.errors << cli.output;
  const std::string cliFile = OnlyFile(cliDir);
  EXPECT_EQ(std::filesystem::path(cliFile).filename(), std::filesystem::path(batchFile).filename());
  const std::string text = ReadAll(cliFile);
  EXPECT_EQ(text, ReadAll(batchFile));

  std::size_t fixes = 0;
  for (std::size_t at = 0; (at = text.find("\nB", at)) != std::string::npos; ++at) ++fixes;
  ASSERT_GT(fixes, 0u);
  const std::string head = "{\"file\":\"" + cliFile + "\",\"gps\":\"IQCOMPEO\",\"instrument\":\"";
  const std::string tail = "\",\"fixes\":" + std::to_string(fixes) + "}\n";
  EXPECT_EQ(cli.output.rfind(head, 0), 0u) << cli.output;
  ASSERT_GT(cli.output.size(), head.size() + tail.size()) << cli.output;  // an instrument is named
  EXPECT_EQ(cli.output.substr(cli.output.size() - tail.size()), tail) << cli.output;

  // Run again, it takes the next flight number, as the batch run does.
  const Finished again = run(logvane::testing::kLogvaneCli, {"download", "--gps", "IQCOMPEO", "--port", pty, "--igc", cliDir});
  ASSERT_EQ(again.code, 0) << again.errors;
  EXPECT_NE(again.output.find("-02.igc\n"), std::string::npos) << again.output;
  EXPECT_EQ(ReadAll(again.output.substr(0, again.output.size() - 1)), text);
}

// With standard error on a terminal the download's status texts show there
// (the first at once, then at most one every few seconds); on a pipe only
// the messages do, as the test above sees.
TEST_F(CliDownloadE2e, ProgressLinesGoToATerminalOnly) {
  std::filesystem::create_directories(folder.file("cli"));
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
  std::vector<std::string> args = {logvane::testing::kLogvaneCli, "download", "--gps", "IQCOMPEO", "--port", pty,
                                   "--igc", folder.file("cli")};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = Environment({"XDG_CONFIG_HOME=" + folder.file("config")});
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Read the terminal until the program has ended and nothing more comes.
  std::string shown;
  int status = 0;
  bool ended = false;
  for (int idle = 0; idle < 20;) {
    pollfd entry{master, POLLIN, 0};
    if (::poll(&entry, 1, 100) > 0 && (entry.revents & POLLIN) != 0) {
      char buffer[1024];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (!ended) ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (ended) ++idle;
  }
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << shown;
  EXPECT_NE(shown.find("logvane-cli: Requesting product information"), std::string::npos) << shown;

  const Finished piped = run(logvane::testing::kLogvaneCli,
                             {"download", "--gps", "IQCOMPEO", "--port", pty, "--igc", folder.file("cli")});
  EXPECT_EQ(piped.code, 0) << piped.errors;
  EXPECT_EQ(piped.errors, "");
}

// A download that fails ends with 1 and the message in the JSON error;
// options the command does not take end with 2 before any port is opened.
TEST_F(CliDownloadE2e, FailuresAndUsageErrorsHaveTheirExitCodes) {
  const Finished missing = run(logvane::testing::kLogvaneCli,
                               {"--json", "download", "--gps", "IQCOMPEO", "--port", pty, "--igc", folder.file("none")});
  EXPECT_EQ(missing.code, 1) << missing.errors;
  EXPECT_NE(missing.output.find("{\"error\":\""), std::string::npos) << missing.output;
  EXPECT_NE(missing.errors.find("No such file or directory"), std::string::npos) << missing.errors;

  const std::vector<std::vector<std::string>> usage = {
      {"download"},
      {"download", "--gps", "IQCOMPEO"},
      {"download", "--igc", folder.path().string()},
      {"download", "--gps", "NOSUCH", "--igc", folder.path().string()},
      {"download", "--gps", "IQCOMPEO", "--igc", folder.path().string(), "--kml", "a.kml"},
      {"download", "--gps", "IQCOMPEO", "--com", "0", "--igc", folder.path().string()},
      {"download", "--gps", "IQCOMPEO", "--igc"},
      {"download", "--gps", "IQCOMPEO", "--speed", "9600", "--igc", folder.path().string()},
  };
  for (const std::vector<std::string>& args : usage) {
    std::vector<std::string> withJson = {"--json"};
    withJson.insert(withJson.end(), args.begin(), args.end());
    const Finished finished = run(logvane::testing::kLogvaneCli, withJson);
    EXPECT_EQ(finished.code, 2) << testing::PrintToString(args) << finished.errors;
    EXPECT_NE(finished.output.find("usage: logvane-cli download --gps CODE"), std::string::npos) << finished.output;
  }
}

// A terminal that exists but whose mode refuses the user: the open's
// message keeps its caption and reason and names the group that owns the
// device and the command that adds the user to it. Run as root, the
// program is started as nobody (setpriv), for whom the mode refuses; as
// another user, the mode refuses everyone but root.
TEST(CliDownloadPermission, RefusedOpenNamesTheDevicesGroup) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  std::vector<std::string> command;
  if (::geteuid() == 0) {
    const group* dialout = ::getgrnam("dialout");
    ASSERT_EQ(::chown(terminal.c_str(), 0, dialout != nullptr ? dialout->gr_gid : 20), 0);
    ASSERT_EQ(::chmod(terminal.c_str(), 0660), 0);
    command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    ASSERT_EQ(::access(command.front().c_str(), X_OK), 0) << "setpriv (util-linux) is missing";
  } else {
    ASSERT_EQ(::chmod(terminal.c_str(), 0), 0);
  }
  struct stat info {};
  ASSERT_EQ(::stat(terminal.c_str(), &info), 0);
  const group* owner = ::getgrgid(info.st_gid);
  const std::string groupName = owner != nullptr ? owner->gr_name : std::to_string(info.st_gid);

  command.insert(command.end(), {logvane::testing::kLogvaneCli, "--json", "download", "--gps", "IQCOMPEO",
                                 "--port", terminal, "--igc", "/tmp"});
  Process process;
  ASSERT_TRUE(process.start(command.front(), std::vector<std::string>(command.begin() + 1, command.end()),
                            Environment({"XDG_CONFIG_HOME=/nonexistent/logvane-test"})));
  const int code = process.wait();
  ::close(master);
  EXPECT_EQ(code, 1) << process.errors();
  const std::string& errors = process.errors();
  EXPECT_NE(errors.find("Opening COM port \"" + terminal + "\": Permission denied"), std::string::npos) << errors;
  EXPECT_NE(errors.find("belongs to the group \"" + groupName + "\""), std::string::npos) << errors;
  EXPECT_NE(errors.find("sudo usermod -aG " + groupName + " $USER"), std::string::npos) << errors;
  EXPECT_NE(errors.find("log in again"), std::string::npos) << errors;
  EXPECT_NE(process.output().find("Permission denied"), std::string::npos) << process.output();
}

}  // namespace

// --kml writes the KML file of the batch job /KML_LOG, byte for byte: a
// signed track that logvane-cli verify accepts and info reads.
TEST_F(CliDownloadE2e, KmlIsTheBatchJobsFileAndSigned) {
  std::filesystem::create_directories(folder.file("runtime"));
  WriteAll(folder.file("config/logvane/settings.ini"), "PortName=" + pty + "\n");
  const std::string batchFile = folder.file("batch.kml");
  const Finished batch = run(logvane::testing::kLogvane, {"/GPS=IQCOMPEO", "/KML_LOG=" + batchFile, "/EXIT", "/WIN=0"});
  ASSERT_EQ(batch.code, 0) << batch.errors;
  std::filesystem::remove(folder.file("config/logvane/settings.ini"));
  const std::string cliFile = folder.file("cli.kml");
  const Finished cli =
      run(logvane::testing::kLogvaneCli, {"--json", "download", "--gps", "iqcompeo", "--port", pty, "--kml", cliFile});
  ASSERT_EQ(cli.code, 0) << cli.errors << cli.output;
  EXPECT_EQ(cli.output.rfind("{\"file\":\"" + cliFile + "\",\"gps\":\"IQCOMPEO\",\"instrument\":\"", 0), 0u)
      << cli.output;
  EXPECT_NE(cli.output.find("\"fixes\":3914}"), std::string::npos) << cli.output;
  EXPECT_EQ(ReadAll(cliFile), ReadAll(batchFile));
  const Finished verified = run(logvane::testing::kLogvaneCli, {"verify", cliFile});
  EXPECT_EQ(verified.code, 0) << verified.errors;
  EXPECT_EQ(verified.output, "Signature OK\n");
  const Finished info = run(logvane::testing::kLogvaneCli, {"info", cliFile});
  EXPECT_EQ(info.output.rfind("fixes: 3914\nfirst: 2008-09-05T10:56:40Z\n", 0), 0u) << info.output;
}

// --gpx writes the track as a GPX 1.1 file that the schema accepts.
TEST_F(CliDownloadE2e, GpxIsAValidTrackFile) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/xmllint")) << "xmllint is not installed; scripts/setup-deps.sh installs it";
  const std::string file = folder.file("flight.gpx");
  const Finished cli =
      run(logvane::testing::kLogvaneCli, {"--json", "download", "--gps", "IQCOMPEO", "--port", pty, "--gpx", file});
  ASSERT_EQ(cli.code, 0) << cli.errors << cli.output;
  EXPECT_NE(cli.output.find("\"fixes\":3914}"), std::string::npos) << cli.output;
  const Finished lint = run("/usr/bin/xmllint",
                            {"--noout", "--nonet", "--schema", std::string(LOGVANE_SHARED_DATA) + "/xsd/gpx.xsd", file});
  EXPECT_EQ(lint.code, 0) << lint.errors;
  const Finished info = run(logvane::testing::kLogvaneCli, {"info", file});
  EXPECT_EQ(info.output, "fixes: 3914\nfirst: 2008-09-05T10:56:40Z\nlast: 2008-09-05T14:13:56Z\n");
}
