#pragma once
// Time units of the program: GpsTime (seconds since 1989-12-31 00:00:00 UTC)
// and the calendar record the platform's current time is read into.

#include <cstdint>

namespace logvane::core {

// Unsigned seconds since 1989-12-31 00:00:00 UTC; 0 stands for "no time".
using GpsTime = std::uint32_t;

struct CalendarTime {
  std::uint16_t year = 0;  // full year, e.g. 2009
  std::uint16_t month = 0;  // 1..12
  std::uint16_t dayOfWeek = 0;  // not filled by the conversions here
  std::uint16_t day = 0;  // 1..31
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;

  friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

// The number of days of the month (1..12) in that year; 0 for another month.
std::uint32_t DaysInMonth(std::uint32_t year, std::uint32_t month);

// Valid from 1989-12-31 to 2099-12-31; arithmetic wraps modulo 2^32.
GpsTime CalendarToGpsTime(const CalendarTime& calendar);

// Fills year to second and sets milliseconds to 0; leaves dayOfWeek alone.
void GpsTimeToCalendar(GpsTime time, CalendarTime& calendar);

// The current UTC time of the system clock.
CalendarTime CurrentUtcCalendar();

}  // namespace logvane::core
