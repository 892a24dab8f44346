// What `cmake --install` and the Debian package put on a system: every file
// a desktop, man and udev look for, checked with the tools that read them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestFolder.h"

namespace {

using logvane::testing::TestFolder;

const std::string kBinaryDir = LOGVANE_BINARY_DIR;

// The files of an install, relative to its prefix.
const std::vector<std::string> kInstalledFiles = {
    "bin/logvane",
    "bin/logvane-cli",
    "bin/logvane-sim",
    "share/applications/logvane.desktop",
    "share/icons/hicolor/scalable/apps/logvane.svg",
    "share/man/man1/logvane.1",
    "share/man/man1/logvane-cli.1",
    "share/man/man1/logvane-sim.1",
    "lib/udev/rules.d/70-logvane.rules",
};

const std::vector<std::string> kManPages = {"logvane", "logvane-cli", "logvane-sim"};

struct CommandRun {
  int code = -1;
  std::string output;  // standard output and error together
};

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command line to its end.
CommandRun Shell(const std::string& command) {
  CommandRun run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The tools the checks need; a missing one fails the test (scripts/setup-deps.sh
// installs them).
void ExpectTools(const std::vector<std::string>& tools) {
  for (const std::string& tool : tools) {
    ASSERT_EQ(Shell("command -v " + tool).code, 0) << tool << " is missing: run scripts/setup-deps.sh";
  }
}

TEST(Install, PutsEveryFileUnderThePrefixAndTheToolsAcceptThem) {
  ExpectTools({"desktop-file-validate", "man", "help2man"});
  TestFolder folder;
  const std::filesystem::path prefix = folder.path() / "prefix";
  const CommandRun install = Shell(Quote(LOGVANE_CMAKE) + " --install " + Quote(kBinaryDir) + " --prefix " +
                            Quote(prefix.string()));
  ASSERT_EQ(install.code, 0) << install.output;
  for (const std::string& file : kInstalledFiles) {
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix / file)) << file;
  }
  for (const std::string& program : kManPages) {
    const auto permissions = std::filesystem::status(prefix / "bin" / program).permissions();
    EXPECT_NE(permissions & std::filesystem::perms::others_exec, std::filesystem::perms::none) << program;
  }

  const CommandRun validate = Shell("desktop-file-validate " + Quote((prefix / kInstalledFiles[3]).string()));
  EXPECT_EQ(validate.code, 0) << validate.output;
  EXPECT_EQ(validate.output, "");

  for (const std::string& page : kManPages) {
    const std::string path = (prefix / "share/man/man1" / (page + ".1")).string();
    // Warnings of the formatter go to standard error; the page itself is
    // thrown away after its name line was seen.
    const CommandRun warnings = Shell("MANWIDTH=80 man --warnings -E UTF-8 -l " + Quote(path) + " 2>&1 >/dev/null");
    EXPECT_EQ(warnings.code, 0) << page;
    EXPECT_EQ(warnings.output, "") << page;
    const CommandRun rendered = Shell("MANWIDTH=80 MAN_KEEP_FORMATTING=0 man -E UTF-8 -l " + Quote(path) + " | col -bx");
    EXPECT_EQ(rendered.code, 0) << rendered.output;
    EXPECT_NE(rendered.output.find("NAME"), std::string::npos) << rendered.output;
    // The formatter justifies lines: blanks are compared as one.
    std::string words;
    for (char c : rendered.output) {
      if (c != ' ' || words.empty() || words.back() != ' ') words += c;
    }
    EXPECT_NE(words.find("NAME\n " + page + " - "), std::string::npos) << rendered.output;
    EXPECT_NE(rendered.output.find("SYNOPSIS\n       " + page), std::string::npos) << rendered.output;
    EXPECT_NE(rendered.output.find("DESCRIPTION"), std::string::npos) << rendered.output;
  }
}

TEST(DebianPackage, HoldsEveryFileAndInstallsAndRemovesCleanly) {
  ExpectTools({"dpkg-deb", "dpkg", "dpkg-shlibdeps", "fakeroot"});
  TestFolder folder;
  const CommandRun pack = Shell("cd " + Quote(folder.path().string()) + " && " + Quote(LOGVANE_CPACK) +
                         " -G DEB --config " + Quote(kBinaryDir + "/CPackConfig.cmake") + " -B " +
                         Quote(folder.path().string()));
  ASSERT_EQ(pack.code, 0) << pack.output;
  std::string deb;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  }
  ASSERT_FALSE(deb.empty()) << pack.output;

  const CommandRun contents = Shell("dpkg-deb --contents " + Quote(deb));
  ASSERT_EQ(contents.code, 0) << contents.output;
  for (const std::string& file : kInstalledFiles) {
    EXPECT_NE(contents.output.find(" ./usr/" + file + "\n"), std::string::npos) << file << "\n" << contents.output;
  }
  const CommandRun fields = Shell("dpkg-deb --field " + Quote(deb) + " Package Depends");
  EXPECT_NE(fields.output.find("Package: logvane"), std::string::npos) << fields.output;
  EXPECT_NE(fields.output.find("libqt6"), std::string::npos) << fields.output;

  // Installed into a root of its own (a dpkg database of its own, the
  // libraries it depends on not there) and removed again: nothing is left.
  const std::filesystem::path root = folder.path() / "root";
  std::filesystem::create_directories(root / "var/lib/dpkg/info");
  std::filesystem::create_directories(root / "var/lib/dpkg/updates");
  logvane::testing::WriteAll((root / "var/lib/dpkg/status").string(), "");
  const std::string dpkg = "dpkg --root=" + Quote(root.string()) + " --force-depends --force-script-chrootless "
                           "--force-not-root --log=/dev/null ";
  const CommandRun installed = Shell(dpkg + "--install " + Quote(deb));
  ASSERT_EQ(installed.code, 0) << installed.output;
  for (const std::string& file : kInstalledFiles) {
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "usr" / file)) << file;
  }
  const CommandRun removed = Shell(dpkg + "--purge logvane");
  ASSERT_EQ(removed.code, 0) << removed.output;
  for (const std::string& file : kInstalledFiles) {
    EXPECT_FALSE(std::filesystem::exists(root / "usr" / file)) << file;
  }
  const CommandRun listed = Shell("dpkg --root=" + Quote(root.string()) + " --list logvane");
  EXPECT_EQ(listed.output.find("ii  logvane"), std::string::npos) << listed.output;
}

}  // namespace
