// The forms of the track processing dialogs, driven directly: the split
// dialog's lines newest first and the parts they stand for, the gap time
// reader, the new track log choices, the order of the rotation messages
// and the owner name, and each one through the headless front end.

#include "shell/TrackDialogs.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/Geodesy.h"
#include "core/GpsTime.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using shell::NewTrackLogChoice;

namespace {

core::TrackPoint PointAt(core::GpsTime time) {
  core::TrackPoint point;
  point.time = time;
  return point;
}

core::GpsTime At(int hour, int minute, int second) {
  core::CalendarTime c;
  c.year = 2020;
  c.month = 9;
  c.day = 20;
  c.hour = static_cast<std::uint8_t>(hour);
  c.minute = static_cast<std::uint8_t>(minute);
  c.second = static_cast<std::uint8_t>(second);
  return core::CalendarToGpsTime(c);
}

// Three parts: 09:00-09:30, 11:00-11:10, 14:00-14:00:05.
std::vector<core::TrackPoint> ThreeParts() {
  return {PointAt(At(9, 0, 0)),   PointAt(At(9, 15, 0)),  PointAt(At(9, 30, 0)), PointAt(At(11, 0, 0)),
          PointAt(At(11, 10, 0)), PointAt(At(14, 0, 0)), PointAt(At(14, 0, 5))};
}

core::SemicirclePosition Degrees(double latitude, double longitude) {
  return core::RadiansToSemicircles({latitude * core::kDegreesToRadians, longitude * core::kDegreesToRadians});
}

}  // namespace

TEST(SplitLogForm, LinesNewestFirstAndTheirParts) {
  const std::vector<core::TrackPoint> points = ThreeParts();
  const std::vector<core::TrackPart> parts = core::BuildPartTable(points, 1200);
  ASSERT_EQ(parts.size(), 3u);
  shell::SplitLogForm form(points, parts, "/dev/ttyUSB0", "Compeo+");
  EXPECT_EQ(form.dialogTitle(), "Split track (/dev/ttyUSB0, Compeo+)");
  EXPECT_EQ(shell::SplitLogForm(points, parts, "/dev/ttyS1", "").dialogTitle(), "Split track (/dev/ttyS1)");
  EXPECT_EQ(form.lines(), (std::vector<std::string>{"20-09-2020   14:00:00   0:00:05",
                                                    "20-09-2020   11:00:00   0:10:00",
                                                    "20-09-2020   09:00:00   0:30:00"}));
  EXPECT_TRUE(form.selectedLines.empty()) << "no line is selected at first";

  const struct {
    std::vector<int> lines;
    std::optional<std::vector<std::int32_t>> parts;  // nothing: the dialog stays open
  } cases[] = {
      {{}, std::nullopt},
      {{0}, std::vector<std::int32_t>{2}},
      {{2}, std::vector<std::int32_t>{0}},
      {{0, 2}, std::vector<std::int32_t>{0, 2}},
      {{1, 1}, std::vector<std::int32_t>{1}},
      {{7, -1}, std::nullopt},  // lines that are not in the list
      {{2, 1, 0}, std::vector<std::int32_t>{0, 1, 2}},
  };
  for (const auto& c : cases) {
    form.selectedLines = c.lines;
    const std::optional<ui::Message> refusal = form.accept();
    if (!c.parts) {
      ASSERT_TRUE(refusal);
      EXPECT_TRUE(ui::ShowsNothing(*refusal));
    } else {
      EXPECT_FALSE(refusal);
      EXPECT_EQ(form.chosenParts(), *c.parts);
    }
  }

  // Through ChooseParts: the chosen parts move to the front in time order.
  std::vector<core::TrackPoint> copy = points;
  core::PartOptions options;
  options.chooser = [](std::span<const core::TrackPoint> p, const std::vector<core::TrackPart>& table) {
    shell::SplitLogForm dialog(p, table, "port", "");
    dialog.selectedLines = {0, 2};  // newest and oldest
    EXPECT_FALSE(dialog.accept());
    return std::optional<std::vector<std::int32_t>>(dialog.chosenParts());
  };
  ASSERT_EQ(core::ChooseParts(copy, options), 5);
  EXPECT_EQ(copy[2].time, points[2].time);
  EXPECT_EQ(copy[3].time, points[5].time);
}

TEST(TrackGapTimeForm, ReadsMinutes) {
  EXPECT_EQ(shell::TrackGapTimeForm(1200).minutes, "20");
  EXPECT_EQ(shell::TrackGapTimeForm(119).minutes, "1");
  const struct {
    const char* text;
    std::optional<std::uint32_t> seconds;  // nothing: stays open without a message
  } cases[] = {
      {"30", 1800},
      {"  45  ", 2700},
      {"0", 0},
      {"   ", 0},  // blanks read as 0
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"1.5", std::nullopt},
      {"12a", std::nullopt},
      {"2147483648", std::nullopt},
      {"71582788", 71582788u * 60u},
      {"71582789", std::nullopt},  // more seconds than the setting holds
      {"0000000000000000030", 1800},  // 19 characters
      {"00000000000000000030", 180},  // only the first 19 count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    shell::TrackGapTimeForm form(1200);
    form.minutes = c.text;
    const std::optional<ui::Message> refusal = form.accept();
    if (c.seconds) {
      EXPECT_FALSE(refusal);
      EXPECT_EQ(form.seconds(), *c.seconds);
    } else {
      ASSERT_TRUE(refusal);
      EXPECT_TRUE(ui::ShowsNothing(*refusal));
      EXPECT_EQ(form.seconds(), 1200u);
    }
  }
}

TEST(NewTrackLogForm, ChoicesAndTexts) {
  const std::vector<core::TrackPoint> current = {PointAt(At(9, 0, 0)), PointAt(At(10, 2, 3))};
  const std::vector<core::TrackPoint> incoming = {PointAt(At(11, 0, 0)), PointAt(At(11, 0, 9))};
  shell::NewTrackLogForm form({core::TrackSpanFieldTexts(current), core::TrackSpanFieldTexts(incoming)});
  EXPECT_EQ(form.dialogTitle(), "New Track Log");
  EXPECT_EQ(form.texts.current.first, "2020-09-20  09:00:00");
  EXPECT_EQ(form.texts.current.last, "2020-09-20  10:02:03");
  EXPECT_EQ(form.texts.current.duration, "01:02:03");
  EXPECT_EQ(form.texts.incoming.duration, "00:00:09");
  EXPECT_EQ(form.choice, NewTrackLogChoice::Cancel);
  const struct {
    NewTrackLogChoice pressed;
    ui::DialogResult result;
    NewTrackLogChoice answer;
  } cases[] = {
      {NewTrackLogChoice::Overwrite, ui::DialogResult::Ok, NewTrackLogChoice::Overwrite},
      {NewTrackLogChoice::Append, ui::DialogResult::Ok, NewTrackLogChoice::Append},
      {NewTrackLogChoice::Cancel, ui::DialogResult::Ok, NewTrackLogChoice::Cancel},
      {NewTrackLogChoice::Append, ui::DialogResult::Cancel, NewTrackLogChoice::Cancel},
  };
  for (const auto& c : cases) {
    form.choice = c.pressed;
    EXPECT_FALSE(form.accept());
    EXPECT_EQ(form.answer(c.result), c.answer);
  }
}

// Each field is checked in turn, missing before bad, then the distance.
TEST(RotateTrackForm, MessagesInOrder) {
  shell::RotateTrackForm opened({});
  EXPECT_EQ(opened.startLatitude, "N 00  00  00.00");
  EXPECT_EQ(opened.startLongitude, "E 000  00  00.00");

  const std::string good[4] = {"N 46 30", "E 8 0", "46.5", "8.5"};
  const struct {
    int field;
    const char* text;
    const char* message;
  } cases[] = {
      {0, "", "Missing start latitude input"},  {0, "   ", "Missing start latitude input"},
      {0, "91", "Bad start latitude input"},    {0, "N 46 60", "Bad start latitude input"},
      {1, "", "Missing start longitude input"}, {1, "E 181", "Bad start longitude input"},
      {2, "", "Missing end latitude input"},    {2, "x", "Bad end latitude input"},
      {3, "", "Missing end longitude input"},   {3, "W 8 0 0 0", "Bad end longitude input"},
      {2, "N 46 30 00.5", "Positions are too close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    shell::RotateTrackForm form({});
    std::string fields[4] = {good[0], good[1], good[2], good[3]};
    fields[c.field] = c.text;
    if (std::string_view(c.message) == "Positions are too close") fields[3] = "E 8 0 0.5";
    form.startLatitude = fields[0];
    form.startLongitude = fields[1];
    form.endLatitude = fields[2];
    form.endLongitude = fields[3];
    // A later field's fault does not hide an earlier one.
    if (c.field < 3 && std::string_view(c.message) != "Positions are too close") form.endLongitude = "bad";
    const std::optional<ui::Message> refusal = form.accept();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, c.message);
    EXPECT_EQ(refusal->caption, "Decode position");
    EXPECT_EQ(refusal->icon, ui::Icon::Stop);
    EXPECT_EQ(form.positions().start, core::SemicirclePosition{}) << "a refusal keeps the positions";
    EXPECT_EQ(form.positions().end, core::SemicirclePosition{});
  }

  shell::RotateTrackForm form({});
  form.startLatitude = good[0];
  form.startLongitude = good[1];
  form.endLatitude = good[2];
  form.endLongitude = good[3];
  ASSERT_FALSE(form.accept());
  EXPECT_EQ(form.positions().start, Degrees(46.5, 8.0));
  EXPECT_EQ(form.positions().end, Degrees(46.5, 8.5));

  // The next use opens with these positions and accepts them as they are.
  shell::RotateTrackForm next(form.positions());
  EXPECT_EQ(next.startLatitude, "N 46  30  00.00");
  EXPECT_EQ(next.endLongitude, "E 008  30  00.00");
  ASSERT_FALSE(next.accept());
  EXPECT_EQ(next.positions().start, form.positions().start);
}

TEST(OwnerNameForm, PaddedToItsLength) {
  const struct {
    const char* typed;
    ui::DialogResult result;
    std::optional<std::string> name;
  } cases[] = {
      {"Bob", ui::DialogResult::Ok, "Bob      "},
      {" Bob  Sm", ui::DialogResult::Ok, "Bob Sm   "},
      {"  Bob   Smith ", ui::DialogResult::Ok, "Bob S    "},  // the field holds 9 characters
      {"Bartholomew", ui::DialogResult::Ok, "Bartholom"},
      {"   ", ui::DialogResult::Ok, std::nullopt},
      {"", ui::DialogResult::Ok, std::nullopt},
      {"Bob", ui::DialogResult::Cancel, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    shell::OwnerNameForm form(9);
    form.name = c.typed;
    EXPECT_FALSE(form.accept());
    EXPECT_EQ(form.answer(c.result), c.name);
  }
}

// Without a responder a dialog is confirmed when OK accepts the state it
// opens with: the gap time and a rotation with kept positions; the split
// dialog (nothing selected), the first rotation (0, 0 twice), the owner
// name (empty) and the new track log (Cancel) end unconfirmed.
TEST(TrackDialogsHeadless, ConfirmedAsOpenedOrCancelled) {
  std::ostringstream err;
  ui::headless::HeadlessUi ui(err);
  const std::vector<core::TrackPoint> points = ThreeParts();
  shell::SplitLogForm split(points, core::BuildPartTable(points, 1200), "port", "");
  EXPECT_EQ(ui.runSplitLog(split), ui::DialogResult::Cancel);
  shell::TrackGapTimeForm gap(600);
  EXPECT_EQ(ui.runTrackGapTime(gap), ui::DialogResult::Ok);
  EXPECT_EQ(gap.seconds(), 600u);
  shell::RotateTrackForm first({});
  EXPECT_EQ(ui.runRotateTrack(first), ui::DialogResult::Cancel);
  shell::RotateTrackForm kept({Degrees(46, 8), Degrees(47, 8)});
  EXPECT_EQ(ui.runRotateTrack(kept), ui::DialogResult::Ok);
  shell::OwnerNameForm name(9);
  EXPECT_FALSE(name.answer(ui.runOwnerName(name)));
  shell::NewTrackLogForm newLog({});
  EXPECT_EQ(newLog.answer(ui.runNewTrackLog(newLog)), NewTrackLogChoice::Cancel);
  EXPECT_EQ(err.str(), "") << "no message was shown";
  EXPECT_EQ(ui.dialogs(), (std::vector<std::string>{"Split track (port)", "Set Track Gap Time", "Rotate Track",
                                                    "Rotate Track", "Write GPS name", "New Track Log"}));

  // A responder's refusal shows its message, a silent one nothing.
  int rounds = 0;
  ui.setFormResponder([&rounds](ui::Form& form) -> std::optional<ui::DialogResult> {
    auto& rotate = dynamic_cast<shell::RotateTrackForm&>(form);
    ++rounds;
    rotate.endLatitude = rounds == 1 ? "" : "N 47";
    return ui::DialogResult::Ok;
  });
  shell::RotateTrackForm answered({Degrees(46, 8), Degrees(47, 8)});
  EXPECT_EQ(ui.runRotateTrack(answered), ui::DialogResult::Ok);
  EXPECT_EQ(rounds, 2);
  EXPECT_EQ(err.str(), "Decode position: Missing end latitude input\n");
}
