#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/GpsTime.h"
#include "core/TrackParts.h"

using namespace logvane::core;

namespace {

struct Fix {
  GpsTime time;
  bool segmentStart = false;
};

std::vector<TrackPoint> Track(const std::vector<Fix>& fixes) {
  std::vector<TrackPoint> points;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    TrackPoint p;
    p.time = fixes[i].time;
    p.flags = fixes[i].segmentStart ? kSegmentStartFlag : 0;
    p.latitude = static_cast<Semicircle>(i);  // tells the points apart
    points.push_back(p);
  }
  return points;
}

// n points, each gap seconds after the one before, starting at start.
std::vector<TrackPoint> Regular(std::size_t n, GpsTime start, std::uint32_t gap) {
  std::vector<Fix> fixes;
  for (std::size_t i = 0; i < n; ++i) fixes.push_back({start + static_cast<GpsTime>(i) * gap});
  return Track(fixes);
}

std::vector<Semicircle> IdsOf(const std::vector<TrackPoint>& points, std::int32_t count) {
  std::vector<Semicircle> ids;
  for (std::int32_t i = 0; i < count; ++i) ids.push_back(points[static_cast<std::size_t>(i)].latitude);
  return ids;
}

PartChooser Choose(std::vector<std::int32_t> indices, int* calls = nullptr) {
  return [indices, calls](std::span<const TrackPoint>,
                          const std::vector<TrackPart>&) -> std::optional<std::vector<std::int32_t>> {
    if (calls) ++*calls;
    return indices;
  };
}

PartChooser Cancel(int* calls = nullptr) {
  return [calls](std::span<const TrackPoint>,
                 const std::vector<TrackPart>&) -> std::optional<std::vector<std::int32_t>> {
    if (calls) ++*calls;
    return std::nullopt;
  };
}

GpsTime At(int y, int mo, int d, int h, int mi, int s) {
  CalendarTime c;
  c.year = static_cast<std::uint16_t>(y);
  c.month = static_cast<std::uint16_t>(mo);
  c.day = static_cast<std::uint16_t>(d);
  c.hour = static_cast<std::uint16_t>(h);
  c.minute = static_cast<std::uint16_t>(mi);
  c.second = static_cast<std::uint16_t>(s);
  return CalendarToGpsTime(c);
}

}  // namespace

TEST(TrackParts, PartTableSplitsAtLongGapsAndSegmentStarts) {
  const struct {
    const char* what;
    std::vector<Fix> fixes;
    std::uint32_t gap;
    std::vector<TrackPart> parts;
  } cases[] = {
      {"gap 1400 s splits", {{0}, {600}, {2000}}, 1200, {{0, 1, true}, {2, 2, true}}},
      {"gap of exactly 1200 s does not", {{0}, {600}, {1800}}, 1200, {{0, 2, true}}},
      {"segment start splits", {{0}, {10, true}, {20}}, 1200, {{0, 0, true}, {1, 2, true}}},
      {"segment start at an equal time does not", {{0}, {0, true}, {20}}, 1200, {{0, 2, true}}},
      {"segment start going back does not", {{50}, {40, true}, {60}}, 1200, {{0, 2, true}}},
      // 500 goes back and leaves previous at 1000: 2100 - 1000 is no gap.
      {"backward time keeps previous", {{0}, {1000}, {500}, {2100}}, 1200, {{0, 3, true}}},
      {"backward time, then gap", {{0}, {1000}, {500}, {2300}}, 1200, {{0, 2, true}, {3, 3, true}}},
      {"gap time 0 splits every step", {{0}, {1}, {1}, {2}}, 0,
       {{0, 0, true}, {1, 2, true}, {3, 3, true}}},
      {"large unsigned times", {{0xFFFFFF00u}, {0xFFFFFFFFu}}, 100,
       {{0, 0, true}, {1, 1, true}}},
      {"single point", {{7}}, 1200, {{0, 0, true}}},
      {"no points", {}, 1200, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildPartTable(Track(c.fixes), c.gap), c.parts) << c.what;
  }
}

TEST(TrackParts, AtMostHundredPartsAndTheLastRunsToTheEnd) {
  const std::vector<TrackPoint> points = Regular(250, 1000, 2000);
  const std::vector<TrackPart> parts = BuildPartTable(points, kDefaultTrackGapTime);
  ASSERT_EQ(parts.size(), kMaxTrackParts);
  for (std::int32_t i = 0; i < 99; ++i) {
    EXPECT_EQ(parts[static_cast<std::size_t>(i)].first, i);
    EXPECT_EQ(parts[static_cast<std::size_t>(i)].last, i);
  }
  EXPECT_EQ(parts[99].first, 99);
  EXPECT_EQ(parts[99].last, 249);

  EXPECT_EQ(SplitDialogLines(points, parts).size(), 100u);
  std::size_t shown = 0;
  PartOptions options;
  options.chooser = [&shown](std::span<const TrackPoint>, const std::vector<TrackPart>& table) {
    shown = table.size();
    return std::optional<std::vector<std::int32_t>>{{99}};
  };
  std::vector<TrackPoint> copy = points;
  EXPECT_EQ(ChooseParts(copy, options), 151);
  EXPECT_EQ(shown, 100u);
  EXPECT_EQ(copy[0].time, points[99].time);
  EXPECT_EQ(copy[150].time, points[249].time);
}

TEST(TrackParts, DialogLinesNewestFirst) {
  const GpsTime morning = At(2020, 9, 20, 9, 7, 5);
  const GpsTime evening = At(2020, 9, 20, 19, 37, 5);
  const GpsTime nextYear = At(2021, 1, 2, 3, 4, 5);
  // Fixes every 1000 s from start to start + duration.
  std::vector<Fix> fixes;
  const auto flight = [&fixes](GpsTime start, std::uint32_t duration) {
    for (GpsTime t = start; t < start + duration; t += 1000) fixes.push_back({t});
    fixes.push_back({start + duration});
  };
  flight(morning, 3725);
  flight(evening, 36059);
  flight(nextYear, 0);
  const std::vector<TrackPoint> points = Track(fixes);
  const std::vector<TrackPart> parts = BuildPartTable(points, kDefaultTrackGapTime);
  ASSERT_EQ(parts.size(), 3u);
  const std::vector<std::string> lines = SplitDialogLines(points, parts);
  EXPECT_EQ(lines, (std::vector<std::string>{"02-01-2021   03:04:05   0:00:00",
                                              "20-09-2020   19:37:05   10:00:59",
                                              "20-09-2020   09:07:05   1:02:05"}));
  for (std::int32_t line = 0; line < 3; ++line) {
    const std::int32_t index = PartIndexOfLine(line, parts.size());
    EXPECT_EQ(lines[static_cast<std::size_t>(line)],
              SplitPartLineText(points, parts[static_cast<std::size_t>(index)]));
  }
}

TEST(TrackParts, DialogTitle) {
  EXPECT_EQ(SplitDialogTitle("/dev/ttyUSB0", "Compeo"), "Split track (/dev/ttyUSB0, Compeo)");
  EXPECT_EQ(SplitDialogTitle("/dev/ttyUSB0", ""), "Split track (/dev/ttyUSB0)");
  EXPECT_STREQ(kSplitDialogText1, "The track contains several parts.");
  EXPECT_STREQ(kSplitDialogText2, "Select the part(s) to save.");
}

TEST(TrackParts, ChoosePartsResults) {
  // Three parts: points 0-1, 2-3 and 4-5.
  const std::vector<Fix> threeParts = {{0}, {10}, {5000}, {5010}, {9000, true}, {9001}};
  const std::vector<Fix> onePart = {{0}, {10}, {20}};
  const struct {
    const char* what;
    std::vector<Fix> fixes;
    bool noSplit;
    std::optional<std::vector<std::int32_t>> choice;  // nothing: cancel
    std::int32_t result;
    bool asked;
    std::vector<Semicircle> front;  // ids of the first result points
  } cases[] = {
      {"no points", {}, false, std::vector<std::int32_t>{0}, 0, false, {}},
      {"one point", {{5}}, false, std::vector<std::int32_t>{0}, 1, false, {0}},
      {"one part keeps all", onePart, false, std::vector<std::int32_t>{0}, 3, false, {0, 1, 2}},
      {"NOSPLIT keeps all", threeParts, true, std::nullopt, 6, false, {0, 1, 2, 3, 4, 5}},
      {"cancelled", threeParts, false, std::nullopt, 0, true, {}},
      {"last and first, in time order", threeParts, false, std::vector<std::int32_t>{2, 0}, 4, true,
       {0, 1, 4, 5}},
      {"middle", threeParts, false, std::vector<std::int32_t>{1}, 2, true, {2, 3}},
      {"all", threeParts, false, std::vector<std::int32_t>{0, 1, 2}, 6, true, {0, 1, 2, 3, 4, 5}},
      {"unknown indices ignored", threeParts, false, std::vector<std::int32_t>{-1, 7, 2, 2}, 2, true,
       {4, 5}},
  };
  for (const auto& c : cases) {
    std::vector<TrackPoint> points = Track(c.fixes);
    const std::vector<TrackPoint> before = points;
    int calls = 0;
    PartOptions options;
    options.noSplit = c.noSplit;
    options.chooser = c.choice ? Choose(*c.choice, &calls) : Cancel(&calls);
    const std::int32_t result = ChooseParts(points, options);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(calls, c.asked ? 1 : 0) << c.what;
    EXPECT_EQ(IdsOf(points, result), c.front) << c.what;
    if (result == 0) {
      EXPECT_EQ(points, before) << c.what;
    }
  }
}

TEST(TrackParts, CollectTakesTheSelectionInListOrderThenChoosesParts) {
  // Points 0-4 one part, 5-7 a second one after a long gap.
  const std::vector<TrackPoint> track =
      Track({{0}, {10}, {20}, {30}, {40}, {5000}, {5010}, {5020}});
  const struct {
    const char* what;
    std::vector<std::int32_t> selection;
    std::optional<std::vector<std::int32_t>> choice;
    std::int32_t result;
    bool asked;
    std::vector<Semicircle> ids;
  } cases[] = {
      {"nothing selected", {}, std::vector<std::int32_t>{0}, 0, false, {}},
      {"one part, list order", {1, 3, 4}, std::nullopt, 3, false, {1, 3, 4}},
      {"order as given", {4, 0}, std::nullopt, 2, false, {4, 0}},
      {"outside indices skipped", {-1, 2, 8, 99}, std::nullopt, 1, false, {2}},
      {"two parts, cancelled", {3, 4, 5, 6}, std::nullopt, 0, true, {}},
      {"two parts, second chosen", {3, 4, 5, 6}, std::vector<std::int32_t>{1}, 2, true, {5, 6}},
      {"two parts, both chosen", {0, 4, 7}, std::vector<std::int32_t>{0, 1}, 3, true, {0, 4, 7}},
  };
  for (const auto& c : cases) {
    int calls = 0;
    PartOptions options;
    options.chooser = c.choice ? Choose(*c.choice, &calls) : Cancel(&calls);
    const CollectedPoints collected = CollectSelectedPoints(track, c.selection, options);
    EXPECT_EQ(collected.result, c.result) << c.what;
    EXPECT_EQ(calls, c.asked ? 1 : 0) << c.what;
    EXPECT_EQ(collected.points.size(), static_cast<std::size_t>(c.result)) << c.what;
    EXPECT_EQ(IdsOf(collected.points, static_cast<std::int32_t>(collected.points.size())), c.ids)
        << c.what;
  }
}

TEST(TrackParts, CollectWithNoSplitKeepsEverySelectedPoint) {
  const std::vector<TrackPoint> track = Regular(3000, 0, 5000);  // 3000 parts by time
  std::vector<std::int32_t> all;
  for (std::int32_t i = 0; i < 3000; ++i) all.push_back(i);
  PartOptions options;
  options.noSplit = true;
  options.chooser = Cancel();
  const CollectedPoints collected = CollectSelectedPoints(track, all, options);
  EXPECT_EQ(collected.result, 3000);
  EXPECT_EQ(collected.points, track);
}
