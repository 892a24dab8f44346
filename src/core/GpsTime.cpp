#include "core/GpsTime.h"

#include <chrono>
#include <ctime>

namespace logvane::core {
namespace {

// Days before month m (index 1..12) in a common and a leap year.
constexpr std::uint32_t kCommonDays[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr std::uint32_t kLeapDays[13] = {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// Every fourth year is a leap year, 2100 included: the domain ends in 2099.
bool IsLeapYear(std::uint32_t year) { return year % 4 == 0; }

const std::uint32_t* DaysBeforeMonth(std::uint32_t year) {
  return IsLeapYear(year) ? kLeapDays : kCommonDays;
}

constexpr std::uint32_t kSecondsFrom1989To1989Dec31 = 31449600;
constexpr std::uint32_t kSecondsPerCycle = 126230400;  // 1461 days

}  // namespace

std::uint32_t DaysInMonth(std::uint32_t year, std::uint32_t month) {
  if (month < 1 || month > 12) return 0;
  const std::uint32_t* before = DaysBeforeMonth(year);
  const std::uint32_t next = month == 12 ? (IsLeapYear(year) ? 366u : 365u) : before[month + 1];
  return next - before[month];
}

GpsTime CalendarToGpsTime(const CalendarTime& c) {
  const std::uint32_t year = c.year;
  const std::uint32_t month = (c.month >= 1 && c.month <= 12) ? c.month : 1;
  std::uint32_t days = 365u * year + (year - 1989u) / 4u + c.day + DaysBeforeMonth(year)[month];
  std::uint32_t seconds = ((days * 24u + c.hour) * 60u + c.minute) * 60u + c.second;
  return seconds + 28321984u * 60u - kSecondsFrom1989To1989Dec31;
}

void GpsTimeToCalendar(GpsTime t, CalendarTime& c) {
  const std::uint32_t x = t + kSecondsFrom1989To1989Dec31;
  const std::uint32_t secondOfDay = x % 86400u;
  const std::uint32_t dayNumber = x / 86400u;
  std::uint32_t year = 1989u + 4u * (x / kSecondsPerCycle);
  std::uint32_t d = dayNumber % 1461u;
  if (d >= 1095) {
    year += 3;
    d -= 1095;
  } else if (d >= 730) {
    year += 2;
    d -= 730;
  } else if (d >= 365) {
    year += 1;
    d -= 365;
  }
  const std::uint32_t* table = DaysBeforeMonth(year);
  std::uint32_t month = 1;
  for (std::uint32_t m = 2; m <= 12; ++m) {
    if (table[m] <= d) month = m;
  }
  c.year = static_cast<std::uint16_t>(year);
  c.month = static_cast<std::uint16_t>(month);
  c.day = static_cast<std::uint16_t>(d - table[month] + 1);
  c.hour = static_cast<std::uint16_t>(secondOfDay / 3600u);
  c.minute = static_cast<std::uint16_t>((secondOfDay % 3600u) / 60u);
  c.second = static_cast<std::uint16_t>(secondOfDay % 60u);
  c.milliseconds = 0;
}

CalendarTime CurrentUtcCalendar() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  CalendarTime c;
  c.year = static_cast<std::uint16_t>(utc.tm_year + 1900);
  c.month = static_cast<std::uint16_t>(utc.tm_mon + 1);
  c.dayOfWeek = static_cast<std::uint16_t>(utc.tm_wday);
  c.day = static_cast<std::uint16_t>(utc.tm_mday);
  c.hour = static_cast<std::uint16_t>(utc.tm_hour);
  c.minute = static_cast<std::uint16_t>(utc.tm_min);
  c.second = static_cast<std::uint16_t>(utc.tm_sec);
  c.milliseconds = static_cast<std::uint16_t>(
      duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return c;
}

}  // namespace logvane::core
