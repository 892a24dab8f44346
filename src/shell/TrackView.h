#pragma once
// The track view: the selected points of a track log projected onto a
// plane (Transverse Mercator about their middle meridian) and the picture
// the window shows of them. The picture is drawn here, pixel by pixel, for
// any size, zoom and pan; a front end only puts it on the screen. North is
// up and the aspect ratio is kept.

#include <cstdint>
#include <span>
#include <vector>

#include "core/Geodesy.h"
#include "core/TrackLog.h"

namespace logvane::shell {

inline constexpr char kShowTrackCaption[] = "Show track";
inline constexpr char kTrackViewTitle[] = "Track view";
inline constexpr int kTrackViewWidthUnits = 414;  // dialog units
inline constexpr int kTrackViewHeightUnits = 391;

struct PlaneBox {
  double minX = 0.0;
  double maxX = 0.0;
  double minY = 0.0;
  double maxY = 0.0;
  double width() const { return maxX - minX; }
  double height() const { return maxY - minY; }
};

// The central meridian (radians) of a set of longitudes: the middle of the
// shortest arc that holds them all. For a track that does not cross 180
// degrees this is the mean of the smallest and the largest longitude.
double MiddleMeridian(std::span<const core::TrackPoint> points);

// Where the picture's pixels come from: the box scaled to fill a width x
// height picture with its centre in the picture's centre, then zoomed by
// factor about the picture's centre and moved by the pan (pixels, y up).
struct ViewZoom {
  double factor = 1.0;
  double panX = 0.0;
  double panY = 0.0;
};

class PictureTransform {
 public:
  PictureTransform(const PlaneBox& box, int width, int height, ViewZoom zoom = {});
  // False when nothing can be drawn: a picture under 2 x 2 pixels, or a
  // box without width and height (every point at one place).
  bool valid() const { return valid_; }
  // Pixels per metre.
  double scale() const { return scale_; }
  // The pixel of a plane point before truncation, x to the right and y
  // upwards from the bottom row; pixel(p) truncates it.
  core::PlanePoint exact(core::PlanePoint p) const;
  // The plane point under a pixel position (the inverse of exact).
  core::PlanePoint plane(core::PlanePoint pixel) const;

 private:
  bool valid_ = false;
  double scale_ = 0.0;
  double offsetX_ = 0.0;  // (W - 1) * 0.5 / s - (minimum x + maximum x) / 2
  double offsetY_ = 0.0;
  ViewZoom zoom_;
};

// The zoom after multiplying the factor by `by` with the pixel at (x, yUp)
// staying where it is.
ViewZoom ZoomAbout(const ViewZoom& zoom, double by, double x, double yUp, int width, int height);

// What a pixel shows; a front end gives each ink its colour.
enum class Ink : std::uint8_t {
  Paper = 0,  // white
  Track = 1,  // black
  Selection = 2,  // the points selected in the list
  Course = 3,  // the optimised turn points and their legs
  Profile = 4,  // the altitude profile line
  Frame = 5,  // the line between the map and the profile strip
};
inline constexpr int kInkCount = 6;

// One byte (an Ink) per pixel, rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  void reset(int w, int h);
  // The pixel at x, with y counted upwards from the bottom row.
  Ink at(int x, int yUp) const {
    return static_cast<Ink>(pixels[static_cast<std::size_t>(height - 1 - yUp) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)]);
  }
};

// How the picture is drawn beyond the plain black line.
struct TrackViewLook {
  ViewZoom zoom;
  bool profile = false;  // the altitude strip below the map
};

// The height of the altitude strip in a picture of the given height (0 when
// the picture is too low for one).
int ProfileStripHeight(int height);

class TrackView {
 public:
  // Projects the points (at least one) about their middle meridian; the
  // box is theirs, widened by 5 % of its width on the left and on the
  // right and of its height at the bottom and at the top. trackIndices
  // gives each point's row in the track log (empty: 0, 1, 2, ...).
  explicit TrackView(std::span<const core::TrackPoint> points, std::vector<std::int32_t> trackIndices = {});

  double centralMeridian() const { return centralMeridian_; }
  std::span<const core::PlanePoint> points() const { return points_; }
  const PlaneBox& box() const { return box_; }
  std::span<const std::int32_t> trackIndices() const { return trackIndices_; }
  core::PlanePoint project(core::SemicirclePosition position) const;

  // Marks the points whose track log rows are selected (rows in ascending
  // order); they are drawn in the selection's ink.
  void setSelectedRows(std::span<const std::int32_t> rows);
  std::span<const std::uint8_t> selected() const { return selected_; }

  // An optimised course: turn points in flight order, joined by legs;
  // closed joins the last to the first (a triangle).
  struct Course {
    std::vector<core::PlanePoint> turnPoints;
    bool closed = false;
  };
  // The one course drawn (empty: none).
  void setCourse(std::span<const core::SemicirclePosition> turnPoints, bool closed);
  // One more course drawn beside those set before.
  void addCourse(std::span<const core::SemicirclePosition> turnPoints, bool closed);
  std::span<const Course> courses() const { return courses_; }

  // Draws the whole picture for its size.
  void render(const TrackViewLook& look, Picture& picture) const;

 private:
  void drawMap(const PictureTransform& transform, int yBase, int mapHeight, Picture& picture) const;
  void drawProfile(int stripHeight, Picture& picture) const;

  double centralMeridian_ = 0.0;
  std::vector<core::PlanePoint> points_;
  std::vector<float> altitudes_;  // metres, GPS altitude
  std::vector<std::int32_t> trackIndices_;
  std::vector<std::uint8_t> selected_;
  bool anySelected_ = false;
  std::vector<Course> courses_;
  PlaneBox box_;
};

// Draws a one-pixel line from (x0, y0) to (x1, y1), y upwards, inside the
// picture's rows [yBase, yBase + rows): runs along an axis pixel by pixel,
// other slopes by an integer error-term walk one pixel along the longer
// axis per step. The first pixel is drawn, the last is not. Pixels outside
// the picture are skipped; a very long line is cut to the picture first.
void DrawSegment(Picture& picture, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, Ink ink,
                 int yBase = 0, int rows = -1);

}  // namespace logvane::shell
