// The Flytec track download against a misbehaving line and instrument:
// every fault ends in the protocol's message (or, where the protocol says
// so, a quiet failure), a failed access hands over nothing, and the port is
// released.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "DownloadHarness.h"
#include "protocols/flytec/Sentences.h"
#include "sim/flytec/SyntheticFlight.h"
#include "platform/Clock.h"

using namespace flytec_test;
namespace proto = logvane::protocols::flytec;
namespace simf = logvane::sim::flytec;

namespace {

constexpr char kIqBasic[] = "goigc_0237_brauniger-iq-basic.igc";
constexpr char kCompeoPlus[] = "goigc_brauniger-compeo+_2008-09-05.igc";

simf::InstrumentConfig Latest(std::vector<simf::StoredTrack> tracks) {
  simf::InstrumentConfig c;
  c.model = "COMPETINO";
  c.version = "1.13";
  c.pilot = "Test Pilot";
  c.serial = "12345";
  c.tracks = std::move(tracks);
  return c;
}

std::string ProductReply(const simf::InstrumentConfig& c) {
  return proto::FrameSentence("PBRSNP," + c.model + "," + c.pilot + "," + c.serial + "," +
                              c.version);
}

simf::StoredTrack Track(std::string igc) {
  simf::StoredTrack t;
  t.igc = std::move(igc);
  t.date = "01.01.20";
  t.start = "10:00:00";
  t.duration = "00:00:10";
  return t;
}

const char kFix[] = "B1000000000000N00000000EA0000000000\r\n";

// A failed access: the completion with -1 and nothing else, the port closed.
bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

void ExpectFailed(const Outcome& out) {
  ASSERT_TRUE(out.completed);
  EXPECT_EQ(out.portOpens, 1);
  EXPECT_EQ(out.portCloses, 1);
  EXPECT_EQ(out.result.result, -1);
  EXPECT_FALSE(out.result.data.has_value());
  EXPECT_EQ(out.result.count, 0);
}

void ExpectOneMessage(const Outcome& out, const std::string& text, const std::string& caption,
                      ui::Icon icon = ui::Icon::Stop) {
  ASSERT_EQ(out.messages.size(), 1u) << (out.messages.empty() ? "none" : out.messages[1].text);
  EXPECT_EQ(out.messages[0].text, text);
  EXPECT_EQ(out.messages[0].caption, caption);
  EXPECT_EQ(out.messages[0].icon, icon);
}

}  // namespace

TEST(FlytecDownloadFaults, LineAndInstrumentFaults) {
  const simf::InstrumentConfig latest = Latest({SharedTrack(kIqBasic)});
  const std::string reply = ProductReply(latest);
  const std::string igc = ReadShared(kIqBasic);
  const std::int64_t firstFix = static_cast<std::int64_t>(reply.size() + igc.find("\r\nB") + 2);
  const std::int64_t midTrack = static_cast<std::int64_t>(reply.size() + igc.size() / 2);

  struct Case {
    const char* name;
    sim::FaultPlan faults;
    const char* text;
    const char* caption;
  };
  std::vector<Case> cases;
  {
    sim::FaultPlan f;
    f.flipByteAt = firstFix;
    f.flipMask = 0x20;  // "B" becomes "b"
    cases.push_back({"bad record type", f, "E205 Bad record type (62)", "Read GPS track log"});
  }
  {
    sim::FaultPlan f;
    f.flipByteAt = 10;  // a character of the model name
    cases.push_back({"bad product checksum", f, "E105 Format error 13", "Read GPS product data"});
  }
  {
    sim::FaultPlan f;
    f.closeAfterBytes = 20;
    cases.push_back({"hang-up in the product reply", f, "E103 COM port read error",
                     "Read GPS product data"});
  }
  {
    sim::FaultPlan f;
    f.closeAfterBytes = midTrack;
    cases.push_back({"hang-up in the track", f, "E203 COM port read error", "Read GPS track log"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadSetup run;
    run.config = latest;
    run.line.faults = c.faults;
    const Outcome out = Download(run);
    ExpectFailed(out);
    ExpectOneMessage(out, c.text, c.caption);
  }
}

TEST(FlytecDownloadFaults, BadTrackListChecksum) {
  simf::InstrumentConfig c = Latest({SharedTrack(kIqBasic)});
  c.model = "COMPEO+";
  DownloadSetup run;
  run.config = c;
  run.line.faults.flipByteAt = static_cast<std::int64_t>(ProductReply(c).size() + 14);
  const Outcome out = Download(run);
  ExpectFailed(out);
  ExpectOneMessage(out, "E505 Format error 13", "Read GPS track data");
}

TEST(FlytecDownloadFaults, ASilentInstrumentTimesOut) {
  DownloadSetup run;
  run.config = Latest({SharedTrack(kIqBasic)});
  run.faultMode = sim::FaultMode::Silent;
  run.faultAfter = 0;
  const Outcome out = Download(run);
  ExpectFailed(out);
  ExpectOneMessage(out, "E101 Serial number request timeout", "Read GPS product data");
}

TEST(FlytecDownloadFaults, BadTrackContents) {
  struct Case {
    const char* name;
    std::string igc;
    const char* text;
    ui::Icon icon;
  };
  const Case cases[] = {
      {"fix before the date", std::string("AXXX001\r\n") + kFix + "HFDTE010120\r\n",
       "E206 Format error 25", ui::Icon::Stop},
      {"bad date", "AXXX001\r\nHFDTE013220\r\n", "E206 Format error 3", ui::Icon::Stop},
      {"line too long", "AXXX001\r\nL" + std::string(90, 'x') + "\r\n", "E207 Too long sentence",
       ui::Icon::Stop},
      {"no A record", std::string("HFDTE010120\r\n") + kFix + "GABC\r\n", "Bad or missing A-record",
       ui::Icon::Warning},
      {"no fixes", "AXXX001\r\nHFDTE010120\r\nGABC\r\n", "No points detected", ui::Icon::Warning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadSetup run;
    run.config = Latest({Track(c.igc)});
    const Outcome out = Download(run);
    ExpectFailed(out);
    ExpectOneMessage(out, c.text, "Read GPS track log", c.icon);
  }
}

TEST(FlytecDownloadFaults, BlankPilotName) {
  DownloadSetup run;
  run.config = Latest({SharedTrack(kIqBasic)});
  run.config.pilot = "     ";
  const Outcome out = Download(run);
  ExpectFailed(out);
  ExpectOneMessage(out, "E105 Bad/missing user name", "Read GPS product data");
}

TEST(FlytecDownloadFaults, AnEmptyTrackListEndsQuietly) {
  DownloadSetup run;
  run.config = Latest({});
  run.config.model = "COMPEO+";
  const Outcome out = Download(run);
  ExpectFailed(out);
  EXPECT_TRUE(out.messages.empty());
  EXPECT_EQ(out.statuses.back(), "0 tracks in track list found");
}

TEST(FlytecDownloadFaults, AStreamCutOffIsATrackEndedEarly) {
  // The end of a track is silence, so a cut-off stream delivers what came,
  // unsigned.
  const simf::InstrumentConfig latest = Latest({SharedTrack(kIqBasic)});
  const std::string igc = ReadShared(kIqBasic);
  const std::size_t cut = igc.size() / 2;
  DownloadSetup run;
  run.config = latest;
  run.line.faults.cutAfterBytes = static_cast<std::int64_t>(ProductReply(latest).size() + cut);
  const Outcome out = Download(run);
  ASSERT_TRUE(out.completed);
  EXPECT_EQ(out.result.result, 0);
  ExpectOneMessage(out, "No G-records found", "Read GPS track log", ui::Icon::Warning);
  ASSERT_NE(out.log(), nullptr);
  EXPECT_EQ(out.log()->rawIgc.text, igc.substr(0, cut));
  const std::vector<ExpectedPoint> all = ExpectedPoints(igc);
  const std::vector<ExpectedPoint> complete =
      ExpectedPoints(igc.substr(0, igc.rfind('\n', cut - 1) + 1));
  ASSERT_EQ(out.log()->points.size(), complete.size());
  EXPECT_LT(complete.size(), all.size());
  EXPECT_EQ(out.log()->points.back().time, complete.back().time);
}

TEST(FlytecDownloadFaults, AbortDuringTheTransfer) {
  DownloadSetup run;
  run.config = Latest({SharedTrack(kCompeoPlus)});
  run.line.baud = simf::kFlytecLineBaud;
  bool aborted = false;
  int abortResult = 1;
  run.whileRunning = [&](access::AccessManager& manager, const Outcome& out) {
    if (!aborted && out.sawStatus("Track position 201")) {
      aborted = true;
      abortResult = manager.abort();
    }
  };
  const Outcome out = Download(run);
  ASSERT_TRUE(aborted);
  EXPECT_EQ(abortResult, 0);
  ExpectFailed(out);
  EXPECT_TRUE(out.messages.empty());
  EXPECT_TRUE(out.sawStatus("Transfer aborted"));
  EXPECT_EQ(out.statuses.back(), "Transfer aborted");
  EXPECT_FALSE(out.sawStatus("3914 points received"));
}

// Abort and the line afterwards: the instrument is on one line for two
// accesses, the way a pilot aborts and tries again.
namespace {

std::unique_ptr<sim::VirtualInstrument> StartOnLine(const simf::InstrumentConfig& config,
                                                    const sim::InstrumentOptions& line) {
  return sim::VirtualInstrument::Start(simf::MakeFlytecInstrument(config), line);
}

std::shared_ptr<platform::Clock> SystemClockShared() {
  return std::shared_ptr<platform::Clock>(&platform::SystemClock(), [](platform::Clock*) {});
}

simf::StoredTrack ShortFlight(std::uint32_t fixes) {
  simf::SyntheticFlightPlan plan;
  plan.fixes = fixes;
  return *simf::StoredTrackFromIgc(simf::SyntheticIgcFlight(plan));
}

void ExpectWholeTrack(const Outcome& out, const simf::StoredTrack& track) {
  ASSERT_TRUE(out.completed);
  EXPECT_TRUE(out.messages.empty()) << out.messages.front().caption << ": "
                                    << out.messages.front().text;
  EXPECT_EQ(out.result.result, 1);
  ASSERT_NE(out.log(), nullptr);
  EXPECT_EQ(out.log()->rawIgc.text, track.igc);
}

}  // namespace

// The 1000 ms the product data are given to settle are as long as the
// abort's wait: the pause wakes on the abort, and no track request goes out
// after it (the instrument would stream the whole track into the next
// access).
TEST(FlytecDownloadFaults, AbortInTheProductSettlePauseEndsAtOnceWithoutATrackRequest) {
  const simf::InstrumentConfig config = Latest({ShortFlight(60)});
  std::unique_ptr<sim::VirtualInstrument> device = StartOnLine(config, {});
  ASSERT_TRUE(device);
  DownloadSetup run;
  run.externalPort = device->path();
  run.clock = SystemClockShared();
  bool aborted = false;
  bool abandoned = false;
  std::chrono::steady_clock::duration abortTook{};
  run.whileRunning = [&](access::AccessManager& manager, const Outcome& out) {
    if (aborted || !out.sawStatus("Product data read")) return;
    aborted = true;
    manager.setAbandonHandler([&abandoned] { abandoned = true; });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.abort(), 0);
    abortTook = std::chrono::steady_clock::now() - before;
  };
  const Outcome first = Download(run);
  ASSERT_TRUE(aborted);
  ExpectFailed(first);
  EXPECT_FALSE(abandoned);
  EXPECT_LT(abortTook, std::chrono::milliseconds(900));
  EXPECT_TRUE(first.messages.empty());
  const std::vector<std::uint8_t> heard = device->received();
  EXPECT_FALSE(Contains(std::string(heard.begin(), heard.end()), "PBRIGC"));

  DownloadSetup again;
  again.externalPort = device->path();
  ExpectWholeTrack(Download(again), config.tracks[0]);
}

// A stray XOFF before the product reply stops the port's output: the track
// request cannot go out. The stop does not outlive the access: the next one
// configures the port, which starts the output again.
TEST(FlytecDownloadFaults, StrayXoffFailsOneAccessNotTheNext) {
  const simf::InstrumentConfig config = Latest({ShortFlight(60)});
  sim::InstrumentOptions line;
  line.faults.noise = "\x13";
  std::unique_ptr<sim::VirtualInstrument> device = StartOnLine(config, line);
  ASSERT_TRUE(device);
  DownloadSetup run;
  run.externalPort = device->path();
  const Outcome first = Download(run);
  ExpectFailed(first);
  ASSERT_EQ(first.messages.size(), 1u);
  EXPECT_EQ(first.messages[0].text, "E202 COM port write error");

  device->setFaults({});
  ExpectWholeTrack(Download(run), config.tracks[0]);
}

// An abort in the middle of a track leaves the instrument sending the rest
// of it, here for longer than the product data exchange's 10 s: the next
// access of the program waits for the line to fall silent and purges it
// before its first request, and gets the track whole.
TEST(FlytecDownloadFaults, NextAccessAfterAnAbortWaitsForTheLineToFallSilent) {
  const simf::InstrumentConfig config = Latest({ShortFlight(1900)});  // 12 s on the line
  sim::InstrumentOptions line;
  line.baud = simf::kFlytecLineBaud;
  std::unique_ptr<sim::VirtualInstrument> device = StartOnLine(config, line);
  ASSERT_TRUE(device);

  std::ostringstream errors;
  ui::headless::HeadlessUi ui(errors);
  access::MainThreadQueue queue;
  access::AccessManager manager(ui, queue.poster());
  manager.setClock(std::make_shared<sim::FastClock>());
  protocols::flytec::RegisterFlytecTrackDownload(manager.dispatchTable(), {});
  std::vector<std::string> statuses;
  std::optional<access::AccessResult> result;
  auto request = [&] {
    access::AccessRequest r;
    r.accessType = access::AccessType::DownloadTrackLog;
    r.protocolType = core::ProtocolType::FlytecIq;
    r.portName = device->path();
    r.status = [&](std::string_view text) { statuses.emplace_back(text); };
    r.completion = [&](access::AccessResult got) { result = std::move(got); };
    return r;
  };
  auto drainUntil = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      queue.waitAndDrain(std::chrono::milliseconds(5));
    }
    return done();
  };

  ASSERT_EQ(manager.start(request()), 0);
  ASSERT_TRUE(drainUntil([&] {
    return std::find(statuses.begin(), statuses.end(), "Track position 101") != statuses.end();
  }));
  ASSERT_EQ(manager.abort(), 0);
  queue.drain();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->result, -1);
  device->setBaud(0);  // the rest goes on paced; the next replies come at once

  result.reset();
  ASSERT_EQ(manager.start(request()), 0);
  ASSERT_TRUE(drainUntil([&] { return result.has_value(); }));
  manager.waitForWorkers(std::chrono::seconds(5));
  queue.drain();
  EXPECT_TRUE(ui.messages().empty()) << ui.messages().front().caption << ": "
                                     << ui.messages().front().text;
  EXPECT_EQ(result->result, 1);
  const auto* log = std::any_cast<core::TrackLog>(&result->data);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->rawIgc.text, config.tracks[0].igc);
}

// The fault sweep: the line fails, or goes silent, after N bytes (written
// and read together) of a whole exchange, for every N the exchange moves.
// Each time the access fails cleanly: at most one message, one of the
// protocol's, nothing handed over, the port closed. Silence in the middle
// of a track ends the track (that is how every track ends), so what came
// is delivered unsigned: it must be the start of the whole download.
namespace {

struct SweepResult {
  std::set<std::string> messages;  // "" for the quiet failure
  std::int64_t total = 0;
};

void Sweep(const simf::InstrumentConfig& config, std::int64_t from, std::int64_t to,
           std::int64_t step, SweepResult& result) {
  auto runWith = [&](sim::FaultMode mode, std::int64_t n) {
    DownloadSetup run;
    run.config = config;
    run.faultMode = mode;
    run.faultAfter = n;
    return Download(run);
  };
  const Outcome full = runWith(sim::FaultMode::Fail, sim::kNoFault);
  ASSERT_EQ(full.result.result, 1);
  ASSERT_NE(full.log(), nullptr);
  const core::TrackLog fullLog = *full.log();
  result.total = full.bytesPassed;
  ASSERT_GT(result.total, 100);
  if (to < 0 || to > result.total) to = result.total;

  const std::set<std::string> failMessages = {
      "E100 COM port write error", "E103 COM port read error", "E500 COM port write error",
      "E503 COM port read error",  "E202 COM port write error", "E203 COM port read error"};
  const std::set<std::string> silentMessages = {"E101 Serial number request timeout",
                                                "No points detected", "Bad or missing A-record",
                                                "No G-records found"};
  for (sim::FaultMode mode : {sim::FaultMode::Fail, sim::FaultMode::Silent}) {
    for (std::int64_t n = from; n < to; n += step) {
      SCOPED_TRACE((mode == sim::FaultMode::Fail ? "fail after " : "silent after ") +
                   std::to_string(n));
      const Outcome out = runWith(mode, n);
      ASSERT_TRUE(out.completed);
      ASSERT_TRUE(out.tripped);
      ASSERT_EQ(out.portOpens, 1);
      ASSERT_EQ(out.portCloses, 1);
      ASSERT_LE(out.messages.size(), 1u);
      const std::string text = out.messages.empty() ? "" : out.messages[0].text;
      result.messages.insert(text);
      if (out.result.result < 0) {
        ASSERT_FALSE(out.result.data.has_value());
        if (text.empty()) {
          // The one quiet failure: a track list that never came.
          ASSERT_EQ(mode, sim::FaultMode::Silent);
          ASSERT_EQ(out.statuses.back(), "0 tracks in track list found");
        } else {
          ASSERT_EQ((mode == sim::FaultMode::Fail ? failMessages : silentMessages).count(text), 1u)
              << text;
        }
        continue;
      }
      ASSERT_EQ(mode, sim::FaultMode::Silent);
      ASSERT_EQ(out.result.result, 0);
      ASSERT_EQ(text, "No G-records found");
      const core::TrackLog* log = out.log();
      ASSERT_NE(log, nullptr);
      ASSERT_TRUE(fullLog.rawIgc.text.starts_with(log->rawIgc.text));
      ASSERT_LE(log->points.size(), fullLog.points.size());
      ASSERT_TRUE(std::equal(log->points.begin(), log->points.end(), fullLog.points.begin()));
    }
  }
}

simf::InstrumentConfig SweepInstrument(const char* model) {
  simf::SyntheticFlightPlan plan;
  plan.fixes = 3;
  simf::InstrumentConfig config =
      Latest({*simf::StoredTrackFromIgc(simf::SyntheticIgcFlight(plan))});
  config.model = model;
  config.pilot = "P";
  return config;
}

}  // namespace

TEST(FlytecDownloadFaults, SweepOverTheLatestTrackExchange) {
  SweepResult r;
  Sweep(SweepInstrument("COMPETINO"), 0, -1, 1, r);
  for (const char* text : {"E100 COM port write error", "E103 COM port read error",
                           "E202 COM port write error", "E203 COM port read error",
                           "E101 Serial number request timeout", "No points detected",
                           "No G-records found"}) {
    EXPECT_EQ(r.messages.count(text), 1u) << text;
  }
}

TEST(FlytecDownloadFaults, SweepOverTheTrackListExchange) {
  // Every byte up to the end of the list; the list ends by a second of
  // silence, so the listed track's bytes are sampled only.
  const simf::InstrumentConfig config = SweepInstrument("COMPEO+");
  simf::FlytecInstrument device(config);
  const std::int64_t listEnd = static_cast<std::int64_t>(
      proto::ProductDataRequest().size() + device.receive(proto::ProductDataRequest()).size() +
      proto::TrackListRequest().size() + device.receive(proto::TrackListRequest()).size());
  SweepResult r;
  Sweep(config, 0, listEnd, 1, r);
  for (const char* text : {"E500 COM port write error", "E503 COM port read error", ""}) {
    EXPECT_EQ(r.messages.count(text), 1u) << text;
  }
  SweepResult tail;
  Sweep(config, listEnd, -1, 53, tail);
  // (A read of the silence always comes before the track request, so the
  // line fails at a read there: E202 is the latest-track sweep's.)
  EXPECT_EQ(tail.messages.count("E203 COM port read error"), 1u);
}
