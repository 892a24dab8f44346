#include "shell/ListViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/GeoText.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using shell::ViewMode;

namespace {

core::Semicircle Degrees(double degrees) {
  return static_cast<core::Semicircle>(std::lround(degrees * 2147483648.0 / 180.0));
}

core::TrackPoint Point(core::GpsTime time, double lat, double lon, std::int32_t gps,
                       std::int32_t pressure, std::uint32_t flags = 0) {
  core::TrackPoint p;
  p.flags = flags;
  p.time = time;
  p.latitude = Degrees(lat);
  p.longitude = Degrees(lon);
  p.gpsAltitude = gps;
  p.pressureAltitude = pressure;
  return p;
}

std::vector<std::string> Names(const std::vector<ui::ListColumn>& columns) {
  std::vector<std::string> names;
  for (const auto& c : columns) names.push_back(c.name);
  return names;
}

class FakeAirspaces : public shell::AirspaceRows {
 public:
  int airspaceCount() const override { return 3; }
  shell::AirspaceRow airspaceRow(int index) const override {
    static const std::string longName(90, 'n');
    static const std::string longRemark(60, 'r');
    if (index == 0) return {longName, longRemark, "FL95", 1000, 12};
    return {"CTR Bern", "GND", "FL100", -5, index};
  }
};

class FakePilots : public shell::PilotRows {
 public:
  int pilotCount() const override { return 2; }
  shell::PilotRow pilotRow(int index) const override {
    if (index == 0) return {"Anna Muster", 17, 4711, "Flytec 6030"};
    static const std::string longDevice(60, 'd');
    return {"No Numbers", -1, -1, longDevice};
  }
};

struct Fixture {
  std::ostringstream err;
  ui::headless::HeadlessUi ui{err};
  shell::ProgramState state;
  shell::ListViews lists{state, ui};

  Fixture() {
    // 2009-07-04 12:00:00 UTC, three points 10 s apart near Fiesch.
    const core::GpsTime t = core::CalendarToGpsTime({2009, 7, 0, 4, 12, 0, 0, 0});
    state.trackLog.points = {Point(t, 46.4, 8.1, 23456, 2300),
                             Point(t + 10, 46.401, 8.1, -15, 2310),
                             Point(t + 20, 46.402, 8.1, 14, 0, core::kSegmentStartFlag)};
    state.trackLog.source.hasPressureAltitude = true;
    core::Waypoint w;
    w.latitude = Degrees(-33.5);
    w.longitude = Degrees(-70.25);
    w.altitude = -12;
    w.id = "LAUNCH";
    w.comment = "Take-off east";
    w.time = core::CalendarToGpsTime({2009, 7, 0, 4, 12, 0, 0, 0});
    w.symbol = 4000000000u;
    state.waypoints.items = {w};
  }
};

}  // namespace

TEST(ListViews, ColumnSets) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Names(shell::WaypointColumns(false)),
            (V{"ID", "Latitude", "Longitude", "Height", "Name", "Sym", "Time"}));
  EXPECT_EQ(Names(shell::WaypointColumns(true)),
            (V{"ID", "Zone", "Easting", "Northing", "Height", "Name", "Sym", "Time"}));
  EXPECT_EQ(Names(shell::TrackLogColumns(false)),
            (V{"UTC date", "UTC time", "Latitude", "Longitude", "H (GPS)", "H (B-G)", "km/h"}));
  EXPECT_EQ(Names(shell::TrackLogColumns(true)), (V{"UTC date", "UTC time", "Zone", "Easting",
                                                    "Northing", "H (GPS)", "H (B-G)", "km/h"}));
  EXPECT_EQ(Names(shell::AirspaceColumns()),
            (V{"Name", "Floor (Remark)", "Ceiling", "Distance", "Segments"}));
  EXPECT_EQ(Names(shell::PilotColumns()), (V{"Name", "Comp. ID", "CIVL ID", "Device"}));
  std::vector<int> widths;
  for (const auto& c : shell::TrackLogColumns(true)) widths.push_back(c.widthChars);
  EXPECT_EQ(widths, (std::vector<int>{10, 9, 6, 8, 8, 8, 8, 7}));
  widths.clear();
  for (const auto& c : shell::WaypointColumns(false)) widths.push_back(c.widthChars);
  EXPECT_EQ(widths, (std::vector<int>{9, 13, 14, 7, 50, 7, 18}));
}

TEST(ListViews, TrackLogCellsInDegrees) {
  Fixture f;
  ASSERT_EQ(f.lists.showView(ViewMode::TrackLog, true), 0);
  ASSERT_EQ(f.ui.rowCount(), 3);
  EXPECT_EQ(f.ui.cell(0, 0), "2009-07-04");
  EXPECT_EQ(f.ui.cell(1, 1), "12:00:10");
  const core::IntegerPosition centi = core::SemicirclesToCentiArcsec(
      {f.state.trackLog.points[0].latitude, f.state.trackLog.points[0].longitude});
  EXPECT_EQ(f.ui.cell(0, 2), core::FormatDms(centi.latitude, core::Axis::Latitude));
  EXPECT_EQ(f.ui.cell(0, 2), "N 46  24  00.00");
  EXPECT_EQ(f.ui.cell(0, 3), "E 008  06  00.00");
  EXPECT_EQ(f.ui.cell(0, 4), "2346");
  EXPECT_EQ(f.ui.cell(1, 4), "-2") << "-15 dm: away from zero";
  EXPECT_EQ(f.ui.cell(2, 4), "1");
  // Pressure altitude minus GPS altitude, in metres.
  EXPECT_EQ(f.ui.cell(0, 5), "-46");
  EXPECT_EQ(f.ui.cell(1, 5), "2312");
  EXPECT_EQ(f.ui.cell(0, 6), "0.0") << "the first point has no speed";
  const double speed = core::WindowSpeedAndClimb(f.state.trackLog.points.data(), 1).speedKmh;
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.1f", speed);
  EXPECT_EQ(f.ui.cell(1, 6), expected);
  EXPECT_GT(speed, 6.0);
  EXPECT_EQ(f.ui.cell(2, 6), "START");
  EXPECT_EQ(f.ui.cell(3, 0), "") << "beyond the count";
  EXPECT_EQ(f.ui.cell(0, 7), "") << "beyond the columns";
}

// The speed cell of a fresh walk over the window before the row.
std::string FreshSpeedText(const std::vector<core::TrackPoint>& points, int row) {
  if (points[static_cast<std::size_t>(row)].startsSegment()) return "START";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", core::WindowSpeedAndClimb(points.data(), row).speedKmh);
  return text;
}

// The speed column keeps the distances of the rows it drew: its texts stay
// exactly those of a fresh walk over the window, in any order of drawing,
// after the points were changed in place and after the log was replaced.
TEST(ListViews, SpeedColumnKeepsItsTextsAsTheLogChanges) {
  Fixture f;
  const core::GpsTime t = core::CalendarToGpsTime({2009, 7, 0, 4, 12, 0, 0, 0});
  const auto makeLog = [t](double drift) {
    std::vector<core::TrackPoint> points;
    for (int i = 0; i < 400; ++i) {
      // A second apart, with a repeated time now and then and a new
      // segment at point 250.
      const core::GpsTime time = t + static_cast<core::GpsTime>(i - i / 37);
      points.push_back(Point(time, 46.4 + i * 0.00011 + (i % 7) * drift, 8.1 + i * 0.00007, 20000 + i, 2000,
                             i == 250 ? core::kSegmentStartFlag : 0));
    }
    return points;
  };
  // The rows whose text differs from a fresh walk's.
  const auto stale = [&f](const std::vector<int>& rows, int column) {
    std::vector<int> wrong;
    for (const int row : rows) {
      if (f.ui.cell(row, column) != FreshSpeedText(f.state.trackLog.points, row)) wrong.push_back(row);
    }
    return wrong;
  };
  std::vector<int> down(400);
  for (int i = 0; i < 400; ++i) down[static_cast<std::size_t>(i)] = i;
  const std::vector<int> up(down.rbegin(), down.rend());
  std::vector<int> jumps;
  for (int i = 0; i < 400; ++i) jumps.push_back((i * 151) % 400);
  const std::vector<int> none;

  f.state.trackLog.points = makeLog(0.0);
  ASSERT_EQ(f.lists.showView(ViewMode::TrackLog, true), 0);
  EXPECT_EQ(stale(down, 6), none);
  EXPECT_EQ(stale(up, 6), none);
  EXPECT_EQ(stale(jumps, 6), none);
  EXPECT_EQ(f.ui.cell(250, 6), "START");
  const std::string before = f.ui.cell(120, 6);

  // The same points moved where they lie: nothing drawn before is reused.
  const core::TrackPoint* storage = f.state.trackLog.points.data();
  const std::vector<core::TrackPoint> moved = makeLog(0.0003);
  std::copy(moved.begin(), moved.end(), f.state.trackLog.points.begin());
  ASSERT_EQ(f.state.trackLog.points.data(), storage);
  EXPECT_EQ(stale(down, 6), none);
  EXPECT_NE(f.ui.cell(120, 6), before);

  // Another log of the same size, in the UTM view.
  f.state.trackLog.points = makeLog(-0.0002);
  f.lists.utmClicked(true);
  EXPECT_EQ(stale(jumps, 7), none);
  EXPECT_EQ(stale(down, 7), none);
}

TEST(ListViews, TrackLogWithoutPressureAltitudeHasEmptyBaroColumn) {
  Fixture f;
  f.state.trackLog.source.hasPressureAltitude = false;
  f.lists.showView(ViewMode::TrackLog, true);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(f.ui.cell(row, 5), "") << row;
  EXPECT_EQ(f.ui.cell(0, 4), "2346");
}

TEST(ListViews, UtmCheckBoxSwitchesTheColumnSets) {
  Fixture f;
  f.lists.showView(ViewMode::TrackLog, true);
  f.lists.utmClicked(true);
  EXPECT_TRUE(f.state.utm);
  ASSERT_EQ(f.ui.columns().size(), 8u);
  const core::UtmPosition utm = core::LatLonToUtm(
      core::SemicirclesToRadians(
          {f.state.trackLog.points[0].latitude, f.state.trackLog.points[0].longitude}),
      0);
  EXPECT_EQ(f.ui.cell(0, 2), "32T");
  char easting[16];
  std::snprintf(easting, sizeof easting, "%07d", static_cast<int>(utm.easting + 0.5));
  EXPECT_EQ(f.ui.cell(0, 3), easting);
  EXPECT_EQ(f.ui.cell(0, 3).size(), 7u);
  EXPECT_EQ(f.ui.cell(0, 4), std::to_string(static_cast<int>(utm.northing + 0.5)));
  EXPECT_EQ(f.ui.cell(2, 7), "START");
  // Back to degrees: exactly the seven degree columns.
  f.lists.utmClicked(false);
  EXPECT_EQ(Names(f.ui.columns()), Names(shell::TrackLogColumns(false)));
  EXPECT_EQ(f.ui.cell(0, 2), "N 46  24  00.00");
}

TEST(ListViews, WaypointCells) {
  Fixture f;
  f.lists.showView(ViewMode::Waypoints, true);
  ASSERT_EQ(f.ui.rowCount(), 1);
  EXPECT_EQ(f.ui.cell(0, 0), "LAUNCH");
  EXPECT_EQ(f.ui.cell(0, 1), "S 33  30  00.00");
  EXPECT_EQ(f.ui.cell(0, 2), "W 070  15  00.00");
  EXPECT_EQ(f.ui.cell(0, 3), "-12");
  EXPECT_EQ(f.ui.cell(0, 4), "Take-off east");
  EXPECT_EQ(f.ui.cell(0, 5), "4000000000");
  EXPECT_EQ(f.ui.cell(0, 6), "2009-07-04T12:00:00");
  f.lists.utmClicked(true);
  EXPECT_EQ(f.ui.cell(0, 1), "19H");
  EXPECT_EQ(f.ui.cell(0, 4), "-12");
  EXPECT_EQ(f.ui.cell(0, 7), "2009-07-04T12:00:00");
}

TEST(ListViews, AirspaceAndPilotCells) {
  Fixture f;
  FakeAirspaces airspaces;
  FakePilots pilots;
  f.lists.setAirspaceRows(&airspaces);
  f.lists.setPilotRows(&pilots);
  f.lists.showView(ViewMode::Airspaces, false);
  ASSERT_EQ(f.ui.rowCount(), 3);
  EXPECT_EQ(f.ui.cell(0, 0), std::string(80, 'n'));
  EXPECT_EQ(f.ui.cell(0, 1), std::string(50, 'r'));
  EXPECT_EQ(f.ui.cell(0, 2), "FL95");
  EXPECT_EQ(f.ui.cell(0, 3), "1000");
  EXPECT_EQ(f.ui.cell(0, 4), "12");
  EXPECT_EQ(f.ui.cell(1, 3), "-5");
  // "Select all" in the airspace view selects as many rows as airspaces.
  ASSERT_EQ(f.lists.selectAll(), 0);
  EXPECT_EQ(f.ui.selectedRows(), (std::vector<int>{0, 1, 2}));

  f.lists.showView(ViewMode::Pilots, false);
  EXPECT_EQ(f.ui.cell(0, 0), "Anna Muster");
  EXPECT_EQ(f.ui.cell(0, 1), "17");
  EXPECT_EQ(f.ui.cell(0, 2), "4711");
  EXPECT_EQ(f.ui.cell(0, 3), "Flytec 6030");
  EXPECT_EQ(f.ui.cell(1, 1), "   ");
  EXPECT_EQ(f.ui.cell(1, 2), "   ");
  EXPECT_EQ(f.ui.cell(1, 3), std::string(50, 'd'));
  EXPECT_TRUE(f.ui.selectedRows().empty()) << "a new view has no selection";
}

TEST(ListViews, CellsAreCutToTheBuffer) {
  Fixture f;
  shell::TrackLogCells cells(f.state.trackLog, f.state.utm);
  char buffer[5];
  EXPECT_EQ(cells.cellText(0, 0, buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "2009");
  EXPECT_EQ(cells.cellText(0, 0, buffer, 0), 0u);
  EXPECT_EQ(shell::PilotCellText({"abc", 1, 2, "d"}, 0, buffer, 3), 2u);
  EXPECT_EQ(std::string(buffer, 2), "ab");
  core::TrackLog empty;
  shell::TrackLogCells none(empty, f.state.utm);
  EXPECT_EQ(none.cellText(0, 0, buffer, sizeof buffer), 0u) << "no log";
}

TEST(ListViews, ShowViewRefusesWhileBusyAndSkipsTheShownView) {
  Fixture f;
  f.lists.showView(ViewMode::TrackLog, true);
  f.ui.selectRow(1);
  EXPECT_EQ(f.lists.showView(ViewMode::TrackLog, false), 0);
  EXPECT_EQ(f.ui.selectedRows(), std::vector<int>{1}) << "not rebuilt";
  EXPECT_EQ(f.lists.showView(ViewMode::TrackLog, true), 0);
  EXPECT_TRUE(f.ui.selectedRows().empty()) << "rebuilt";

  f.state.busy = true;
  EXPECT_EQ(f.lists.showView(ViewMode::Waypoints, false), -1);
  ASSERT_EQ(f.ui.messages().size(), 1u);
  EXPECT_EQ(f.ui.messages()[0].text, "Busy GPS driver");
  EXPECT_EQ(f.ui.messages()[0].caption, "Change view mode");
  EXPECT_EQ(f.state.viewMode, ViewMode::TrackLog);
  EXPECT_EQ(f.lists.selectAll(), -1);
  EXPECT_EQ(f.ui.messages().back().caption, "Select all items");
  EXPECT_TRUE(f.ui.selectedRows().empty());
}

TEST(ListViews, ViewCheck) {
  struct Case {
    bool busy;
    ViewMode shown;
    ViewMode needed;
    int result;
    const char* message;
  };
  const Case table[] = {
      {false, ViewMode::TrackLog, ViewMode::TrackLog, 0, nullptr},
      {false, ViewMode::Waypoints, ViewMode::TrackLog, -1, "Incorrect view mode"},
      {true, ViewMode::TrackLog, ViewMode::TrackLog, -1, "Busy GPS driver"},
      {true, ViewMode::Waypoints, ViewMode::TrackLog, -1, "Busy GPS driver"},
  };
  for (const Case& c : table) {
    Fixture f;
    f.lists.showView(c.shown, true);
    f.state.busy = c.busy;
    EXPECT_EQ(f.lists.viewCheck("Save track log", c.needed), c.result);
    if (c.message == nullptr) {
      EXPECT_TRUE(f.ui.messages().empty());
      continue;
    }
    ASSERT_EQ(f.ui.messages().size(), 1u);
    EXPECT_EQ(f.ui.messages()[0].text, c.message);
    EXPECT_EQ(f.ui.messages()[0].caption, "Save track log");
    EXPECT_EQ(f.ui.messages()[0].icon, ui::Icon::Stop);
  }
}

TEST(ListViews, NextSelectedRowWalksTheSelectionInListOrder) {
  Fixture f;
  f.lists.showView(ViewMode::TrackLog, true);
  f.lists.selectRow(2);
  f.lists.selectRow(0);
  EXPECT_EQ(f.lists.nextSelectedRow(-1), 0);
  EXPECT_EQ(f.lists.nextSelectedRow(0), 2);
  EXPECT_EQ(f.lists.nextSelectedRow(2), -1);
  EXPECT_EQ(f.ui.focusedRow(), 0);
}
