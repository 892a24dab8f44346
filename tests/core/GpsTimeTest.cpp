/*
 * Checks the conversion between calendar fields and a count of seconds that is 0 at 1989-12-31
 * 00:00:00. Fixed dates pin the epoch and the leap days, and a walk over the days compares the
 * result with std::chrono. The walk over the seconds proves only that the two directions undo each
 * other; an error shared by both would pass it, so the other checks are needed beside it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "core/GpsTime.h"

using logvane::core::CalendarTime;
using logvane::core::CalendarToGpsTime;
using logvane::core::GpsTime;
using logvane::core::GpsTimeToCalendar;

namespace {

CalendarTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  CalendarTime c;
  c.year = static_cast<std::uint16_t>(y);
  c.month = static_cast<std::uint16_t>(mo);
  c.day = static_cast<std::uint16_t>(d);
  c.hour = static_cast<std::uint16_t>(h);
  c.minute = static_cast<std::uint16_t>(mi);
  c.second = static_cast<std::uint16_t>(s);
  return c;
}

// The last second of 2099.
constexpr GpsTime kEndOf2099 = 3471379199u;

#if defined(__SANITIZE_ADDRESS__)
// With this stride the walk ends at 3471378528, 671 seconds before kEndOf2099; KnownDates tests
// that last second directly.
constexpr GpsTime kRoundTripStride = 997;  // the exhaustive walk is for the plain build
#else
constexpr GpsTime kRoundTripStride = 1;
#endif

}  // namespace

// 2000-02-29 lies 3653 days to the start of 2000 plus 59 more after the epoch, and 3712 * 86400 =
// 320716800.
TEST(GpsTime, KnownDates) {
  struct Case {
    CalendarTime calendar;
    GpsTime time;
  } cases[] = {
      {At(1989, 12, 31), 0},
      {At(1989, 12, 31, 23, 59, 59), 86399},
      {At(1990, 1, 1), 86400},
      {At(1992, 3, 1), 68342400},
      {At(2000, 2, 29), 320716800},
      {At(2099, 12, 31, 23, 59, 59), kEndOf2099},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CalendarToGpsTime(c.calendar), c.time) << c.calendar.year << "-" << c.calendar.month;
    CalendarTime back;
    GpsTimeToCalendar(c.time, back);
    EXPECT_EQ(back, c.calendar) << c.time;
  }
}

TEST(GpsTime, DayAfterFeb28In2000IsLeapDay) {
  CalendarTime c;
  GpsTimeToCalendar(CalendarToGpsTime(At(2000, 2, 28, 12)) + 86400, c);
  EXPECT_EQ(c, At(2000, 2, 29, 12));
}

TEST(GpsTime, ToCalendarKeepsDayOfWeekAndClearsMilliseconds) {
  CalendarTime c;
  c.dayOfWeek = 5;
  c.milliseconds = 999;
  GpsTimeToCalendar(86400, c);
  EXPECT_EQ(c.dayOfWeek, 5);
  EXPECT_EQ(c.milliseconds, 0);
}

// Each day of the domain agrees with the civil calendar of the standard library.
TEST(GpsTime, EveryDayMatchesCivilCalendar) {
  using namespace std::chrono;
  const sys_days epoch = sys_days{year{1989} / December / 31};
  // kEndOf2099 / 86400 is 40177, the number of the last day counted from 0, so the bound is
  // inclusive.
  for (GpsTime day = 0; day <= kEndOf2099 / 86400; ++day) {
    const year_month_day ymd{epoch + days{day}};
    const GpsTime t = day * 86400u + 45296u;  // 12:34:56
    CalendarTime c;
    GpsTimeToCalendar(t, c);
    ASSERT_EQ(c, At(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()), 12, 34, 56)) << t;
    ASSERT_EQ(CalendarToGpsTime(c), t);
  }
}

TEST(GpsTime, EverySecondUpToEndOf2099RoundTrips) {
  CalendarTime c;
  GpsTime t = 0;
  for (;;) {
    GpsTimeToCalendar(t, c);
    if (CalendarToGpsTime(c) != t) FAIL() << "round trip fails at " << t;
    // Compares the distance left before adding, so t never steps past the end of the domain.
    if (kEndOf2099 - t < kRoundTripStride) break;
    t += kRoundTripStride;
  }
}
