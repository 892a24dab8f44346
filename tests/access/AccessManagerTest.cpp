#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "access/AccessManager.h"
#include "access/MainThreadQueue.h"
#include "platform/PosixPort.h"
#include "sim/harness/FastClock.h"
#include "sim/harness/FaultSweepDevice.h"
#include "sim/harness/PseudoTerminal.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using namespace logvane::access;
using namespace std::chrono_literals;

namespace {

// What a failed open says beside the system's reason.
constexpr char kPortHint[] =
    "\nThe port is the PortName setting; choose another one with \"Set COM port\".";

// A one-shot event between a scripted routine and the test.
class Signal {
 public:
  void set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    changed_.notify_all();
  }
  bool wait(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

constexpr AccessType kAccess = AccessType::DownloadTrackLog;
constexpr ProtocolType kProtocol = ProtocolType::FlytecIq;

class AccessManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pty.open(), 0) << pty.error();
    manager.setClock(clock);
    manager.setAbandonHandler([this] { ++abandoned; });
  }

  AccessRequest request(AccessType access = kAccess, ProtocolType protocol = kProtocol) {
    AccessRequest r;
    r.accessType = access;
    r.protocolType = protocol;
    r.portName = pty.path();
    const std::thread::id main = std::this_thread::get_id();
    r.status = [this, main](std::string_view text) {
      offMainThread |= std::this_thread::get_id() != main;
      statuses.emplace_back(text);
    };
    r.instrument = [this](std::string_view text) { instruments.emplace_back(text); };
    r.completion = [this, main](AccessResult result) {
      offMainThread |= std::this_thread::get_id() != main;
      completions.push_back(std::move(result));
    };
    return r;
  }
  void routine(Routine r, AccessType access = kAccess, ProtocolType protocol = kProtocol) {
    manager.dispatchTable().set(access, protocol, std::move(r));
  }
  // Waits for the worker to end, then runs what it posted.
  void finish() {
    ASSERT_TRUE(manager.waitForWorkers(10s));
    queue.drain();
  }
  bool portIsFree() {
    platform::PosixPort probe;
    return probe.open(pty.path()) == 0;
  }
  std::vector<std::string> captions() const {
    std::vector<std::string> out;
    for (const ui::Message& m : ui.messages()) out.push_back(m.caption + ": " + m.text);
    return out;
  }

  sim::PseudoTerminal pty;
  std::ostringstream printed;
  ui::headless::HeadlessUi ui{printed};
  MainThreadQueue queue;
  std::shared_ptr<sim::FastClock> clock = std::make_shared<sim::FastClock>();
  std::vector<std::string> statuses;
  std::vector<std::string> instruments;
  std::vector<AccessResult> completions;
  bool offMainThread = false;
  int abandoned = 0;
  AccessManager manager{ui, queue.poster()};  // last: shut down first
};

TEST_F(AccessManagerTest, RunsTheRoutineOnAWorkerAndDeliversOnTheMainThread) {
  std::thread::id worker;
  routine([&worker](AccessBlock& b) {
    worker = std::this_thread::get_id();
    EXPECT_EQ(b.instrumentCompetitionPilotNumber, -1);
    EXPECT_EQ(b.instrumentCivlPilotNumber, -1);
    EXPECT_EQ(b.requestedBaudRate, 19200u);
    EXPECT_EQ(b.port.speed(), 57600u);
    b.reportStatus("Requesting product information");
    b.reportInstrument("COMPEO+");
    b.port.writeText("PING");
    b.data = std::vector<core::TrackPoint>(3);
    b.count = 3;
    b.complete(1, 0, 5);
  });
  AccessRequest r = request();
  r.requestedBaudRate = 19200;
  ASSERT_EQ(manager.start(std::move(r)), 0);
  ASSERT_TRUE(manager.waitForWorkers(10s));
  EXPECT_NE(worker, std::this_thread::get_id());
  // Nothing reaches the program before the main thread runs it.
  EXPECT_TRUE(completions.empty());
  EXPECT_TRUE(statuses.empty());
  queue.drain();

  EXPECT_FALSE(offMainThread);
  EXPECT_EQ(statuses, (std::vector<std::string>{"Requesting product information"}));
  EXPECT_EQ(instruments, (std::vector<std::string>{"COMPEO+"}));
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].result, 1);
  EXPECT_EQ(completions[0].kind, 5);
  EXPECT_EQ(completions[0].count, 3);
  ASSERT_NE(std::any_cast<std::vector<core::TrackPoint>>(&completions[0].data), nullptr);
  EXPECT_EQ(std::any_cast<std::vector<core::TrackPoint>>(completions[0].data).size(), 3u);
  EXPECT_EQ(pty.readMaster(50ms), "PING");
  const std::vector<std::uint8_t> trace = manager.trace().snapshot();
  EXPECT_EQ(std::string(trace.begin(), trace.end()), "PING");
  EXPECT_FALSE(manager.running());
  EXPECT_TRUE(portIsFree());
}

TEST_F(AccessManagerTest, RefusesBadRequestsBeforeAnythingStarts) {
  routine([](AccessBlock&) {}, AccessType::DownloadTrackLog, ProtocolType::GarminUsb);
  struct Case {
    int access;
    int protocol;
    const char* message;
  };
  const Case cases[] = {
      {9, 4, "Bad access type"},
      {-1, 4, "Bad access type"},
      {1, 17, "Bad protocol type"},
      {0, 3, "Unsupported access function"},
      {1, 8, "Unsupported access function"},  // no USB opener
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto probe = std::make_shared<int>(0);
    std::weak_ptr<int> watch = probe;
    AccessRequest r =
        request(static_cast<AccessType>(c.access), static_cast<ProtocolType>(c.protocol));
    r.data = std::move(probe);
    const std::size_t before = ui.messages().size();
    EXPECT_EQ(manager.start(std::move(r)), -1);
    ASSERT_EQ(ui.messages().size(), before + 1);
    const ui::Message m = ui.messages().back();
    EXPECT_EQ(m.text, c.message);
    EXPECT_EQ(m.caption, "GPS access");
    EXPECT_EQ(m.icon, ui::Icon::Stop);
    EXPECT_TRUE(watch.expired());  // the data went with the refused request
    EXPECT_FALSE(manager.running());
  }
}

TEST_F(AccessManagerTest, APortThatCannotBeOpenedStartsNoAccess) {
  bool ran = false;
  routine([&ran](AccessBlock&) { ran = true; });
  platform::PosixPort other;
  ASSERT_EQ(other.open(pty.path()), 0);
  struct Case {
    std::string port;
    std::string reason;
  };
  for (const Case& c : {Case{"/dev/logvane-missing", "No such file or directory"},
                        Case{pty.path(), "Device or resource busy"}}) {
    SCOPED_TRACE(c.port);
    auto probe = std::make_shared<int>(0);
    std::weak_ptr<int> watch = probe;
    AccessRequest r = request();
    r.portName = c.port;
    r.data = std::move(probe);
    const std::size_t before = ui.messages().size();
    EXPECT_EQ(manager.start(std::move(r)), -1);
    ASSERT_EQ(ui.messages().size(), before + 1);
    EXPECT_EQ(ui.messages().back().caption, "Opening COM port \"" + c.port + "\"");
    EXPECT_EQ(ui.messages().back().text, c.reason + kPortHint);
    EXPECT_FALSE(manager.running());
    EXPECT_TRUE(watch.expired());
  }
  EXPECT_TRUE(manager.waitForWorkers(0ms));
  queue.drain();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(completions.empty());
}

TEST_F(AccessManagerTest, ASecondStartWhileOneRunsIsRefused) {
  auto proceed = std::make_shared<Signal>();
  routine([proceed](AccessBlock& b) {
    proceed->wait();
    b.complete(0);
  });
  ASSERT_EQ(manager.start(request()), 0);
  AccessRequest second = request();
  bool secondCompleted = false;
  second.completion = [&secondCompleted](AccessResult) { secondCompleted = true; };
  EXPECT_EQ(manager.start(std::move(second)), -1);
  EXPECT_EQ(captions(), (std::vector<std::string>{"GPS access: Port/USB is being used"}));
  EXPECT_TRUE(manager.running());  // the first goes on unchanged
  proceed->set();
  finish();
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].result, 0);
  EXPECT_FALSE(secondCompleted);
}

TEST_F(AccessManagerTest, AbortWhileIdle) {
  EXPECT_EQ(manager.abort(), -1);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, "Port not in use");
  EXPECT_EQ(ui.messages()[0].caption, "Abort GPS access");
  EXPECT_EQ(ui.messages()[0].icon, ui::Icon::Stop);
}

TEST_F(AccessManagerTest, AbortStopsARoutineThatPollsTheFlag) {
  auto started = std::make_shared<Signal>();
  routine([started](AccessBlock& b) {
    started->set();
    std::uint8_t buffer[100];
    while (!b.abortRequested()) {
      if (b.port.readChunk(buffer) < 0) break;
    }
    b.reportStatus("Transfer aborted");
    b.complete(-1);
  });
  ASSERT_EQ(manager.start(request()), 0);
  ASSERT_TRUE(started->wait());
  EXPECT_EQ(manager.abort(), 0);
  EXPECT_FALSE(manager.running());
  EXPECT_EQ(abandoned, 0);
  EXPECT_TRUE(portIsFree());
  finish();
  EXPECT_EQ(statuses, (std::vector<std::string>{"Transfer aborted", "Transfer aborted"}));
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].result, -1);
}

TEST_F(AccessManagerTest, AbortWhileTheRoutineIsFinishingReleasesTheBlockOnce) {
  auto stats = std::make_shared<sim::FaultSweepStats>();
  manager.setDeviceFactory(sim::FaultSweepFactory(sim::FaultMode::Fail, sim::kNoFault, stats));
  auto completed = std::make_shared<Signal>();
  routine([completed](AccessBlock& b) {
    b.data = std::vector<core::TrackPoint>(2);
    b.count = 2;
    b.complete(1, 0, 5);
    completed->set();
    // The routine is past its completion but has not returned yet.
    while (!b.abortRequested()) std::this_thread::sleep_for(1ms);
  });
  ASSERT_EQ(manager.start(request()), 0);
  ASSERT_TRUE(completed->wait());
  EXPECT_EQ(manager.abort(), 0);
  EXPECT_EQ(abandoned, 0);
  EXPECT_FALSE(manager.running());
  finish();
  EXPECT_EQ(stats->opens.load(), 1);
  EXPECT_EQ(stats->closes.load(), 1);
  EXPECT_TRUE(portIsFree());
  // The completion was handed over before the abort: it is not lost.
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].result, 1);
  EXPECT_EQ(completions[0].count, 2);
}

TEST_F(AccessManagerTest, AbortAfterTheRoutineReleasedItsBlockFindsNothing) {
  routine([](AccessBlock& b) { b.complete(0); });
  ASSERT_EQ(manager.start(request()), 0);
  ASSERT_TRUE(manager.waitForWorkers(10s));
  EXPECT_EQ(manager.abort(), -1);
  EXPECT_EQ(captions(), (std::vector<std::string>{"Abort GPS access: Port not in use"}));
  queue.drain();
  EXPECT_EQ(completions.size(), 1u);
}

TEST_F(AccessManagerTest, AWorkerThatIgnoresTheAbortIsAbandonedAndReleasesItsOwnBlock) {
  auto started = std::make_shared<Signal>();
  auto proceed = std::make_shared<Signal>();
  auto lateAnswer = std::make_shared<ui::Answer>(ui::Answer::Yes);
  routine([started, proceed, lateAnswer](AccessBlock& b) {
    started->set();
    proceed->wait();  // deaf to the abort flag, far beyond the 1000 ms
    b.reportStatus("late status");
    b.reportInstrument("late instrument");
    b.trace().TraceText("late trace");
    b.port.writeText("late bytes");
    *lateAnswer = b.messages().showMessage(
        {"late message", "Read GPS track log", ui::Buttons::YesNo, ui::Icon::Question, 0});
    b.data = std::vector<core::TrackPoint>(4);
    b.count = 4;
    b.complete(1, 0, 5);
  });
  auto probe = std::make_shared<int>(0);
  std::weak_ptr<int> watch = probe;
  AccessRequest r = request();
  r.data = std::move(probe);
  ASSERT_EQ(manager.start(std::move(r)), 0);
  ASSERT_TRUE(started->wait());

  EXPECT_EQ(manager.abort(), 0);
  EXPECT_EQ(abandoned, 1);
  EXPECT_FALSE(manager.running());
  // Its completion never comes: the access counts as failed.
  EXPECT_TRUE(manager.lastAccessFailed());

  // The abandoned worker still holds its port and its data.
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(manager.start(request()), -1);
  EXPECT_EQ(captions(), (std::vector<std::string>{"Opening COM port \"" + pty.path() +
                                                  "\": Device or resource busy" + kPortHint}));

  proceed->set();
  ASSERT_TRUE(manager.waitForWorkers(10s));
  queue.drain();
  EXPECT_TRUE(watch.expired());  // released by the worker when it returned
  EXPECT_TRUE(portIsFree());
  // Nothing it did after the abort reached the program.
  EXPECT_EQ(statuses, (std::vector<std::string>{"Transfer aborted"}));
  EXPECT_TRUE(instruments.empty());
  EXPECT_TRUE(completions.empty());
  EXPECT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(*lateAnswer, ui::Answer::No);
  const std::vector<std::uint8_t> trace = manager.trace().snapshot();
  EXPECT_EQ(std::string(trace.begin(), trace.end()).find("late"), std::string::npos);

  // The program goes on with the next access.
  routine([](AccessBlock& b) { b.complete(0); });
  ASSERT_EQ(manager.start(request()), 0);
  finish();
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].result, 0);
}

TEST_F(AccessManagerTest, EveryAccessCompletesExactlyOnce) {
  struct Case {
    const char* what;
    Routine routine;
    std::int32_t result;
    std::int32_t count;
  };
  const std::vector<Case> cases = {
      {"returns without completing", [](AccessBlock&) {}, -1, 0},
      {"throws", [](AccessBlock&) { throw std::runtime_error("x"); }, -1, 0},
      {"fails holding data",
       [](AccessBlock& b) {
         b.data = std::vector<core::TrackPoint>(5);
         b.count = 5;
         b.complete(-1, 7, 5);
       },
       -1, 0},
      {"completes twice",
       [](AccessBlock& b) {
         b.complete(0);
         b.complete(1);
       },
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    completions.clear();
    routine(c.routine);
    ASSERT_EQ(manager.start(request()), 0);
    finish();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, c.result);
    EXPECT_EQ(completions[0].count, c.count);
    EXPECT_EQ(completions[0].extra, 0);
    if (c.result < 0) {
      EXPECT_FALSE(completions[0].data.has_value());
    }
  }
}

TEST_F(AccessManagerTest, StartClearsTheTraceAndTheFailedFlag) {
  auto proceed = std::make_shared<Signal>();
  routine([proceed](AccessBlock& b) {
    proceed->wait();
    b.complete(0);
  });
  manager.trace().TraceText("old exchange");
  manager.setLastAccessFailed(true);
  ASSERT_EQ(manager.start(request()), 0);
  EXPECT_EQ(manager.trace().length(), 0);
  EXPECT_FALSE(manager.lastAccessFailed());
  proceed->set();
  finish();
}

TEST_F(AccessManagerTest, GarminUsbUsesItsOpenerInsteadOfTheSerialPort) {
  struct UsbDevice : DeviceHandle {};
  int opened = 0;
  bool sawDevice = false;
  manager.setUsbOpener([&opened](AccessBlock& b) {
    if (++opened == 2) return -1;  // the second time: the opener reported a failure
    b.usbDevice = std::make_unique<UsbDevice>();
    return 0;
  });
  routine(
      [&sawDevice](AccessBlock& b) {
        sawDevice = b.usbDevice != nullptr && !b.port.isOpen();
        b.complete(0);
      },
      kAccess, ProtocolType::GarminUsb);
  ASSERT_EQ(manager.start(request(kAccess, ProtocolType::GarminUsb)), 0);
  finish();
  EXPECT_TRUE(sawDevice);
  EXPECT_EQ(manager.start(request(kAccess, ProtocolType::GarminUsb)), -1);
  EXPECT_FALSE(manager.running());
}

TEST_F(AccessManagerTest, ShutdownStopsARunningAccess) {
  auto started = std::make_shared<Signal>();
  routine([started](AccessBlock& b) {
    started->set();
    while (!b.abortRequested()) std::this_thread::sleep_for(1ms);
    b.complete(-1);
  });
  ASSERT_EQ(manager.start(request()), 0);
  ASSERT_TRUE(started->wait());
  manager.shutdown();
  EXPECT_FALSE(manager.running());
  EXPECT_TRUE(manager.waitForWorkers(0ms));
  EXPECT_TRUE(portIsFree());
}

TEST_F(AccessManagerTest, ShutdownLeavesAStuckWorkerBehindSafely) {
  auto started = std::make_shared<Signal>();
  auto proceed = std::make_shared<Signal>();
  routine([started, proceed](AccessBlock& b) {
    started->set();
    proceed->wait();
    b.reportStatus("late");
    b.complete(0);
  });
  auto probe = std::make_shared<int>(0);
  std::weak_ptr<int> watch = probe;
  AccessRequest r = request();
  r.data = std::move(probe);
  ASSERT_EQ(manager.start(std::move(r)), 0);
  ASSERT_TRUE(started->wait());
  manager.shutdown();
  EXPECT_FALSE(manager.running());
  proceed->set();
  // The worker frees its block on its own.
  for (int i = 0; i < 1000 && !watch.expired(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(watch.expired());
  queue.drain();
  EXPECT_TRUE(statuses.empty());
  EXPECT_TRUE(completions.empty());
}

TEST(BatchUploadReceiver, SetsTheFailedFlagClearsBusyAndPostsTheMessage) {
  std::ostringstream printed;
  ui::headless::HeadlessUi ui(printed);
  MainThreadQueue queue;
  AccessManager manager(ui, queue.poster());
  struct Case {
    std::int32_t result;
    bool failed;
    int second;
  };
  for (const Case c : {Case{0, false, 1}, Case{3, false, 0}, Case{-1, true, 0}}) {
    SCOPED_TRACE(c.result);
    manager.setLastAccessFailed(false);
    bool busy = true;
    std::vector<std::pair<int, int>> posted;
    CompletionCallback receiver = BatchUploadReceiver(
        manager,
        BatchHooks{[&busy] { busy = false; },
                   [&posted](int first, int second) { posted.emplace_back(first, second); }});
    AccessResult result;
    result.result = c.result;
    receiver(std::move(result));
    EXPECT_EQ(manager.lastAccessFailed(), c.failed);
    EXPECT_FALSE(busy);
    EXPECT_EQ(posted, (std::vector<std::pair<int, int>>{{1, c.second}}));
  }
}

}  // namespace
