// The distance calculator and the coordinate converter, their forms driven
// directly: the positions shown in both modes, the lists, the order and
// texts of the messages, the remembered positions; and both from the Edit
// menu through the headless front end.

#include "shell/PositionDialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "core/GeoText.h"
#include "core/Geodesy.h"
#include "shell/ProgramCommands.h"
#include "shell/Shell.h"
#include "tests/support/TestFolder.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using shell::DistanceForm;

namespace {

core::SemicirclePosition Degrees(double latitude, double longitude) {
  return core::RadiansToSemicircles({latitude * core::kDegreesToRadians, longitude * core::kDegreesToRadians});
}

core::Waypoint At(const char* id, const char* comment, double latitude, double longitude) {
  core::Waypoint w;
  w.id = id;
  w.comment = comment;
  const core::SemicirclePosition p = Degrees(latitude, longitude);
  w.latitude = p.latitude;
  w.longitude = p.longitude;
  return w;
}

core::WaypointList TwoWaypoints() {
  core::WaypointList list;
  list.items = {At("FIESCH", "TAKE-OFF", 46.4097, 8.1356), At("EGGISH", "EGGISHORN", 46.4264, 8.0931)};
  return list;
}

std::string Metres(core::SemicirclePosition a, core::SemicirclePosition b) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f",
                *core::GeodesicDistance(core::SemicirclesToRadians(a), core::SemicirclesToRadians(b)));
  return text;
}

std::string Shown(const std::optional<ui::Message>& message) {
  return message ? message->caption + ": " + message->text : std::string("computed");
}

}  // namespace

TEST(PositionFields, BothModes) {
  const core::SemicirclePosition p = Degrees(58.6733, 8.3819);
  const shell::PositionFields degrees = shell::ShowPosition(p, false);
  EXPECT_EQ(degrees.zone, "");
  EXPECT_EQ(degrees.first.substr(0, 6), "N 58  ");
  EXPECT_EQ(degrees.second.substr(0, 7), "E 008  ");
  const shell::PositionFields utm = shell::ShowPosition(p, true);
  const core::UtmPosition u = core::LatLonToUtm(core::SemicirclesToRadians(p), 0);
  EXPECT_EQ(utm, (shell::PositionFields{"32V", core::FormatUtmWholeMetres(u.easting),
                                        core::FormatUtmWholeMetres(u.northing)}));
  EXPECT_EQ(utm.first.size(), 7u);
  const shell::PositionLabels a = shell::PositionFieldLabels(true);
  EXPECT_EQ(std::string(a.zone) + "|" + std::string(a.first) + "|" + std::string(a.second), "&Zone|&Easting|&Northing");
  EXPECT_TRUE(a.zoneEnabled);
  const shell::PositionLabels b = shell::PositionFieldLabels(false);
  EXPECT_EQ(std::string(b.zone) + "|" + std::string(b.first) + "|" + std::string(b.second), "|&Latitude|Lo&ngitude");
  EXPECT_FALSE(b.zoneEnabled);
}

TEST(DistanceForm, WithoutWaypointsTheRememberedPositions) {
  shell::DistanceMemory memory;
  EXPECT_EQ(memory.from, (core::SemicirclePosition{700000000, 100000000}));
  memory.to = Degrees(46.5, 8.0);
  DistanceForm form(core::WaypointList{}, memory);
  EXPECT_TRUE(form.ids().empty());
  EXPECT_EQ(form.fromIndex, -1);
  EXPECT_EQ(form.from, shell::ShowPosition(memory.from, false));
  EXPECT_EQ(form.to, shell::ShowPosition(memory.to, false));
  // The shown positions are rounded to a hundredth of an arc second.
  const double shown = std::stod(form.result);
  EXPECT_NEAR(shown, std::stod(Metres(memory.from, memory.to)), 1.0);
  EXPECT_EQ(form.dialogTitle(), "Calculate distance");
}

TEST(DistanceForm, WaypointsStartAtZeroAndListChoicesAreRemembered) {
  const core::WaypointList list = TwoWaypoints();
  DistanceForm form(list, shell::DistanceMemory{});
  EXPECT_EQ(form.ids(), (std::vector<std::string>{"FIESCH", "EGGISH"}));
  EXPECT_EQ(form.fromIndex, 0);
  EXPECT_EQ(form.toIndex, 0);
  EXPECT_EQ(form.result, "0.00");
  EXPECT_EQ(form.fromComment, "TAKE-OFF");
  EXPECT_FALSE(form.chooseTo(1));
  EXPECT_EQ(form.toComment, "EGGISHORN");
  const core::SemicirclePosition a{list.items[0].latitude, list.items[0].longitude};
  const core::SemicirclePosition b{list.items[1].latitude, list.items[1].longitude};
  EXPECT_NEAR(std::stod(form.result), std::stod(Metres(a, b)), 1.0);
  EXPECT_EQ(form.memory().to, b);

  // UTM mode: zones filled, the same distance within the metre rounding.
  EXPECT_FALSE(form.setUtm(true));
  EXPECT_TRUE(form.utm());
  EXPECT_EQ(form.from.zone, "32T");
  EXPECT_NEAR(std::stod(form.result), std::stod(Metres(a, b)), 2.0);

  // A typed position is used for the computation only.
  form.to = {"32T", form.from.first, form.from.second};
  EXPECT_FALSE(form.calculate());
  EXPECT_EQ(form.result, "0.00");
  EXPECT_EQ(form.memory().to, b);
  EXPECT_TRUE(form.memory().utm);
}

TEST(DistanceForm, FieldsReadInOrderWithTheirMessages) {
  const struct {
    bool utm;
    shell::PositionFields from;
    shell::PositionFields to;
    const char* expected;
  } cases[] = {
      {false, {"", "", "x"}, {"", "", ""}, "Reading FROM latitude: Missing input"},
      {false, {"", "91", "8"}, {"", "", ""}, "Reading FROM latitude: Bad latitude input"},
      {false, {"", "46", "E 181"}, {"", "", ""}, "Reading FROM longitude: Bad longitude input"},
      {false, {"", "46", "8"}, {"", "", "8"}, "Reading TO latitude: Missing input"},
      {false, {"", "46", "8"}, {"", "S 46", ""}, "Reading TO longitude: Missing input"},
      {false, {"", "46", "8"}, {"", "S 46", "W8x"}, "Reading TO longitude: Bad longitude input"},
      {false, {"", "46", "8"}, {"", "46", "8"}, "computed"},
      {true, {"", "1", "1"}, {"", "", ""}, "Reading FROM zone: Missing input"},
      {true, {"0V", "1", "1"}, {"", "", ""}, "Reading FROM zone: Bad zone input"},
      {true, {"32T", "", "1"}, {"", "", ""}, "Reading FROM easting: Missing input"},
      {true, {"32T", "1e5", "1"}, {"", "", ""}, "Reading FROM easting: Bad input"},
      {true, {"32T", "400000", "x"}, {"", "", ""}, "Reading FROM northing: Bad input"},
      {true, {"32T", "400000", "5100000"}, {"32", "", ""}, "Reading TO zone: Bad input"},
      {true, {"32T", "400000", "5100000"}, {"32T", "", ""}, "Reading TO easting: Missing input"},
      {true, {"32T", "400000", "5100000"}, {"32T", "400000", "5100000,5"}, "computed"},
  };
  for (const auto& c : cases) {
    DistanceForm form(core::WaypointList{}, shell::DistanceMemory{});
    form.setUtm(c.utm);
    form.result = "before";
    form.from = c.from;
    form.to = c.to;
    EXPECT_EQ(Shown(form.calculate()), c.expected) << c.from.first << " / " << c.to.second;
    if (std::string(c.expected) != "computed") {
      EXPECT_EQ(form.result, "before") << "nothing computed";
    }
  }
  DistanceForm form(core::WaypointList{}, shell::DistanceMemory{});
  form.from = {"", "0", "0"};
  form.to = {"", "0", "W 179 59"};
  form.calculate();
  const bool converges = core::GeodesicDistance({0, 0}, {0, -(179.0 + 59.0 / 60) * core::kDegreesToRadians}).has_value();
  EXPECT_EQ(form.result == "Error", !converges);
}

TEST(CoordinateForm, ToUtmAndBack) {
  shell::CoordinateForm form;
  EXPECT_EQ(form.dialogTitle(), "Coordinate conversion");
  form.latitude = "N 46 30";
  form.longitude = "E 8 15";
  EXPECT_FALSE(form.toUtm());
  const core::UtmPosition u =
      core::LatLonToUtm({46.5 * core::kDegreesToRadians, 8.25 * core::kDegreesToRadians}, 0);
  EXPECT_EQ(form.zone, "32T");
  EXPECT_EQ(form.easting, core::FormatUtmMetres(u.easting));
  EXPECT_EQ(form.northing, core::FormatUtmMetres(u.northing));
  EXPECT_EQ(form.easting.size(), 12u);

  form.latitude.clear();
  form.longitude.clear();
  EXPECT_FALSE(form.toDegrees());
  // Back within a millimetre (a ten-thousandth of an arc second).
  EXPECT_EQ(form.latitude.size(), 16u);
  EXPECT_EQ(form.latitude.substr(0, 15), "N 46 30 00.0000");
  EXPECT_EQ(form.longitude.substr(0, 16), "E 008 15 00.0000");

  // A zone given is used: the neighbouring zone's grid.
  form.zone = "31T";
  EXPECT_FALSE(form.toUtm());
  EXPECT_EQ(form.zone, "31T");
  EXPECT_EQ(form.easting,
            core::FormatUtmMetres(
                core::LatLonToUtm({46.5 * core::kDegreesToRadians, 8.25 * core::kDegreesToRadians}, 31).easting));
}

TEST(CoordinateForm, MessagesNameTheField) {
  const struct {
    bool toUtm;
    const char* zone;
    const char* easting;
    const char* northing;
    const char* latitude;
    const char* longitude;
    const char* expected;
  } cases[] = {
      {true, "", "", "", "", "8", "Decoding latitude string: Missing input"},
      {true, "", "", "", "N 95", "8", "Decoding latitude string: Bad latitude input"},
      {true, "", "", "", "46", " ", "Decoding longitude string: Missing input"},
      {true, "", "", "", "46", "8 61", "Decoding longitude string: Bad longitude input"},
      {true, "61U", "", "", "46", "8", "Decoding zone string: Bad zone input"},
      {true, "  ", "", "", "46", "8", "computed"},
      {false, "", "1", "1", "", "", "Decoding zone string: Missing input"},
      {false, "32I", "1", "1", "", "", "Decoding zone string: Bad input"},
      {false, "32T", "", "1", "", "", "Decoding easting string: Missing input"},
      {false, "32T", "5OOOOO", "1", "", "", "Decoding easting string: Bad input"},
      {false, "32T", "500000", "", "", "", "Decoding northing string: Missing input"},
      {false, "32T", "500000", "5e6", "", "", "Decoding northing string: Bad input"},
      {false, "32t", "500000", "5000000", "", "", "computed"},
  };
  for (const auto& c : cases) {
    shell::CoordinateForm form;
    form.zone = c.zone;
    form.easting = c.easting;
    form.northing = c.northing;
    form.latitude = c.latitude;
    form.longitude = c.longitude;
    EXPECT_EQ(Shown(c.toUtm ? form.toUtm() : form.toDegrees()), c.expected) << c.expected;
  }
}

// From the Edit menu: the headless front end closes the distance dialog as
// it opens; the positions chosen in its lists stay for the next use.
TEST(PositionDialogCommands, DistanceKeepsTheListChoices) {
  logvane::testing::TestFolder settings;
  std::ostringstream err;
  ui::headless::HeadlessUi ui(err);
  shell::Shell shell(ui);
  ASSERT_EQ(shell.initialise({settings.file("settings.ini"), {}}), 0);
  shell::ProgramCommands commands(shell);
  shell.state().waypoints = TwoWaypoints();
  std::string result;
  ui.setFormResponder([&result](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto* distance = dynamic_cast<DistanceForm*>(&form);
    if (distance == nullptr) return ui::DialogResult::Cancel;
    distance->chooseFrom(1);
    result = distance->result;
    return ui::DialogResult::Ok;
  });
  shell.dispatch(shell::cmd::kCalculateDistance);
  EXPECT_NE(result, "0.00");
  const core::Waypoint& second = shell.state().waypoints.items[1];
  EXPECT_EQ(commands.smallDialogs().distanceMemory().from,
            (core::SemicirclePosition{second.latitude, second.longitude}));

  ui.setFormResponder(nullptr);
  shell.dispatch(shell::cmd::kConvertPosition);
  EXPECT_EQ(ui.dialogs(), (std::vector<std::string>{"Calculate distance", "Coordinate conversion"}));
  EXPECT_TRUE(ui.messages().empty());
}
