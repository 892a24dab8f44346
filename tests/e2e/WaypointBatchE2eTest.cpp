// The built logvane's batch waypoint jobs against the built logvane-sim's
// virtual Garmin receiver: /RD_WPT and /RD_GEO_WPT save the receiver's
// waypoints as an Ozi and a GEO file; /WR_WPT and /WR_WPT2 read a waypoint
// file of any format and upload it, and the receiver then holds it.

#include <gtest/gtest.h>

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

int RunLogvane(const std::vector<std::string>& arguments, const TestFolder& folder, std::string& errors) {
  Process p;
  EXPECT_TRUE(p.start(logvane::testing::kLogvane, arguments,
                      Environment({"XDG_CONFIG_HOME=" + folder.file("config")})));
  const int code = p.wait();
  errors = p.errors() + p.output();
  return code;
}

std::size_t Lines(const std::string& text) {
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines;
}

}  // namespace

TEST(WaypointBatchE2e, GarminWaypointsToFilesAndBack) {
  TestFolder folder;
  Process sim;
  ASSERT_TRUE(sim.start(logvane::testing::kLogvaneSim, {"--baud", "0", "garmin"}, Environment({})));
  const std::string pty = sim.firstLine();
  ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << pty;
  WriteAll(folder.file("config/logvane/settings.ini"), "PortName=" + pty + "\n");
  std::string errors;

  const std::string ozi = folder.file("garmin.wpt");
  ASSERT_EQ(RunLogvane({"/GPS=GARMIN", "/RD_WPT=" + ozi, "/EXIT", "/WIN=0"}, folder, errors), 0) << errors;
  const std::string oziText = ReadAll(ozi);
  ASSERT_TRUE(oziText.starts_with("OziExplorer Waypoint File Version 1.0\r\nWGS 84\r\n")) << errors;
  EXPECT_EQ(Lines(oziText), 4u + 6u);
  EXPECT_NE(oziText.find("   1,PLANFA        ,  45.865300,   6.198300,"), std::string::npos) << oziText;
  EXPECT_NE(oziText.find("PLANFAIT TAKE OFF"), std::string::npos);

  const std::string geo = folder.file("garmin-geo.wpt");
  ASSERT_EQ(RunLogvane({"/GPS=GARMIN", "/RD_GEO_WPT=" + geo, "/EXIT", "/WIN=0"}, folder, errors), 0) << errors;
  const std::string geoText = ReadAll(geo);
  ASSERT_TRUE(geoText.starts_with("$FormatGEO\r\nPLANFA    N 45 51 55.08    E 006 11 53.88  1240  PLANFAIT TAKE OFF\r\n"))
      << geoText;

  // Without OVERWRITE an existing file is asked about; the headless run
  // takes the default (Cancel) and keeps the old file.
  WriteAll(geo, "old");
  RunLogvane({"/GPS=GARMIN", "/RD_GEO_WPT=" + geo, "/EXIT", "/WIN=0"}, folder, errors);
  EXPECT_EQ(ReadAll(geo), "old") << errors;

  // A SeeYou file uploaded (its format told by its content), then read back.
  const std::string cup = folder.file("new.cup");
  WriteAll(cup,
           "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
           "\"New, take-off\",\"NEWTO\",FR,4551.000N,00612.000E,1500.0m,1,,,,\r\n");
  ASSERT_EQ(RunLogvane({"/GPS=GARMIN", "/WR_WPT=" + cup, "/EXIT", "/WIN=0"}, folder, errors), 0) << errors;
  ASSERT_EQ(RunLogvane({"/GPS=GARMIN", "/RD_WPT=" + ozi, "/OVERWRITE", "/EXIT", "/WIN=0"}, folder, errors), 0)
      << errors;
  const std::string after = ReadAll(ozi);
  EXPECT_EQ(Lines(after), 4u + 7u) << after;
  EXPECT_NE(after.find(",NEWTO         ,  45.850000,   6.200000,"), std::string::npos) << after;

  // A file the reader refuses starts no upload: the run fails.
  WriteAll(cup, "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n\"Bad\",bad,,x,y,0m,1,,,,\r\n");
  EXPECT_EQ(RunLogvane({"/GPS=GARMIN", "/WR_WPT2=" + cup, "/EXIT", "/WIN=0"}, folder, errors), 1);
  EXPECT_NE(errors.find("Decoding waypoint file: Bad line 2"), std::string::npos) << errors;
}
