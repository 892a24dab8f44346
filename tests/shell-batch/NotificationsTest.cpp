#include "shell/Notifications.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "NotifyListener.h"
#include "core/Geodesy.h"

using namespace logvane;
using logvane::testing::NotifyListener;
using logvane::testing::NotifyRecord;

namespace {

// A clock that moves only when told to.
class ManualClock final : public platform::Clock {
 public:
  std::uint32_t tickMs() override { return now; }
  void sleepMs(std::uint32_t ms) override { now += ms; }
  std::uint32_t now = 0;
};

struct Recorded {
  std::vector<std::string> texts;
  std::vector<std::uint32_t> identifiers;
  shell::NotifySend sink() {
    return [this](std::uint32_t identifier, std::string_view text) {
      identifiers.push_back(identifier);
      texts.emplace_back(text);
    };
  }
};

core::TrackPoint PointAt(core::GpsTime time, double latitude = 46.5, double longitude = 8.0,
                         std::int32_t decimetres = 12345) {
  core::TrackPoint point;
  point.time = time;
  point.latitude = core::RadiansToSemicircle(latitude * core::kDegreesToRadians);
  point.longitude = core::RadiansToSemicircle(longitude * core::kDegreesToRadians);
  point.gpsAltitude = decimetres;
  return point;
}

}  // namespace

TEST(Notifications, Texts) {
  EXPECT_EQ(shell::WaypointCountText(17), "Waypoint count 17");
  EXPECT_EQ(shell::ByteCountText(4096), "Byte count 4096");
  const struct {
    std::int32_t decimetres;
    const char* altitude;
  } cases[] = {{12345, "1235"}, {12344, "1234"}, {0, "0"}, {-15, "-1"}, {-16, "-1"}, {-25, "-2"}};
  for (const auto& c : cases) {
    EXPECT_EQ(shell::PositionText(PointAt(1000, -33.25, -70.125, c.decimetres)),
              std::string("Pos=-33.250000,-70.125000,") + c.altitude)
        << c.decimetres;
  }
}

TEST(Notifications, PositionsFollowTheSendLogInterval) {
  ManualClock clock;
  const struct {
    std::uint32_t interval;
    std::vector<core::GpsTime> times;
    std::vector<core::GpsTime> sent;
  } cases[] = {
      {0, {100, 200, 300}, {}},
      {10, {100, 105, 109, 110, 119, 121, 131}, {100, 110, 121, 131}},
      // Points that go backwards in time are not later than the last one sent.
      {10, {100, 90, 95, 111}, {100, 111}},
      {1, {5, 5, 6}, {5, 6}},
  };
  for (const auto& c : cases) {
    Recorded recorded;
    shell::BatchNotifications notifications(recorded.sink(), 7, c.interval, clock);
    for (const core::GpsTime time : c.times) notifications.notifyPosition(PointAt(time));
    std::vector<std::string> expected;
    for (const core::GpsTime time : c.sent) expected.push_back(shell::PositionText(PointAt(time)));
    EXPECT_EQ(recorded.texts, expected) << "interval " << c.interval;
  }
}

TEST(Notifications, PositionsStartAgainWithEachDownload) {
  ManualClock clock;
  Recorded recorded;
  shell::BatchNotifications notifications(recorded.sink(), 7, 10, clock);
  notifications.notifyPosition(PointAt(5000));
  notifications.notifyPosition(PointAt(100));
  notifications.resetPositions();
  notifications.notifyPosition(PointAt(100));
  EXPECT_EQ(recorded.texts.size(), 2u);
}

// At most one count per second on average: the next allowed time is the
// previous allowed time plus 1000 ms, so a late count lets the next ones
// catch up.
TEST(Notifications, WaypointCountsAtMostOncePerSecondOnAverage) {
  ManualClock clock;
  clock.now = 0xFFFFFF00u;  // the tick count wraps during the test
  Recorded recorded;
  shell::BatchNotifications notifications(recorded.sink(), 7, 0, clock);
  notifications.startWaypointCount();
  const struct {
    std::uint32_t advance;
    std::int32_t count;
    bool sent;
  } steps[] = {
      {0, 1, true},      {500, 2, false},  {499, 3, false}, {1, 4, true},
      {2500, 5, true},   {0, 6, true},     {0, 7, false},   {499, 8, false},
      {1, 9, true},
  };
  std::vector<std::string> expected;
  for (const auto& step : steps) {
    clock.now += step.advance;
    notifications.notifyWaypointCount(step.count);
    if (step.sent) expected.push_back(shell::WaypointCountText(step.count));
  }
  EXPECT_EQ(recorded.texts, expected);
}

TEST(Notifications, ByteCountsAndTextsAreNotLimited) {
  ManualClock clock;
  Recorded recorded;
  shell::BatchNotifications notifications(recorded.sink(), 99, 0, clock);
  notifications.notifyByteCount(1);
  notifications.notifyByteCount(2);
  notifications.notifyText("Progress 1/?");
  EXPECT_EQ(recorded.texts, (std::vector<std::string>{"Byte count 1", "Byte count 2", "Progress 1/?"}));
  EXPECT_EQ(recorded.identifiers, (std::vector<std::uint32_t>{99, 99, 99}));
}

// Texts of the worker that come before the start has returned follow
// "Transfer started"; a failed start drops them.
TEST(Notifications, TransferStartedComesFirst) {
  ManualClock clock;
  Recorded recorded;
  shell::BatchNotifications notifications(recorded.sink(), 1, 1, clock);
  notifications.holdForStart();
  notifications.notifyText("Progress 1/?");
  notifications.notifyPosition(PointAt(10));
  notifications.started();
  notifications.notifyText("Progress 2/?");
  EXPECT_EQ(recorded.texts, (std::vector<std::string>{"Transfer started", "Progress 1/?",
                                                      shell::PositionText(PointAt(10)), "Progress 2/?"}));

  Recorded failed;
  shell::BatchNotifications again(failed.sink(), 1, 0, clock);
  again.holdForStart();
  again.notifyText("Product data");
  again.startFailed();
  again.notifyText("Transfer completed (error)");
  EXPECT_EQ(failed.texts, (std::vector<std::string>{"Transfer completed (error)"}));
}

TEST(Notifications, NothingWithoutASink) {
  shell::BatchNotifications none;
  EXPECT_FALSE(none.active());
  none.notifyText("Transfer started");
  none.notifyWaypointCount(1);
  none.notifyPosition(PointAt(1));
  none.started();
}

// A job whose notification window was found at parse time sends to its
// socket with the session number, or else the parse tick; without a
// listener at parse time nothing is sent.
TEST(Notifications, JobSendsToItsSocket) {
  NotifyListener listener;
  ASSERT_TRUE(listener.ok());
  cmdline::BatchJob job;
  job.notifyPath = listener.path();
  job.notifyListener = true;
  job.parseTick = 123456;
  {
    auto notifications = shell::BatchNotifications::ForJob(job, 0);
    EXPECT_TRUE(notifications->active());
    notifications->notifyText("Transfer started");
  }
  job.sessionGiven = true;
  job.sessionNumber = 42;
  shell::BatchNotifications::ForJob(job, 0)->notifyText("Transfer completed");
  job.notifyListener = false;
  EXPECT_FALSE(shell::BatchNotifications::ForJob(job, 0)->active());
  EXPECT_EQ(listener.waitFor(2), (std::vector<NotifyRecord>{{123456, "Transfer started"},
                                                             {42, "Transfer completed"}}));
}
