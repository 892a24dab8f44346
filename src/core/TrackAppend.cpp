#include "core/TrackAppend.h"

#include <cstdio>
#include <new>

#include "core/GpsTime.h"

namespace logvane::core {
namespace {

std::string DateTimeText(GpsTime time) {
  CalendarTime calendar;
  GpsTimeToCalendar(time, calendar);
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02d-%02d  %02d:%02d:%02d", calendar.year, calendar.month,
                calendar.day, calendar.hour, calendar.minute, calendar.second);
  return text;
}

}  // namespace

TrackSpanTexts TrackSpanFieldTexts(std::span<const TrackPoint> points) {
  TrackSpanTexts texts;
  if (points.empty()) return texts;
  const GpsTime first = points.front().time;
  const GpsTime last = points.back().time;
  const std::uint32_t duration = last - first;
  texts.first = DateTimeText(first);
  texts.last = DateTimeText(last);
  char text[48];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(duration / 3600),
                static_cast<unsigned>(duration / 60 % 60), static_cast<unsigned>(duration % 60));
  texts.duration = text;
  return texts;
}

bool TrackOverlaps(std::span<const TrackPoint> current, std::span<const TrackPoint> incoming) {
  if (current.empty() || incoming.empty()) return false;
  return incoming.front().time <= current.back().time;
}

JoinedTrack JoinTracks(std::span<const TrackPoint> current, std::span<const TrackPoint> incoming,
                       bool incomingHasPressureAltitude) {
  JoinedTrack joined;
  joined.hasPressureAltitude = incomingHasPressureAltitude;
  if (TrackOverlaps(current, incoming)) {
    joined.status = AppendStatus::Overlaps;
    return joined;
  }
  try {
    joined.points.reserve(current.size() + incoming.size());
    joined.points.assign(current.begin(), current.end());
    joined.points.insert(joined.points.end(), incoming.begin(), incoming.end());
  } catch (const std::bad_alloc&) {
    joined.points = {};
    joined.status = AppendStatus::OutOfMemory;
    return joined;
  }
  if (!incoming.empty()) joined.points[current.size()].flags = 0;
  return joined;
}

}  // namespace logvane::core
