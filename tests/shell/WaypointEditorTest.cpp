// The waypoint editor: its form driven directly (the fields it opens
// with, the ID rule, the order and texts of its messages, the UTM limits,
// the working copy filled field by field), and "&New waypoint" and "&Edit
// waypoint" from the Edit menu through the headless front end.

#include "shell/WaypointEditor.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/Geodesy.h"
#include "core/GpsTime.h"
#include "shell/ProgramCommands.h"
#include "shell/Shell.h"
#include "tests/support/TestFolder.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using shell::WaypointEditorForm;

namespace {

// The casts narrow without a check, so a caller has to pass numbers that fit the calendar fields;
// a month of 257, for example, would silently become 1.
core::GpsTime At(int year, int month, int day, int hour, int minute, int second) {
  core::CalendarTime c;
  c.year = static_cast<std::uint16_t>(year);
  c.month = static_cast<std::uint8_t>(month);
  c.day = static_cast<std::uint8_t>(day);
  c.hour = static_cast<std::uint8_t>(hour);
  c.minute = static_cast<std::uint8_t>(minute);
  c.second = static_cast<std::uint8_t>(second);
  return core::CalendarToGpsTime(c);
}

// accept() gives no message when it takes the form. Flattening both outcomes to one string lets
// the tables below compare them with a single check, and a failing row prints the message that
// really came.
std::string Shown(const std::optional<ui::Message>& message) {
  return message ? message->caption + ": " + message->text : std::string("accepted");
}

// A form in degree mode whose fields all read.
WaypointEditorForm Filled() {
  // An empty memory supplies a readable position in degrees, and ForNew fills height, symbol and
  // timestamp. The ID is the one field left empty that accept() insists on, so it is typed here,
  // in lower case, to be raised to "AB-1".
  WaypointEditorForm form = WaypointEditorForm::ForNew({}, At(2009, 7, 4, 10, 0, 0));
  form.id = "ab-1";
  return form;
}

}  // namespace

TEST(WaypointEditorForm, NewStartsAtTheLastPositionWithTheTimeNow) {
  const shell::WaypointEditorMemory first;
  // Positions are semicircles, 2^31 to 180 degrees: 60 / 180 * 2^31 is 715827882.67, kept as
  // 715827883. A step is about 9 mm on the ground, far below the hundredth of a second the fields
  // show, so the texts below still come out as round degrees.
  EXPECT_EQ(first.workingCopy.latitude, 715827883);
  EXPECT_EQ(first.workingCopy.longitude, 119304648);
  WaypointEditorForm form = WaypointEditorForm::ForNew(first, At(2009, 7, 4, 10, 5, 9));
  EXPECT_EQ(form.dialogTitle(), "Edit Waypoint");
  EXPECT_EQ(form.id, "");
  EXPECT_EQ(form.comment, "");
  EXPECT_EQ(form.height, "0");
  EXPECT_EQ(form.symbol, "18");
  EXPECT_EQ(form.timestamp, "2009-07-04T10:05:09");
  EXPECT_EQ(form.position.first, "N 60  00  00.00");
  EXPECT_EQ(form.position.second, "E 010  00  00.00");
  EXPECT_EQ(form.position.zone, "");

  // A memory with every kind of leftover in it. ForNew must carry over the position and the UTM
  // choice only; ID, height and symbol go back to their starting values, or a new waypoint would
  // inherit data of the last one.
  shell::WaypointEditorMemory later;
  later.workingCopy.id = "OLD";
  later.workingCopy.comment = "OLD ONE";
  later.workingCopy.altitude = 1200;
  later.workingCopy.symbol = 7;
  later.workingCopy.latitude = 555555555;
  later.utm = true;
  WaypointEditorForm again = WaypointEditorForm::ForNew(later, 0);
  EXPECT_EQ(again.id, "");
  EXPECT_EQ(again.height, "0");
  EXPECT_EQ(again.symbol, "18");
  EXPECT_TRUE(again.utm());
  // The expected fields come from ShowPosition itself, so this checks which position and mode are
  // taken over and not how coordinates are spelt.
  EXPECT_EQ(again.position, shell::ShowPosition({555555555, later.workingCopy.longitude}, true));
}

TEST(WaypointEditorForm, IdRule) {
  // Blanks at both ends are cut off before the other checks, so "   " counts as missing and "  x9
  // " passes. Six characters are accepted and seven refused; a blank inside, an underscore or a
  // byte outside ASCII makes the ID bad.
  const struct {
    const char* typed;
    const char* expected;  // the ID, or the message
  } cases[] = {
      {"ab-1", "AB-1"},
      {"  x9  ", "X9"},
      {"ABCDEF", "ABCDEF"},
      {"AB C", "Edit waypoint: Bad ID"},
      {"ABCDEFG", "Edit waypoint: Bad ID"},
      {"A_B", "Edit waypoint: Bad ID"},
      {"\xe9T\xe9", "Edit waypoint: Bad ID"},
      {"", "Edit waypoint: Missing ID input"},
      {"   ", "Edit waypoint: Missing ID input"},
  };
  for (const auto& c : cases) {
    WaypointEditorForm form = Filled();
    form.id = c.typed;
    const std::optional<ui::Message> refusal = form.accept();
    // One column serves both outcomes: an ID that is wrongly accepted shows up as the stored ID
    // against the expected message, and the other way round.
    EXPECT_EQ(refusal ? Shown(refusal) : form.workingCopy().id, c.expected) << '"' << c.typed << '"';
  }
}

TEST(WaypointEditorForm, FieldsReadInOrder) {
  // Each row spoils one field of a form that would otherwise be accepted. Height and symbol must
  // be whole numbers, and the symbol not negative; a timestamp with a fraction of a second is
  // refused; minutes of 60 are too many. The comment is the only field that may stay empty.
  const struct {
    const char* field;
    const char* text;
    const char* expected;
  } cases[] = {
      {"height", "", "Edit waypoint: Missing height input"},
      {"height", "1.5", "Edit waypoint: Bad height"},
      {"symbol", "", "Edit waypoint: Missing symbol input"},
      {"symbol", "-1", "Edit waypoint: Bad symbol"},
      {"timestamp", "", "Edit waypoint: Missing timestamp input"},
      {"timestamp", "2009-07-04T10:00:00.5Z", "Edit waypoint: Bad timestamp input"},
      {"timestamp", "04.07.2009", "Edit waypoint: Bad timestamp input"},
      {"latitude", "", "Edit waypoint: Missing latitude input"},
      {"latitude", "N 90", "Edit waypoint: Bad latitude input"},
      {"longitude", "", "Edit waypoint: Missing longitude input"},
      {"longitude", "E 10 60", "Edit waypoint: Bad longitude input"},
      {"comment", "", "accepted"},
  };
  for (const auto& c : cases) {
    WaypointEditorForm form = Filled();
    const std::string field = c.field;
    // The reference binds to the member itself, so the assignment below changes the form and not a
    // copy. In degree mode position.first holds the latitude and position.second the longitude. A
    // name not listed here falls through to the comment.
    std::string& target = field == "height"      ? form.height
                          : field == "symbol"    ? form.symbol
                          : field == "timestamp" ? form.timestamp
                          : field == "latitude"  ? form.position.first
                          : field == "longitude" ? form.position.second
                                                 : form.comment;
    target = c.text;
    // A later field that does not read is not reached.
    if (field != "longitude") form.position.second = field == "latitude" ? "bad" : form.position.second;
    // In the latitude rows the longitude is "bad" as well, yet the message must be about the
    // latitude: accept() stops at the first field it cannot read.
    EXPECT_EQ(Shown(form.accept()), c.expected) << c.field << " \"" << c.text << '"';
  }
}

TEST(WaypointEditorForm, CommentCleaned) {
  WaypointEditorForm form = Filled();
  // The leading blanks go, letters are raised and the comma turns into a hyphen, while the blank
  // after it stays; hence "TAKE-OFF- NORTH SIDE".
  form.comment = "  Take-off, north side";
  ASSERT_FALSE(form.accept());
  EXPECT_EQ(form.workingCopy().comment, "TAKE-OFF- NORTH SIDE");
  // The form still holds the comment accepted before, so an empty field has to overwrite it rather
  // than be passed over.
  form.comment = "";
  ASSERT_FALSE(form.accept());
  EXPECT_EQ(form.workingCopy().comment, "");
}

TEST(WaypointEditorForm, EachFieldStoredOnceRead) {
  WaypointEditorForm form = Filled();
  form.height = "-15";
  // The symbol is read after ID and height. When it is refused, those two are already in the
  // working copy and are not rolled back, so a refusal does not mean that the working copy is
  // unchanged.
  form.symbol = "xx";
  EXPECT_EQ(Shown(form.accept()), "Edit waypoint: Bad symbol");
  EXPECT_EQ(form.workingCopy().id, "AB-1");
  EXPECT_EQ(form.workingCopy().altitude, -15);
  EXPECT_EQ(form.memory().workingCopy.altitude, -15) << "the working copy keeps what was read";

  form.symbol = "7";
  // 10:00 in a zone two hours ahead is 08:00 without the offset, which is the time expected below.
  form.timestamp = "2009-07-04T10:00:00+02:00";
  // The order is zone, first, second. The zone stays empty in degree mode, and seconds may be left
  // out, as in "W 18 25".
  form.position = {"", "S 33 55 12.5", "W 18 25"};
  EXPECT_FALSE(form.accept());
  const core::Waypoint& w = form.workingCopy();
  EXPECT_EQ(w.symbol, 7u);
  EXPECT_EQ(w.time, At(2009, 7, 4, 8, 0, 0)) << "the zone's offset is taken off";
  // South and west are negative: S 33 55 12.5 is -33.92014 degrees. The comparison is exact, so
  // the form has to arrive at the same semicircle as this conversion does.
  EXPECT_EQ(w.latitude, core::RadiansToSemicircle(-(33 + 55 / 60.0 + 12.5 / 3600.0) * core::kDegreesToRadians));
  EXPECT_EQ(w.longitude, core::RadiansToSemicircle(-(18 + 25 / 60.0) * core::kDegreesToRadians));
}

TEST(WaypointEditorForm, UtmFieldsAndTheirLimits) {
  // Both limits belong to the range: easting 0 and 1000000 and northing 20000000 pass, half a
  // metre or a tenth beyond does not. A comma is read as a decimal sign, which is why "20000000,1"
  // is out of range and not a bad character. Letters, even the O in "5OOOOO" or an exponent, are
  // bad characters, and a zone needs its letter.
  const struct {
    const char* zone;
    const char* easting;
    const char* northing;
    const char* expected;
  } cases[] = {
      {"32T", "1000000", "5000000", "accepted"},
      {"32T", "1000000.5", "5000000", "Edit waypoint: Easting value out of range"},
      {"32T", "0", "20000000", "accepted"},
      {"32T", "-1", "5000000", "Edit waypoint: Easting value out of range"},
      {"32T", "500000", "20000000,1", "Edit waypoint: Northing value out of range"},
      {"32T", "5OOOOO", "5000000", "Edit waypoint: Bad easting character"},
      {"32T", "500000", "5e6", "Edit waypoint: Bad northing character"},
      {"32T", "", "5000000", "Edit waypoint: Missing easting input"},
      {"32T", "500000", "", "Edit waypoint: Missing northing input"},
      {"", "500000", "5000000", "Edit waypoint: Missing zone input"},
      {"32", "500000", "5000000", "Edit waypoint: Bad zone input"},
  };
  for (const auto& c : cases) {
    WaypointEditorForm form = Filled();
    form.setUtm(true);
    // setUtm() has just refilled the fields from the working copy, whose ID is still empty, so the
    // one typed by Filled() is gone and has to be typed again.
    form.id = "ab-1";
    form.position = {c.zone, c.easting, c.northing};
    EXPECT_EQ(Shown(form.accept()), c.expected) << c.zone << " " << c.easting << " " << c.northing;
  }
  WaypointEditorForm form = Filled();
  form.setUtm(true);
  form.id = "X";
  // An easting of 500000 lies on the central meridian of zone 32, 9 degrees east.
  form.position = {"32T", "500000", "5000000"};
  ASSERT_FALSE(form.accept());
  const core::SemicirclePosition expected = core::RadiansToSemicircles(core::UtmToLatLon({500000, 5000000, 32, 'T'}));
  EXPECT_EQ(form.workingCopy().latitude, expected.latitude);
  EXPECT_EQ(form.workingCopy().longitude, expected.longitude);
}

TEST(WaypointEditorForm, UtmBoxRefillsEveryField) {
  core::Waypoint w;
  w.id = "FIESCH";
  w.comment = "TAKE-OFF";
  w.altitude = 2240;
  w.latitude = core::RadiansToSemicircle(46.41 * core::kDegreesToRadians);
  w.longitude = core::RadiansToSemicircle(8.13 * core::kDegreesToRadians);
  WaypointEditorForm form = WaypointEditorForm::ForEdit({}, w);
  EXPECT_EQ(form.id, "FIESCH");
  EXPECT_EQ(form.height, "2240");
  form.id = "typed";
  // The box does not read the fields before it refills them, so text typed but not yet accepted is
  // dropped: "typed" gives way to "FIESCH".
  form.setUtm(true);
  EXPECT_EQ(form.id, "FIESCH") << "filled again from the working copy";
  // 8.13 degrees east falls in zone 32, which spans 6 to 12 degrees, and 46.41 north in band T,
  // from 40 to 48.
  EXPECT_EQ(form.position.zone, "32T");
  EXPECT_EQ(std::string(form.labels().first), "&Easting");
  EXPECT_TRUE(form.labels().zoneEnabled);
  ASSERT_FALSE(form.accept());
  // Going to UTM fields and back loses what the fields do not show. 200 semicircles are about 1.9
  // m from north to south, enough for that rounding but not for a wrong conversion.
  EXPECT_LT(std::abs(form.workingCopy().latitude - w.latitude), 200) << "back within the metre of the fields";
}

namespace {

class WaypointEditCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test meets an empty commands.
    // They are made only once the shell is initialised.
    ASSERT_EQ(shell.initialise({settings.file("settings.ini"), {}}), 0);
    commands.emplace(shell);
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const ui::Message& m : ui.messages()) out.push_back(m.caption + ": " + m.text);
    return out;
  }
  // Fills the editor with an ID (and nothing else) and presses OK.
  void typeId(const std::string& id) {
    // The ID is captured by value because the responder outlives this call. It stays in force for
    // later dispatches too, and cancels any form that is not the waypoint editor.
    ui.setFormResponder([id](ui::Form& form) -> std::optional<ui::DialogResult> {
      auto* editor = dynamic_cast<WaypointEditorForm*>(&form);
      if (editor == nullptr) return ui::DialogResult::Cancel;
      editor->id = id;
      return ui::DialogResult::Ok;
    });
  }

  // The order matters: ui refers to err, shell to ui and commands to shell, so each is built after
  // what it uses and destroyed before it.
  logvane::testing::TestFolder settings;
  std::ostringstream err;
  ui::headless::HeadlessUi ui{err};
  shell::Shell shell{ui};
  std::optional<shell::ProgramCommands> commands;
};

}  // namespace

TEST_F(WaypointEditCommandsTest, NewWaypointIsInsertedAndShown) {
  // Without a responder the editor opens with no ID, which OK refuses:
  // the headless front end cancels it.
  shell.dispatch(shell::cmd::kNewWaypoint);
  EXPECT_TRUE(shell.state().waypoints.items.empty());

  typeId("ab-1");
  shell.dispatch(shell::cmd::kNewWaypoint);
  ASSERT_EQ(shell.state().waypoints.items.size(), 1u);
  // The reference points into the vector, which the next insertion may move, so it must not be
  // read after the dispatch further down.
  const core::Waypoint& w = shell.state().waypoints.items[0];
  EXPECT_EQ(w.id, "AB-1");
  EXPECT_EQ(w.latitude, 715827883);
  EXPECT_EQ(w.symbol, 18u);
  EXPECT_NE(w.time, 0u);
  EXPECT_EQ(shell.state().viewMode, shell::ViewMode::Waypoints);
  EXPECT_EQ(ui.rowCount(), 1);

  // The same ID asks; No keeps both.
  ui.setResponder([](const ui::Message&) { return std::optional<ui::Answer>(ui::Answer::No); });
  shell.dispatch(shell::cmd::kNewWaypoint);
  // The responder from typeId() still types "ab-1", hence the clash. The whole list is compared,
  // so the cancelled editor and the first insertion must have left no message.
  EXPECT_EQ(shown(), (std::vector<std::string>{"Insert waypoint: Waypoint AB-1 already exists, overwrite ?"}));
  EXPECT_EQ(shell.state().waypoints.items.size(), 2u);

  shell.state().busy = true;
  shell.dispatch(shell::cmd::kNewWaypoint);
  shell.state().busy = false;
  // The responder would have pressed OK, so the count below shows that a busy driver stops the
  // command before anything is inserted.
  EXPECT_EQ(shown().back(), "New waypoint: Busy GPS driver");
  EXPECT_EQ(shell.state().waypoints.items.size(), 2u);
}

TEST_F(WaypointEditCommandsTest, EditWaypointRefusalsAndTheEditedRow) {
  shell.dispatch(shell::cmd::kEditWaypoint);  // the track log view is shown
  shell.lists().showView(shell::ViewMode::Waypoints, true);
  shell.dispatch(shell::cmd::kEditWaypoint);
  core::WaypointList& list = shell.state().waypoints;
  for (const char* id : {"ONE", "TWO", "THREE"}) {
    core::Waypoint w;
    w.id = id;
    list.items.push_back(w);
  }
  // The waypoints were pushed straight into the state, past the commands, so the view is shown
  // again before a row is selected.
  shell.lists().showView(shell::ViewMode::Waypoints, true);
  shell.dispatch(shell::cmd::kEditWaypoint);
  // The three refusals come from three dispatches, each clearing the obstacle before: wrong view,
  // then an empty list, then no selection.
  EXPECT_EQ(shown(), (std::vector<std::string>{"Edit waypoint: Incorrect view mode",
                                               "Edit waypoint: No waypoints in list",
                                               "Edit waypoint: No waypoint selected"}));

  // Cancel leaves the waypoint as it was.
  ui.selectRow(1);
  ui.setFormResponder([](ui::Form& form) -> std::optional<ui::DialogResult> {
    // The cast to a reference throws if another form is opened, so the wrong dialog cannot pass
    // unnoticed.
    dynamic_cast<WaypointEditorForm&>(form).id = "NEW";
    return ui::DialogResult::Cancel;
  });
  shell.dispatch(shell::cmd::kEditWaypoint);
  EXPECT_EQ(list.items[1].id, "TWO");

  // A bad field keeps the editor open; the next round mends it.
  int rounds = 0;
  ui.setFormResponder([&rounds](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto& editor = dynamic_cast<WaypointEditorForm&>(form);
    editor.id = "zwei";
    // The counter goes up once a round: "high" is refused in round 1, "850" is taken in round 2,
    // all within one dispatch. It is captured by reference, so the responder must not run after
    // this test ends.
    editor.height = ++rounds == 1 ? "high" : "850";
    return ui::DialogResult::Ok;
  });
  shell.dispatch(shell::cmd::kEditWaypoint);
  EXPECT_EQ(rounds, 2);
  // The refusal of round 1 is still the last message, so the accepted round added none.
  EXPECT_EQ(shown().back(), "Edit waypoint: Bad height");
  EXPECT_EQ(list.items[1].id, "ZWEI");
  EXPECT_EQ(list.items[1].altitude, 850);
  EXPECT_EQ(list.items[0].id, "ONE");
  EXPECT_EQ(ui.selectedRows(), (std::vector<int>{1}));
  EXPECT_EQ(ui.focusedRow(), 1);
  // The next new waypoint starts at the position of the one edited.
  EXPECT_EQ(commands->waypointEdits().memory().workingCopy.altitude, 850);
}
