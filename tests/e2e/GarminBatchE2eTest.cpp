// The built logvane in batch mode against the built logvane-sim's virtual
// Garmin receiver: /GPS=GARMIN with /IGC_LOG writes a signed IGC file of
// the receiver's track log, which logvane-cli verify accepts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Programs.h"
#include "tests/support/TestFolder.h"

using logvane::testing::Environment;
using logvane::testing::Process;
using logvane::testing::ReadAll;
using logvane::testing::TestFolder;
using logvane::testing::WriteAll;

namespace {

const std::string kLogvaneCli = logvane::testing::kBinaryDir + "/apps/logvane-cli/logvane-cli";

int RunProgram(const std::string& program, const std::vector<std::string>& arguments, const TestFolder& folder,
        std::string* errors = nullptr) {
  Process p;
  EXPECT_TRUE(p.start(program, arguments, Environment({"XDG_CONFIG_HOME=" + folder.file("config")})));
  const int code = p.wait();
  if (errors) *errors = p.errors() + p.output();
  return code;
}

TEST(GarminBatchE2e, IgcLogFromTheVirtualReceiverIsSignedAndVerifies) {
  TestFolder folder;
  Process sim;
  ASSERT_TRUE(sim.start(logvane::testing::kLogvaneSim, {"--baud", "0", "garmin"}, Environment({})));
  const std::string pty = sim.firstLine();
  ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << pty;
  WriteAll(folder.file("config/logvane/settings.ini"), "PortName=" + pty + "\n");
  const std::string out = folder.file("out");
  std::filesystem::create_directories(out);

  std::string errors;
  ASSERT_EQ(RunProgram(logvane::testing::kLogvane, {"/GPS=GARMIN", "/IGC_LOG=" + out + "/", "/EXIT", "/WIN=0"}, folder,
                &errors),
            0)
      << errors;
  std::vector<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::directory_iterator(out)) written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u) << errors;
  EXPECT_EQ(written.front().extension(), ".igc");
  const std::string igc = ReadAll(written.front().string());
  EXPECT_NE(igc.find("\nG"), std::string::npos) << "no security record";
  EXPECT_NE(igc.find("Garmin"), std::string::npos);
  std::size_t fixes = 0;
  for (std::size_t at = igc.find("\nB"); at != std::string::npos; at = igc.find("\nB", at + 1)) ++fixes;
  EXPECT_EQ(fixes, 600u);

  std::string verified;
  EXPECT_EQ(RunProgram(kLogvaneCli, {"verify", written.front().string()}, folder, &verified), 0) << verified;
  // A changed fix is refused.
  std::string changed = igc;
  const std::size_t fix = changed.find("\nB");
  changed[fix + 10] = changed[fix + 10] == '1' ? '2' : '1';
  WriteAll(folder.file("changed.igc"), changed);
  EXPECT_NE(RunProgram(kLogvaneCli, {"verify", folder.file("changed.igc")}, folder, &verified), 0) << verified;
}

}  // namespace
