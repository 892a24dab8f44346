// scripts/shared-data.sh and the build that asks it, run in clones of this
// checkout in a temporary folder (as CI clones the repository somewhere
// unknown): the data is found beside the repository a clone was made from,
// or through LOGVANE_SHARED_DATA; without either the script and the
// configuration fail and say what is missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/Programs.h"
#include "tests/support/TestFolder.h"

using logvane::testing::Environment;
using logvane::testing::Process;
using logvane::testing::TestFolder;

namespace {

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the program to its end, LOGVANE_SHARED_DATA set to sharedData
// (empty: not set).
Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& sharedData = "") {
  Process process;
  Outcome run;
  if (!process.start(program, arguments, Environment({"LOGVANE_SHARED_DATA=" + sharedData}))) return run;
  run.code = process.wait(std::chrono::seconds(120));
  run.out = process.output();
  run.err = process.errors();
  return run;
}

Outcome Git(const std::vector<std::string>& arguments) { return RunProgram(LOGVANE_GIT, arguments); }

Outcome RunScript(const std::string& checkout, const std::string& sharedData = "") {
  return RunProgram("/bin/sh", {checkout + "/scripts/shared-data.sh"}, sharedData);
}

// The folder this build reads its data from.
std::string ExpectedFolder() { return std::filesystem::canonical(LOGVANE_SHARED_DATA).string(); }

class SharedData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(std::filesystem::exists(folder.path() / ".." / "shared" / "data"));
    const Outcome cloned = Git({"clone", "--quiet", LOGVANE_SOURCE_DIR, clone});
    ASSERT_EQ(cloned.code, 0) << cloned.err;
  }

  TestFolder folder;
  const std::string clone = folder.file("clone");
};

}  // namespace

// Clones of this checkout (a clone of a clone, a file:// URL) find what
// the checkout finds by itself, beside the first repository of the chain,
// and the build of a clone is configured with it.
TEST_F(SharedData, FoundBesideTheRepositoryAClonesComesFrom) {
  const Outcome own = RunScript(LOGVANE_SOURCE_DIR);
  if (own.code != 0) {
    // This checkout reads its data through LOGVANE_SHARED_DATA only.
    EXPECT_EQ(RunScript(clone).code, 1);
    return;
  }
  EXPECT_EQ(own.out, ExpectedFolder() + "\n");
  const Outcome found = RunScript(clone);
  EXPECT_EQ(found.code, 0) << found.err;
  EXPECT_EQ(found.out, own.out);

  const std::string second = folder.file("second");
  ASSERT_EQ(Git({"clone", "--quiet", clone, second}).code, 0);
  EXPECT_EQ(RunScript(second).out, own.out);
  const std::string third = folder.file("third");
  ASSERT_EQ(Git({"clone", "--quiet", "file://" + second, third}).code, 0);
  EXPECT_EQ(RunScript(third).out, own.out);

  const Outcome configured =
      RunProgram(LOGVANE_CMAKE, {"-S", clone, "-B", clone + "/build", "-DLOGVANE_BENCH=OFF"});
  EXPECT_EQ(configured.code, 0) << configured.out << configured.err;
  EXPECT_NE(configured.out.find("Shared test data: " + ExpectedFolder() + "\n"), std::string::npos)
      << configured.out;
}

// LOGVANE_SHARED_DATA names the folder; a name that is no folder is an
// error, never a reason to look elsewhere.
TEST_F(SharedData, EnvironmentNamesTheFolder) {
  const std::string own = folder.file("own data");
  std::filesystem::create_directories(own + "/igc");
  const Outcome named = RunScript(clone, own);
  EXPECT_EQ(named.code, 0) << named.err;
  EXPECT_EQ(named.out, std::filesystem::canonical(own).string() + "\n");

  const Outcome missing = RunScript(clone, folder.file("nothing here"));
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "shared-data: LOGVANE_SHARED_DATA is set to " + folder.file("nothing here") +
                             ", which is not a folder\n");
}

// A clone whose origin is on another host, in a folder without the data
// beside it: the script fails naming where it looked and what to set, and
// the configuration with tests stops with the same text.
TEST_F(SharedData, NothingFoundSaysWhatIsMissing) {
  ASSERT_EQ(Git({"-C", clone, "remote", "set-url", "origin", "https://example.org/logvane.git"}).code, 0);
  const Outcome lost = RunScript(clone);
  EXPECT_EQ(lost.code, 1);
  EXPECT_EQ(lost.out, "");
  const std::vector<std::string> parts = {"the shared test data", "was not found", clone + "/../shared/data",
                                          "Set LOGVANE_SHARED_DATA"};
  for (const std::string& part : parts) {
    EXPECT_NE(lost.err.find(part), std::string::npos) << part << "\n" << lost.err;
  }

  const Outcome configured = RunProgram(LOGVANE_CMAKE, {"-S", clone, "-B", clone + "/build"});
  EXPECT_NE(configured.code, 0);
  EXPECT_NE(configured.err.find("was not found"), std::string::npos) << configured.err;
  EXPECT_NE(configured.err.find("LOGVANE_TESTS=OFF"), std::string::npos) << configured.err;
}
