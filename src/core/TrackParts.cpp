#include "core/TrackParts.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/GpsTime.h"

namespace logvane::core {
namespace {

constexpr std::size_t kFirstCollectRoom = 1000;

}  // namespace

std::vector<TrackPart> BuildPartTable(std::span<const TrackPoint> points, std::uint32_t trackGapTime) {
  std::vector<TrackPart> parts;
  if (points.empty()) return parts;
  parts.reserve(kMaxTrackParts);
  parts.push_back({0, 0, true});
  GpsTime previous = points[0].time;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const GpsTime t = points[i].time;
    if (t <= previous) continue;
    if (t - previous > trackGapTime || points[i].startsSegment()) {
      parts.back().last = static_cast<std::int32_t>(i) - 1;
      parts.push_back({static_cast<std::int32_t>(i), 0, true});
      if (parts.size() == kMaxTrackParts) break;
    }
    previous = t;
  }
  parts.back().last = static_cast<std::int32_t>(points.size()) - 1;
  return parts;
}

std::string SplitPartLineText(std::span<const TrackPoint> points, const TrackPart& part) {
  CalendarTime start;
  const GpsTime first = points[static_cast<std::size_t>(part.first)].time;
  GpsTimeToCalendar(first, start);
  const std::uint32_t duration = points[static_cast<std::size_t>(part.last)].time - first;
  char text[96];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d   %02d:%02d:%02d   %d:%02d:%02d", start.day,
                start.month, start.year, start.hour, start.minute, start.second,
                static_cast<int>(duration / 3600), static_cast<int>(duration / 60 % 60),
                static_cast<int>(duration % 60));
  return text;
}

std::int32_t PartIndexOfLine(std::int32_t line, std::size_t partCount) {
  return static_cast<std::int32_t>(partCount) - 1 - line;
}

std::vector<std::string> SplitDialogLines(std::span<const TrackPoint> points,
                                          const std::vector<TrackPart>& parts) {
  std::vector<std::string> lines;
  lines.reserve(parts.size());
  for (auto part = parts.rbegin(); part != parts.rend(); ++part)
    lines.push_back(SplitPartLineText(points, *part));
  return lines;
}

std::string SplitDialogTitle(std::string_view portName, std::string_view instrumentName) {
  std::string title = "Split track (";
  title += portName;
  if (!instrumentName.empty()) {
    title += ", ";
    title += instrumentName;
  }
  title += ")";
  return title;
}

std::int32_t ChooseParts(std::span<TrackPoint> points, const PartOptions& options) {
  const auto count = static_cast<std::int32_t>(points.size());
  if (count < 2 || options.noSplit) return count;
  std::vector<TrackPart> parts = BuildPartTable(points, options.trackGapTime);
  if (parts.size() < 2) return count;
  if (!options.chooser) return 0;
  const std::optional<std::vector<std::int32_t>> chosen = options.chooser(points, parts);
  if (!chosen) return 0;

  for (TrackPart& part : parts) part.selected = false;
  for (std::int32_t index : *chosen) {
    if (index >= 0 && static_cast<std::size_t>(index) < parts.size())
      parts[static_cast<std::size_t>(index)].selected = true;
  }
  // Parts are in ascending order, so each one moves down (or stays).
  std::size_t total = 0;
  for (const TrackPart& part : parts) {
    if (!part.selected) continue;
    const auto begin = points.begin() + part.first;
    const auto end = points.begin() + part.last + 1;
    std::copy(begin, end, points.begin() + static_cast<std::ptrdiff_t>(total));
    total += static_cast<std::size_t>(part.last - part.first + 1);
  }
  return static_cast<std::int32_t>(total);
}

CollectedPoints CollectSelectedPoints(std::span<const TrackPoint> points,
                                      std::span<const std::int32_t> selectedIndices,
                                      const PartOptions& options) {
  CollectedPoints out;
  try {
    out.points.reserve(kFirstCollectRoom);
    for (std::int32_t index : selectedIndices) {
      if (index < 0 || static_cast<std::size_t>(index) >= points.size()) continue;
      out.points.push_back(points[static_cast<std::size_t>(index)]);
    }
  } catch (const std::bad_alloc&) {
    out.points = {};
    out.result = -1;
    return out;
  }
  if (out.points.empty()) return out;
  out.result = ChooseParts(out.points, options);
  out.points.resize(static_cast<std::size_t>(out.result));
  if (out.result == 0) out.points.shrink_to_fit();
  return out;
}

}  // namespace logvane::core
