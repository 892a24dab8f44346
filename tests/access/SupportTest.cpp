// The small pieces of the access layer: the main-thread queue, the
// system-error report, the dispatch table, the remaining-time estimate.

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <thread>
#include <vector>

#include "access/AccessBlock.h"
#include "access/DispatchTable.h"
#include "access/MainThreadQueue.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using namespace logvane::access;
using namespace std::chrono_literals;

namespace {

TEST(MainThreadQueue, RunsPostedTasksInOrderOnTheDrainingThread) {
  MainThreadQueue queue;
  int wakeups = 0;
  queue.setWakeup([&] { ++wakeups; });
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) {
      queue.post([&order, &threads, i] {
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    }
  });
  worker.join();
  EXPECT_TRUE(order.empty());  // nothing runs before the main thread drains
  EXPECT_EQ(queue.pending(), 5u);
  EXPECT_EQ(queue.drain(), 5u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  for (std::thread::id id : threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(wakeups, 5);
}

TEST(MainThreadQueue, TasksPostedWhileDrainingRunAtTheNextDrain) {
  MainThreadQueue queue;
  int runs = 0;
  queue.post([&] {
    ++runs;
    queue.post([&] { ++runs; });
  });
  EXPECT_EQ(queue.drain(), 1u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(queue.waitAndDrain(0ms), 1u);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(queue.waitAndDrain(10ms), 0u);
}

TEST(DispatchTable, CellsAreEmptyUntilARoutineIsSet) {
  DispatchTable table;
  EXPECT_FALSE(table.has(AccessType::DownloadTrackLog, ProtocolType::Mlr));
  table.set(AccessType::DownloadTrackLog, ProtocolType::Mlr, [](AccessBlock&) {});
  EXPECT_TRUE(table.has(AccessType::DownloadTrackLog, ProtocolType::Mlr));
  EXPECT_FALSE(table.has(AccessType::DownloadTrackLog, ProtocolType::MlrFastWaypoints));
  // Out of range: no cell, nothing stored.
  table.set(static_cast<AccessType>(9), ProtocolType::Mlr, [](AccessBlock&) {});
  EXPECT_FALSE(table.has(static_cast<AccessType>(9), ProtocolType::Mlr));
  EXPECT_FALSE(table.has(AccessType::DownloadTrackLog, static_cast<ProtocolType>(17)));
  EXPECT_FALSE(table.has(static_cast<AccessType>(-1), ProtocolType::Mlr));
}

core::TrackPoint PointAt(core::GpsTime time) {
  core::TrackPoint p;
  p.time = time;
  return p;
}

TEST(RemainingTime, EstimatesFromRecordsOrFromTheTrackTime) {
  struct Case {
    const char* what;
    ProgressAnchors anchors;
    std::vector<core::GpsTime> received;  // point times
    std::uint32_t now;
    std::int32_t seconds;
  };
  const std::vector<Case> cases = {
      // 10 s for 100 of 400 records: 30 s to go.
      {"records", {0, 0, 400, 1000}, std::vector<core::GpsTime>(100, 5), 11000, 30},
      {"records, truncated", {0, 0, 3, 0}, {1, 2}, 2500, 1},  // 2500 * 1 / 2 ms
      {"records, none yet", {0, 0, 400, 0}, {}, 5000, 5999},
      {"records, more than announced", {0, 0, 10, 0}, std::vector<core::GpsTime>(20, 1), 4000, 0},
      {"records, too long", {0, 0, 100000, 0}, {1}, 100000, 5999},
      // 100 s of a 400 s track took 20 s: 60 s to go.
      {"track time", {1000, 400, 0, 0}, {1000, 1100}, 20000, 60},
      {"track time, nothing covered", {1000, 400, 0, 0}, {1000}, 20000, 5999},
      {"track time, no points", {1000, 400, 0, 0}, {}, 20000, 5999},
      {"track time, past the end", {1000, 400, 0, 0}, {1000, 1500}, 20000, 0},
      {"tick count wraps", {1000, 400, 0, 0xFFFFF000u}, {1000, 1100}, 20000 - 4096, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<core::TrackPoint> points;
    for (core::GpsTime t : c.received) points.push_back(PointAt(t));
    EXPECT_EQ(EstimateRemainingSeconds(c.anchors, points, c.now), c.seconds);
  }
}

class FixedClock final : public platform::Clock {
 public:
  std::uint32_t tickMs() override { return 20000; }
  void sleepMs(std::uint32_t) override {}
};

TEST(RemainingTime, ReadsTheBlocksPointsAndCount) {
  AccessServices services;
  services.clock = std::make_shared<FixedClock>();
  AccessBlock block(services);
  block.progress = ProgressAnchors{1000, 400, 0, 0};
  // Room for more points than were received: count says how many are valid.
  block.data = std::vector<core::TrackPoint>{PointAt(1000), PointAt(1100), PointAt(0), PointAt(0)};
  block.count = 2;
  EXPECT_EQ(RemainingSeconds(block), 60);
  block.data = std::string("not points");
  EXPECT_EQ(RemainingSeconds(block), 5999);
}

}  // namespace
