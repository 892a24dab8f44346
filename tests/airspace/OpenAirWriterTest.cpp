// The OpenAir writer: its lines, both modes, and what the reader makes of
// them.

#include "airspace/OpenAirWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "airspace/OpenAirReader.h"

namespace logvane::airspace {
namespace {

// Answers each message with Ok at once, so that a test doesn't wait for a user.
class Silent : public ui::MessageBoxes {
 public:
  ui::Answer showMessage(const ui::Message&) override { return ui::Answer::Ok; }
};

// A count of 0 passes here; only a refusal, -1, fails.
CtrList Read(const std::string& text) {
  CtrList list;
  EXPECT_GE(ParseOpenAirText(text, nullptr, list).count, 0);
  return list;
}

constexpr char kTwo[] =
    "AN First\nAL GND\nAH FL 95\nDP 47.5N 8.258333E\nV D=-\nV X=47N 8E\nDB 47.1N 8E,47N 8.1W\nV X=46S 7W\nDC 1\n"
    "AN Second\nAL 1500 ft\nAH 2000m\nV X=1N 2E\nDA 1.5,10,355.5\n";

TEST(OpenAirWriterTest, FileModeWritesTheSelectedAirspacesLineByLine) {
  CtrList list = Read(kTwo);
  ASSERT_EQ(list.size(), 2u);
  for (Ctr& ctr : list) ctr.selected = true;
  Silent ui;
  std::string text;
  ASSERT_GT(WriteOpenAirText(ui, list, 0, OpenAirMode::SelectedCtrs, text), 0);
  // Radii come back slightly smaller than they were read: DC 1 is stored as 1852 m, and 1852 /
  // 1852.185 gives 0.9999. The direction is written before an arc even where the source had none,
  // but not before a circle. A blank line separates airspaces.
  EXPECT_EQ(text,
            "AN First\r\nAL GND\r\nAH FL 95\r\n"
            "DP 47:30:00.0 N   8:15:30.0 E\r\n"
            "V D = -\r\nV X = 47:00:00.0 N   8:00:00.0 E\r\n"
            "DB 47:06:00.0 N   8:00:00.0 E,   47:00:00.0 N   8:06:00.0 W\r\n"
            "V X = 46:00:00.0 S   7:00:00.0 W\r\nDC 0.9999\r\n"
            "\r\nAN Second\r\nAL 1500 ft\r\nAH 2000m\r\n"
            "V D = +\r\nV X = 1:00:00.0 N   2:00:00.0 E\r\nDA 1.4999, 10.00, 355.50\r\n");
  list[0].selected = false;
  ASSERT_GT(WriteOpenAirText(ui, list, 0, OpenAirMode::SelectedCtrs, text), 0);
  EXPECT_TRUE(text.starts_with("AN Second\r\n"));
  list[1].selected = false;
  // With nothing selected there is no text to write, and the result is 0.
  EXPECT_EQ(WriteOpenAirText(ui, list, 0, OpenAirMode::SelectedCtrs, text), 0);
}

TEST(OpenAirWriterTest, TheEditTemplateHoldsOneAirspaceWithItsComments) {
  CtrList list = Read(kTwo);
  Silent ui;
  std::string text;
  // In this mode the index picks the airspace; the test selects none.
  ASSERT_GT(WriteOpenAirText(ui, list, 1, OpenAirMode::EditTemplate, text), 0);
  EXPECT_EQ(text,
            "*Airspace name\r\nAN Second\r\n*Airspace floor (Remark)\r\nAL 1500 ft\r\n*Airspace ceiling\r\n"
            "AH 2000m\r\n*Use records V, DP, DA, DB or DC\r\n*Pos. formats: DD.dd... or DD:MM.mm... or "
            "DD:MM:SS.s\r\nV D = +\r\nV X = 1:00:00.0 N   2:00:00.0 E\r\nDA 1.4999, 10.00, 355.50\r\n");
  const CtrList again = Read(text);
  ASSERT_EQ(again.size(), 1u);
  // The segments can be equal without a tolerance because they hold whole degrees, whole metres
  // and short angles.
  EXPECT_EQ(again[0].segments, list[1].segments);
  EXPECT_EQ(std::string(kNewCtrTemplate).substr(0, 41), "*Airspace name\r\nAN Put airspace name here");
  // The new airspace's template holds no segment yet.
  CtrList none;
  EXPECT_EQ(ParseOpenAirText(kNewCtrTemplate, nullptr, none).error, "No segments in airspace (line 9)");
}

TEST(OpenAirWriterTest, CoordinatesRoundToTenthsOfASecondAndZeroIsNorthAndEast) {
  CtrList list(1);
  list[0].name = "R";
  list[0].selected = true;
  // The longitude is negative zero, which must still be written as E.
  list[0].segments.push_back({CtrSegmentKind::Point, 0, 0, {}, {0.0, -0.0}, {}, 0, 0});
  // 59.999999 is 59:59:59.9964. Rounded to tenths the seconds reach 60, which must carry into
  // minutes and degrees and not be written as 59:59:60.0. The longitude, 0.036 seconds short of
  // 180, carries in the same way.
  list[0].segments.push_back({CtrSegmentKind::Point, 0, 0, {}, {59.999999, -179.99999}, {}, 0, 0});
  std::string text;
  AppendOpenAirText(list, 0, OpenAirMode::SelectedCtrs, text);
  EXPECT_NE(text.find("DP 0:00:00.0 N   0:00:00.0 E\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DP 60:00:00.0 N   180:00:00.0 W\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace logvane::airspace
