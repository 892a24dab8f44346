// The track view's projection, scaling and drawing, pixel by pixel, without
// a window: the one-point, north-south, east-west and 180-degree tracks, a
// 100 000-point flight, the line walk with its cut to the picture, zoom
// and pan, the selection, the altitude strip and the course.

#include "shell/TrackView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <tuple>
#include <vector>

using namespace logvane;
using shell::Ink;
using shell::Picture;
using shell::PictureTransform;
using shell::TrackView;

namespace {

core::TrackPoint PointAt(double latitudeDeg, double longitudeDeg, std::int32_t decimetres = 10000) {
  core::TrackPoint p;
  p.latitude = core::RadiansToSemicircle(latitudeDeg * core::kDegreesToRadians);
  p.longitude = core::RadiansToSemicircle(longitudeDeg * core::kDegreesToRadians);
  p.gpsAltitude = decimetres;
  return p;
}

Picture Render(const TrackView& view, int w, int h, shell::TrackViewLook look = {}) {
  Picture picture;
  picture.reset(w, h);
  view.render(look, picture);
  return picture;
}

std::set<std::pair<int, int>> InkPixels(const Picture& picture, Ink ink) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.at(x, y) == ink) out.insert({x, y});
    }
  }
  return out;
}

// The pixel the transform gives a plane point (the picture's truncation).
std::pair<int, int> PixelOf(const PictureTransform& t, core::PlanePoint p) {
  const core::PlanePoint e = t.exact(p);
  return {static_cast<int>(std::floor(e.x)), static_cast<int>(std::floor(e.y))};
}

// The line walk written out plainly: each step's minor offset rounded from
// the exact line, every pixel tested against the picture.
std::set<std::pair<int, int>> ReferenceSegment(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                                               int w, int h) {
  std::set<std::pair<int, int>> out;
  const std::int64_t dx = x1 - x0;
  const std::int64_t dy = y1 - y0;
  const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
  for (std::int64_t i = 0; i < steps; ++i) {
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t minor = alongX ? std::llabs(dy) : std::llabs(dx);
    const std::int64_t offset = (2 * i * minor + steps) / (2 * steps);
    const std::int64_t x = alongX ? x0 + i * (dx < 0 ? -1 : 1) : x0 + offset * (dx < 0 ? -1 : 1);
    const std::int64_t y = alongX ? y0 + offset * (dy < 0 ? -1 : 1) : y0 + i * (dy < 0 ? -1 : 1);
    if (x >= 0 && x < w && y >= 0 && y < h) out.insert({static_cast<int>(x), static_cast<int>(y)});
  }
  return out;
}

}  // namespace

// All points at one place: no scale, nothing drawn, no failure.
TEST(TrackViewTest, OnePlaceDrawsNothing) {
  for (const std::size_t count : {1u, 2u, 50u}) {
    const std::vector<core::TrackPoint> points(count, PointAt(46.5, 8.0));
    const TrackView view(points);
    EXPECT_EQ(view.box().width(), 0.0);
    EXPECT_EQ(view.box().height(), 0.0);
    EXPECT_FALSE(PictureTransform(view.box(), 300, 200).valid());
    const Picture picture = Render(view, 300, 200);
    EXPECT_TRUE(InkPixels(picture, Ink::Track).empty()) << count;
  }
  // A picture under two pixels each way is not drawn into either.
  const std::vector<core::TrackPoint> two = {PointAt(46.5, 8.0), PointAt(46.6, 8.1)};
  const TrackView view(two);
  for (const auto& [w, h] : {std::pair{1, 100}, std::pair{100, 1}, std::pair{0, 0}}) {
    EXPECT_FALSE(PictureTransform(view.box(), w, h).valid());
    Render(view, w, h);
  }
}

// Two points east-west: one straight row across the picture, 5 % of the
// box left free at both ends; the scale follows the width.
TEST(TrackViewTest, TwoPointsEastWestFillTheWidthWithMargins) {
  const std::vector<core::TrackPoint> points = {PointAt(0.0, 10.0), PointAt(0.0, 10.2)};
  const TrackView view(points);
  EXPECT_NEAR(view.centralMeridian(), 10.1 * core::kDegreesToRadians, 1e-9);
  EXPECT_DOUBLE_EQ(view.box().height(), 0.0);
  const double span = points.size() > 1 ? view.points()[1].x - view.points()[0].x : 0.0;
  EXPECT_NEAR(view.box().width(), span * 1.1, 1e-6);

  const PictureTransform t(view.box(), 201, 101);
  EXPECT_DOUBLE_EQ(t.scale(), 200.0 / view.box().width());
  const Picture picture = Render(view, 201, 101);
  std::set<std::pair<int, int>> expected;
  // From 100.5 - 100/1.1 to 100.5 + 100/1.1, the last pixel left out.
  for (int x = 9; x < 191; ++x) expected.insert({x, 50});
  EXPECT_EQ(PixelOf(t, view.points()[0]), std::make_pair(9, 50));
  EXPECT_EQ(PixelOf(t, view.points()[1]), std::make_pair(191, 50));
  EXPECT_EQ(InkPixels(picture, Ink::Track), expected);
}

// North-south: a box of zero width stays zero wide; the scale follows the
// height and the line is one column in the middle.
TEST(TrackViewTest, NorthSouthLineFollowsTheHeight) {
  const std::vector<core::TrackPoint> points = {PointAt(46.0, 7.5), PointAt(46.1, 7.5), PointAt(46.3, 7.5)};
  const TrackView view(points);
  EXPECT_DOUBLE_EQ(view.box().width(), 0.0);
  for (const auto& [w, h] : {std::pair{301, 101}, std::pair{101, 301}, std::pair{2, 2}}) {
    SCOPED_TRACE(w);
    const PictureTransform t(view.box(), w, h);
    ASSERT_TRUE(t.valid());
    EXPECT_DOUBLE_EQ(t.scale(), (h - 1) / view.box().height());
    const Picture picture = Render(view, w, h);
    const auto pixels = InkPixels(picture, Ink::Track);
    const int column = static_cast<int>((w - 1) * 0.5 + 0.5);
    const auto [bottomX, bottomY] = PixelOf(t, view.points()[0]);
    const auto [topX, topY] = PixelOf(t, view.points()[2]);
    EXPECT_EQ(bottomX, column);
    EXPECT_EQ(topX, column);
    std::set<std::pair<int, int>> expected;
    for (int y = bottomY; y < topY; ++y) expected.insert({column, y});
    EXPECT_EQ(pixels, expected);
    // 5 % of the height free at both ends.
    EXPECT_NEAR(bottomY, (h - 1) * 0.05 / 1.1, 1.0);
    EXPECT_NEAR(topY, (h - 1) * (1.0 - 0.05 / 1.1), 1.0);
  }
}

// A track across 180 degrees is projected about its own middle (180), not
// about the mean of its numbers (0, the far side of the earth): it draws
// the same picture as the same track beside the meridian of Greenwich.
TEST(TrackViewTest, TrackAcrossTheDateLine) {
  const std::vector<core::TrackPoint> across = {PointAt(-41.0, 179.95), PointAt(-41.02, -179.97),
                                                PointAt(-40.98, -179.90), PointAt(-41.05, 179.85)};
  std::vector<core::TrackPoint> greenwich;
  for (const core::TrackPoint& p : across) {
    core::TrackPoint q = p;
    q.longitude = static_cast<core::Semicircle>(static_cast<std::uint32_t>(p.longitude) + 0x80000000u);
    greenwich.push_back(q);
  }
  const TrackView view(across);
  const TrackView reference(greenwich);
  EXPECT_NEAR(std::fabs(view.centralMeridian()), std::numbers::pi - 0.025 * core::kDegreesToRadians, 1e-6);
  EXPECT_NEAR(view.box().width(), reference.box().width(), 1e-3);
  EXPECT_NEAR(view.box().height(), reference.box().height(), 1e-3);
  EXPECT_LT(view.box().width(), 30000.0);  // 0.25 degrees of longitude: 21 km
  EXPECT_EQ(InkPixels(Render(view, 400, 300), Ink::Track), InkPixels(Render(reference, 400, 300), Ink::Track));
  // The west end lies west of the east end.
  EXPECT_LT(view.points()[3].x, view.points()[2].x);
}

// 100 000 points of a climbing spiral: every point's pixel that starts a
// segment is black, every black pixel lies on a segment, the line stays
// inside the margins, and the picture keeps its aspect ratio when the window
// changes shape.
TEST(TrackViewTest, HundredThousandPoints) {
  std::vector<core::TrackPoint> points;
  points.reserve(100000);
  for (int i = 0; i < 100000; ++i) {
    const double turn = i * 0.002;
    const double r = 0.02 + i * 2e-7;
    points.push_back(PointAt(46.0 + r * std::sin(turn) + i * 1e-6, 8.0 + r * std::cos(turn) * 1.4, 10000 + i / 10));
  }
  const TrackView view(points);
  ASSERT_EQ(view.points().size(), points.size());
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{300, 700}}) {
    SCOPED_TRACE(w);
    const PictureTransform t(view.box(), w, h);
    const Picture picture = Render(view, w, h);
    const auto black = InkPixels(picture, Ink::Track);
    std::set<std::pair<int, int>> walked;
    for (std::size_t i = 0; i + 1 < view.points().size(); ++i) {
      const auto a = PixelOf(t, view.points()[i]);
      const auto b = PixelOf(t, view.points()[i + 1]);
      if (a != b) {
        EXPECT_EQ(picture.at(a.first, a.second), Ink::Track) << i;
      }
      const auto s = ReferenceSegment(a.first, a.second, b.first, b.second, w, h);
      walked.insert(s.begin(), s.end());
    }
    EXPECT_EQ(black, walked);
    int minX = w, maxX = 0, minY = h, maxY = 0;
    for (const auto& [x, y] : black) {
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
    // The longer side fills the picture less its 5 % margins; the other
    // keeps the track's proportions.
    const double fill = (maxX - minX) / static_cast<double>(w - 1);
    const double fillY = (maxY - minY) / static_cast<double>(h - 1);
    EXPECT_TRUE(std::fabs(fill - 1.0 / 1.1) < 0.01 || std::fabs(fillY - 1.0 / 1.1) < 0.01) << fill << " " << fillY;
    const double boxRatio = view.box().width() / view.box().height();
    EXPECT_NEAR((maxX - minX + 1) / static_cast<double>(maxY - minY + 1), boxRatio, 0.03 * boxRatio);
  }
}

// The line walk: first pixel drawn, last left out, one pixel per step of
// the longer axis; a line reaching far outside is cut to the picture and
// draws exactly the pixels the whole walk would draw inside it.
TEST(TrackViewTest, SegmentsAndTheirCut) {
  const struct {
    std::int64_t x0, y0, x1, y1;
  } cases[] = {
      {0, 0, 10, 0},       {10, 5, 0, 5},       {3, 0, 3, 9},         {3, 9, 3, 0},
      {0, 0, 9, 4},        {9, 4, 0, 0},        {1, 1, 4, 17},        {30, 2, 2, 28},
      {-50, -20, 80, 40},  {-100000, 10, 100000, 12}, {5, -300000, 7, 300000},
      {-4000000, -3000000, 4000000, 3000000}, {50, 50, 50, 50},   {-5, 3, -1, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
    Picture picture;
    picture.reset(40, 30);
    shell::DrawSegment(picture, c.x0, c.y0, c.x1, c.y1, Ink::Track);
    EXPECT_EQ(InkPixels(picture, Ink::Track), ReferenceSegment(c.x0, c.y0, c.x1, c.y1, 40, 30));
  }
  Picture picture;
  picture.reset(20, 20);
  shell::DrawSegment(picture, 2, 3, 12, 3, Ink::Track);
  EXPECT_EQ(picture.at(2, 3), Ink::Track);
  EXPECT_EQ(picture.at(11, 3), Ink::Track);
  EXPECT_EQ(picture.at(12, 3), Ink::Paper);
  EXPECT_EQ(InkPixels(picture, Ink::Track).size(), 10u);
}

// Zooming about a pixel keeps the place under it; the pan moves the picture
// by whole pixels; the factor stays within its bounds.
TEST(TrackViewTest, ZoomAboutAPixelAndPan) {
  const std::vector<core::TrackPoint> points = {PointAt(46.0, 8.0), PointAt(46.2, 8.3), PointAt(46.1, 8.6)};
  const TrackView view(points);
  const int w = 500;
  const int h = 400;
  shell::ViewZoom zoom;
  for (const auto& [by, x, y] : {std::tuple{2.0, 120.0, 80.0}, std::tuple{1.25, 400.0, 333.0},
                                 std::tuple{0.5, 10.0, 390.0}}) {
    const core::PlanePoint under = PictureTransform(view.box(), w, h, zoom).plane({x, y});
    zoom = shell::ZoomAbout(zoom, by, x, y, w, h);
    const core::PlanePoint after = PictureTransform(view.box(), w, h, zoom).exact(under);
    EXPECT_NEAR(after.x, x, 1e-6);
    EXPECT_NEAR(after.y, y, 1e-6);
  }
  EXPECT_DOUBLE_EQ(zoom.factor, 1.25);
  EXPECT_DOUBLE_EQ(shell::ZoomAbout({}, 1e9, 0, 0, w, h).factor, 10000.0);
  EXPECT_DOUBLE_EQ(shell::ZoomAbout({}, 1e-9, 0, 0, w, h).factor, 0.25);

  // Deep zoom draws only what falls into the picture, quickly.
  shell::TrackViewLook deep;
  deep.zoom = shell::ZoomAbout({}, 1e9, 250, 200, w, h);
  Render(view, w, h, deep);

  shell::TrackViewLook moved;
  moved.zoom.panX = 7;
  moved.zoom.panY = -3;
  const auto plain = InkPixels(Render(view, w, h), Ink::Track);
  const auto shifted = InkPixels(Render(view, w, h, moved), Ink::Track);
  std::set<std::pair<int, int>> expected;
  for (const auto& [x, y] : plain) {
    if (x + 7 < w && y - 3 >= 0) expected.insert({x + 7, y - 3});
  }
  EXPECT_EQ(shifted, expected);
}

// The rows the list selects are drawn over the black line in the selection's
// ink; other segments stay black.
TEST(TrackViewTest, SelectedRowsAreHighlighted) {
  std::vector<core::TrackPoint> points;
  for (int i = 0; i < 10; ++i) points.push_back(PointAt(46.0, 8.0 + 0.01 * i));
  // The view shows rows 10..19 of a longer log.
  std::vector<std::int32_t> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(10 + i);
  TrackView view(points, rows);
  const int w = 400;
  const int h = 100;
  EXPECT_TRUE(InkPixels(Render(view, w, h), Ink::Selection).empty());
  const std::vector<std::int32_t> selected = {2, 13, 14, 15};
  view.setSelectedRows(selected);
  EXPECT_EQ(std::vector<std::uint8_t>(view.selected().begin(), view.selected().end()),
            (std::vector<std::uint8_t>{0, 0, 0, 1, 1, 1, 0, 0, 0, 0}));
  const Picture picture = Render(view, w, h);
  const PictureTransform t(view.box(), w, h);
  const auto p3 = PixelOf(t, view.points()[3]);
  const auto p5 = PixelOf(t, view.points()[5]);
  const auto p7 = PixelOf(t, view.points()[7]);
  for (int x = p3.first; x < p5.first; ++x) EXPECT_EQ(picture.at(x, p3.second), Ink::Selection) << x;
  EXPECT_EQ(picture.at(p7.first, p7.second), Ink::Track);
  view.setSelectedRows({});
  EXPECT_TRUE(InkPixels(Render(view, w, h), Ink::Selection).empty());
}

// The altitude strip: a frame line, the profile below it from the first to
// the last point, lowest altitude at the bottom; the map keeps above it.
TEST(TrackViewTest, AltitudeStrip) {
  std::vector<core::TrackPoint> points;
  for (int i = 0; i <= 100; ++i) points.push_back(PointAt(46.0 + 0.001 * i, 8.0, 10000 + 100 * i));
  const TrackView view(points);
  shell::TrackViewLook look;
  look.profile = true;
  const int w = 200;
  const int h = 250;
  const int strip = shell::ProfileStripHeight(h);
  ASSERT_EQ(strip, 50);
  EXPECT_EQ(shell::ProfileStripHeight(60), 0);
  const Picture picture = Render(view, w, h, look);
  for (int x = 0; x < w; ++x) EXPECT_EQ(picture.at(x, strip - 1), Ink::Frame);
  const auto profile = InkPixels(picture, Ink::Profile);
  ASSERT_FALSE(profile.empty());
  EXPECT_EQ(profile.begin()->first, 0);
  EXPECT_EQ(profile.begin()->second, 1);  // the lowest altitude at the bottom
  for (const auto& [x, y] : profile) EXPECT_LT(y, strip - 1);
  for (const auto& [x, y] : InkPixels(picture, Ink::Track)) EXPECT_GE(y, strip);
  // Climbing steadily: the right end is the highest, at the strip's top.
  const auto highest = *std::max_element(profile.begin(), profile.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_GE(highest.first, w - 6);
  EXPECT_GE(highest.second, strip - 5);
}

// The course: its legs and a square about each turn point, closed for a
// triangle.
TEST(TrackViewTest, CourseOverTheTrack) {
  const std::vector<core::TrackPoint> points = {PointAt(46.0, 8.0), PointAt(46.3, 8.2), PointAt(46.0, 8.4),
                                                PointAt(46.01, 8.01)};
  TrackView view(points);
  const std::vector<core::SemicirclePosition> corners = {{points[0].latitude, points[0].longitude},
                                                         {points[1].latitude, points[1].longitude},
                                                         {points[2].latitude, points[2].longitude}};
  view.setCourse(corners, true);
  const int w = 300;
  const int h = 300;
  const Picture picture = Render(view, w, h);
  const PictureTransform t(view.box(), w, h);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto [x, y] = PixelOf(t, view.points()[i]);
    EXPECT_EQ(picture.at(x - 2, y - 2), Ink::Course) << i;
    EXPECT_EQ(picture.at(x + 2, y + 1), Ink::Course) << i;
  }
  // The closing leg runs along the bottom from the third corner back.
  const auto a = PixelOf(t, view.points()[2]);
  const auto b = PixelOf(t, view.points()[0]);
  EXPECT_EQ(picture.at((a.first + b.first) / 2, (a.second + b.second) / 2), Ink::Course);
}
