#include "shell/TrackView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace logvane::shell {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 10000.0;
// Pixel coordinates beyond this are not drawn (they cannot reach the picture
// at any allowed zoom, and they keep the line walk's products in range).
constexpr double kCoordinateLimit = 5e8;

double WrapAngle(double a) {
  while (a > kPi) a -= 2.0 * kPi;
  while (a <= -kPi) a += 2.0 * kPi;
  return a;
}

PlaneBox BoxOf(std::span<const core::PlanePoint> points) {
  PlaneBox box{points[0].x, points[0].x, points[0].y, points[0].y};
  for (std::size_t i = 1; i < points.size(); ++i) {
    const core::PlanePoint& p = points[i];
    if (p.x > box.maxX) {
      box.maxX = p.x;
    } else if (p.x < box.minX) {
      box.minX = p.x;
    }
    if (p.y > box.maxY) {
      box.maxY = p.y;
    } else if (p.y < box.minY) {
      box.minY = p.y;
    }
  }
  const double marginX = box.width() * 0.05;
  const double marginY = box.height() * 0.05;
  box.minX -= marginX;
  box.maxX += marginX;
  box.minY -= marginY;
  box.maxY += marginY;
  return box;
}

void SetPixel(Picture& picture, std::int64_t x, std::int64_t yUp, Ink ink) {
  const std::size_t row = static_cast<std::size_t>(picture.height - 1 - yUp);
  picture.pixels[row * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)] =
      static_cast<std::uint8_t>(ink);
}

}  // namespace

double MiddleMeridian(std::span<const core::TrackPoint> points) {
  const double first = core::SemicircleToRadians(points[0].longitude);
  double smallest = first;
  double largest = first;
  double lowOffset = 0.0;
  double highOffset = 0.0;
  bool wrapped = false;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double longitude = core::SemicircleToRadians(points[i].longitude);
    if (longitude < smallest) smallest = longitude;
    if (longitude > largest) largest = longitude;
    const double raw = longitude - first;
    const double offset = WrapAngle(raw);
    if (offset != raw) wrapped = true;
    lowOffset = std::min(lowOffset, offset);
    highOffset = std::max(highOffset, offset);
  }
  // A track that crosses 180 degrees: the middle of its arc, not of the
  // numbers, which would lie on the far side of the earth.
  if (wrapped) return WrapAngle(first + (lowOffset + highOffset) * 0.5);
  return (smallest + largest) * 0.5;
}

PictureTransform::PictureTransform(const PlaneBox& box, int width, int height, ViewZoom zoom) : zoom_(zoom) {
  const double dx = box.width();
  const double dy = box.height();
  if (width < 2 || height < 2 || !(dx > 0.0 || dy > 0.0)) return;
  const double w1 = width - 1;
  const double h1 = height - 1;
  const double fit = (dy == 0.0 || dx / dy >= w1 / h1) ? w1 / dx : h1 / dy;
  scale_ = fit * zoom.factor;
  offsetX_ = w1 * 0.5 / scale_ - (box.minX + box.maxX) / 2.0;
  offsetY_ = h1 * 0.5 / scale_ - (box.minY + box.maxY) / 2.0;
  valid_ = std::isfinite(scale_) && scale_ > 0.0;
}

core::PlanePoint PictureTransform::exact(core::PlanePoint p) const {
  return {(p.x + offsetX_) * scale_ + 0.5 + zoom_.panX, (p.y + offsetY_) * scale_ + 0.5 + zoom_.panY};
}

core::PlanePoint PictureTransform::plane(core::PlanePoint pixel) const {
  return {(pixel.x - 0.5 - zoom_.panX) / scale_ - offsetX_, (pixel.y - 0.5 - zoom_.panY) / scale_ - offsetY_};
}

ViewZoom ZoomAbout(const ViewZoom& zoom, double by, double x, double yUp, int width, int height) {
  ViewZoom next = zoom;
  next.factor = std::clamp(zoom.factor * by, kMinZoom, kMaxZoom);
  const double ratio = next.factor / zoom.factor;
  const double cx = (width - 1) * 0.5 + 0.5;
  const double cy = (height - 1) * 0.5 + 0.5;
  next.panX = (x - cx) - (x - cx - zoom.panX) * ratio;
  next.panY = (yUp - cy) - (yUp - cy - zoom.panY) * ratio;
  // The track never leaves the picture entirely.
  next.panX = std::clamp(next.panX, -width * next.factor, width * next.factor);
  next.panY = std::clamp(next.panY, -height * next.factor, height * next.factor);
  return next;
}

void Picture::reset(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                static_cast<std::uint8_t>(Ink::Paper));
}

int ProfileStripHeight(int height) { return height >= 80 ? height / 5 : 0; }

void DrawSegment(Picture& picture, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, Ink ink,
                 int yBase, int rows) {
  if (rows < 0) rows = picture.height - yBase;
  const std::int64_t left = 0;
  const std::int64_t right = picture.width;  // exclusive
  const std::int64_t bottom = yBase;
  const std::int64_t top = static_cast<std::int64_t>(yBase) + rows;  // exclusive
  if (std::max(x0, x1) < left || std::min(x0, x1) >= right || std::max(y0, y1) < bottom ||
      std::min(y0, y1) >= top) {
    return;
  }
  const std::int64_t dx = x1 - x0;
  const std::int64_t dy = y1 - y0;
  const std::int64_t adx = dx < 0 ? -dx : dx;
  const std::int64_t ady = dy < 0 ? -dy : dy;
  const std::int64_t sx = dx < 0 ? -1 : 1;
  const std::int64_t sy = dy < 0 ? -1 : 1;
  const bool alongX = adx >= ady;
  const std::int64_t steps = alongX ? adx : ady;  // pixels drawn: the last one is left out
  const std::int64_t minor = alongX ? ady : adx;
  if (steps == 0) return;

  // Steps whose major coordinate lies inside the picture.
  const std::int64_t majorStart = alongX ? x0 : y0;
  const std::int64_t majorStep = alongX ? sx : sy;
  const std::int64_t majorLow = alongX ? left : bottom;
  const std::int64_t majorHigh = alongX ? right : top;  // exclusive
  std::int64_t first = 0;
  std::int64_t last = steps - 1;
  if (majorStep > 0) {
    first = std::max(first, majorLow - majorStart);
    last = std::min(last, majorHigh - 1 - majorStart);
  } else {
    first = std::max(first, majorStart - (majorHigh - 1));
    last = std::min(last, majorStart - majorLow);
  }
  if (first > last) return;

  // The minor offset at step i is floor((2 i minor + steps) / (2 steps)):
  // start the walk at the first visible step with its error term.
  const std::int64_t twoSteps = 2 * steps;
  const std::int64_t numerator = 2 * first * minor + steps;
  std::int64_t offset = numerator / twoSteps;
  std::int64_t error = numerator % twoSteps;
  std::int64_t major = majorStart + first * majorStep;
  const std::int64_t minorStart = alongX ? y0 : x0;
  const std::int64_t minorStep = alongX ? sy : sx;
  const std::int64_t minorLow = alongX ? bottom : left;
  const std::int64_t minorHigh = alongX ? top : right;
  for (std::int64_t i = first; i <= last; ++i) {
    const std::int64_t m = minorStart + offset * minorStep;
    if (m >= minorLow && m < minorHigh) {
      if (alongX) {
        SetPixel(picture, major, m, ink);
      } else {
        SetPixel(picture, m, major, ink);
      }
    } else if ((minorStep > 0) == (m >= minorHigh)) {
      break;  // past the picture for good
    }
    major += majorStep;
    error += 2 * minor;
    if (error >= twoSteps) {
      error -= twoSteps;
      ++offset;
    }
  }
}

TrackView::TrackView(std::span<const core::TrackPoint> points, std::vector<std::int32_t> trackIndices)
    : centralMeridian_(MiddleMeridian(points)), trackIndices_(std::move(trackIndices)) {
  points_.reserve(points.size());
  altitudes_.reserve(points.size());
  for (const core::TrackPoint& point : points) {
    core::GeoPosition position = core::SemicirclesToRadians({point.latitude, point.longitude});
    // The longitude as seen from the central meridian, across 180 degrees too.
    position.longitude = centralMeridian_ + WrapAngle(position.longitude - centralMeridian_);
    points_.push_back(core::TransverseMercator(position, centralMeridian_));
    altitudes_.push_back(static_cast<float>(point.gpsAltitude) * 0.1f);
  }
  if (trackIndices_.size() != points.size()) {
    trackIndices_.resize(points.size());
    for (std::size_t i = 0; i < trackIndices_.size(); ++i) trackIndices_[i] = static_cast<std::int32_t>(i);
  }
  selected_.assign(points.size(), 0);
  box_ = BoxOf(points_);
}

core::PlanePoint TrackView::project(core::SemicirclePosition position) const {
  core::GeoPosition geo = core::SemicirclesToRadians(position);
  geo.longitude = centralMeridian_ + WrapAngle(geo.longitude - centralMeridian_);
  return core::TransverseMercator(geo, centralMeridian_);
}

void TrackView::setSelectedRows(std::span<const std::int32_t> rows) {
  anySelected_ = false;
  for (std::size_t i = 0; i < selected_.size(); ++i) {
    const bool on = std::binary_search(rows.begin(), rows.end(), trackIndices_[i]);
    selected_[i] = on ? 1 : 0;
    anySelected_ = anySelected_ || on;
  }
}

void TrackView::setCourse(std::span<const core::SemicirclePosition> turnPoints, bool closed) {
  courses_.clear();
  addCourse(turnPoints, closed);
}

void TrackView::addCourse(std::span<const core::SemicirclePosition> turnPoints, bool closed) {
  if (turnPoints.empty()) return;
  Course course;
  for (const core::SemicirclePosition& p : turnPoints) course.turnPoints.push_back(project(p));
  course.closed = closed;
  courses_.push_back(std::move(course));
}

void TrackView::render(const TrackViewLook& look, Picture& picture) const {
  std::fill(picture.pixels.begin(), picture.pixels.end(), static_cast<std::uint8_t>(Ink::Paper));
  const int strip = look.profile ? ProfileStripHeight(picture.height) : 0;
  const int mapHeight = picture.height - strip;
  const PictureTransform transform(box_, picture.width, mapHeight, look.zoom);
  if (transform.valid()) drawMap(transform, strip, mapHeight, picture);
  if (strip > 0) drawProfile(strip, picture);
}

void TrackView::drawMap(const PictureTransform& transform, int yBase, int mapHeight, Picture& picture) const {
  auto pixel = [&](core::PlanePoint p, std::int64_t& x, std::int64_t& y) {
    const core::PlanePoint e = transform.exact(p);
    if (!(std::fabs(e.x) < kCoordinateLimit && std::fabs(e.y) < kCoordinateLimit)) return false;
    x = static_cast<std::int64_t>(std::floor(e.x));
    y = static_cast<std::int64_t>(std::floor(e.y)) + yBase;
    return true;
  };
  auto polyline = [&](bool selectedOnly, Ink ink) {
    std::int64_t x0 = 0;
    std::int64_t y0 = 0;
    bool have = pixel(points_[0], x0, y0);
    for (std::size_t i = 1; i < points_.size(); ++i) {
      std::int64_t x1 = 0;
      std::int64_t y1 = 0;
      const bool next = pixel(points_[i], x1, y1);
      if (have && next && (!selectedOnly || (selected_[i - 1] != 0 && selected_[i] != 0))) {
        DrawSegment(picture, x0, y0, x1, y1, ink, yBase, mapHeight);
      }
      x0 = x1;
      y0 = y1;
      have = next;
    }
  };
  polyline(false, Ink::Track);
  if (anySelected_) {
    polyline(true, Ink::Selection);
    // A single selected point between unselected ones still shows.
    for (std::size_t i = 0; i < points_.size(); ++i) {
      std::int64_t x = 0;
      std::int64_t y = 0;
      if (selected_[i] == 0 || !pixel(points_[i], x, y)) continue;
      DrawSegment(picture, x - 1, y, x + 2, y, Ink::Selection, yBase, mapHeight);
      DrawSegment(picture, x, y - 1, x, y + 2, Ink::Selection, yBase, mapHeight);
    }
  }
  for (const Course& c : courses_) {
    const std::vector<core::PlanePoint>& turns = c.turnPoints;
    const std::size_t legs = c.closed ? turns.size() : turns.size() - 1;
    for (std::size_t i = 0; i < turns.size(); ++i) {
      std::int64_t x = 0;
      std::int64_t y = 0;
      if (!pixel(turns[i], x, y)) continue;
      if (i < legs) {
        std::int64_t x1 = 0;
        std::int64_t y1 = 0;
        if (pixel(turns[(i + 1) % turns.size()], x1, y1)) {
          DrawSegment(picture, x, y, x1, y1, Ink::Course, yBase, mapHeight);
        }
      }
      // A small square around each turn point.
      DrawSegment(picture, x - 2, y - 2, x + 2, y - 2, Ink::Course, yBase, mapHeight);
      DrawSegment(picture, x + 2, y - 2, x + 2, y + 2, Ink::Course, yBase, mapHeight);
      DrawSegment(picture, x + 2, y + 2, x - 2, y + 2, Ink::Course, yBase, mapHeight);
      DrawSegment(picture, x - 2, y + 2, x - 2, y - 2, Ink::Course, yBase, mapHeight);
    }
  }
}

void TrackView::drawProfile(int stripHeight, Picture& picture) const {
  DrawSegment(picture, 0, stripHeight - 1, picture.width, stripHeight - 1, Ink::Frame);
  const int rows = stripHeight - 1;  // below the frame line
  if (picture.width < 2 || rows < 3) return;
  const auto [low, high] = std::minmax_element(altitudes_.begin(), altitudes_.end());
  const double range = static_cast<double>(*high) - static_cast<double>(*low);
  const std::size_t n = altitudes_.size();
  auto pixel = [&](std::size_t i) {
    const double x = n > 1 ? static_cast<double>(i) * (picture.width - 1) / static_cast<double>(n - 1) : 0.0;
    const double y = range > 0.0 ? (altitudes_[i] - *low) / range * (rows - 3) + 1.0 : (rows - 1) * 0.5;
    return std::pair<std::int64_t, std::int64_t>{static_cast<std::int64_t>(x + 0.5),
                                                 static_cast<std::int64_t>(y + 0.5)};
  };
  auto line = [&](bool selectedOnly, Ink ink) {
    auto [x0, y0] = pixel(0);
    for (std::size_t i = 1; i < n; ++i) {
      auto [x1, y1] = pixel(i);
      if (!selectedOnly || (selected_[i - 1] != 0 && selected_[i] != 0)) {
        DrawSegment(picture, x0, y0, x1, y1, ink, 0, rows);
        if (x1 == x0 && y1 == y0) SetPixel(picture, x0, y0, ink);
      }
      x0 = x1;
      y0 = y1;
    }
  };
  line(false, Ink::Profile);
  if (anySelected_) line(true, Ink::Selection);
}

}  // namespace logvane::shell
