#pragma once
// Runs one real Garmin serial access through the access manager on a
// pseudo-terminal against the virtual receiver, and collects what the
// program would see: status texts, message boxes, the completion, and what
// the receiver got.

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "access/AccessManager.h"
#include "access/MainThreadQueue.h"
#include "core/TrackLog.h"
#include "core/Waypoint.h"
#include "protocols/garmin/Routines.h"
#include "sim/garmin/GarminReceiver.h"
#include "sim/garmin/GarminSim.h"
#include "sim/harness/FastClock.h"
#include "sim/harness/FaultSweepDevice.h"
#include "sim/harness/VirtualInstrument.h"
#include "ui/headless/HeadlessUi.h"

namespace garmin_test {

using namespace logvane;

struct Outcome {
  bool started = false;
  bool completed = false;
  access::AccessResult result;
  std::vector<std::string> statuses;
  std::vector<std::string> instrumentTexts;
  std::vector<ui::Message> messages;
  std::vector<sim::garmin::ReceivedPacket> devicePackets;  // what the receiver got
  int portOpens = 0;
  int portCloses = 0;
  std::int64_t bytesPassed = 0;
  bool tripped = false;

  const core::TrackLog* log() const { return std::any_cast<core::TrackLog>(&result.data); }
  const core::WaypointList* waypoints() const { return std::any_cast<core::WaypointList>(&result.data); }
  bool sawStatus(const std::string& text) const {
    for (const auto& s : statuses)
      if (s == text) return true;
    return false;
  }
  // Commands (packet 10) the receiver got, in order.
  std::vector<int> deviceCommands() const {
    std::vector<int> out;
    for (const auto& p : devicePackets)
      if (p.id == 10 && p.data.size() >= 2) out.push_back(p.data[0] | p.data[1] << 8);
    return out;
  }
  std::string messageText() const { return messages.empty() ? std::string() : messages.front().text; }
};

struct Exchange {
  sim::garmin::ReceiverConfig config;
  sim::InstrumentOptions line;  // unpaced unless a test paces it
  access::AccessType access = access::AccessType::DownloadTrackLog;
  std::vector<core::Waypoint> upload;  // input of the uploads
  protocols::garmin::TransferOptions options;
  sim::FaultMode faultMode = sim::FaultMode::Fail;
  std::int64_t faultAfter = sim::kNoFault;
  // A silent read counts this many times its 50 ms, so the 5 s time-outs pass quickly.
  std::uint32_t idleFactor = 25;
  std::shared_ptr<sim::garmin::GarminReceiver> receiver;  // made from config when empty
  // A port served by someone else (logvane-sim); empty: a virtual receiver
  // made from receiver or config is started.
  std::string externalPort;
  // Wait until the receiver has taken the host's last packets (an abort
  // command) before it stops.
  bool settle = false;
  // Called with the manager while the access runs (to abort it).
  std::function<void(access::AccessManager&, const Outcome&)> whileRunning;
};

inline Outcome RunExchange(Exchange run) {
  Outcome out;
  std::ostringstream printed;
  ui::headless::HeadlessUi ui(printed);
  access::MainThreadQueue queue;
  std::unique_ptr<sim::VirtualInstrument> device;
  if (run.externalPort.empty()) {
    if (!run.receiver) run.receiver = std::make_shared<sim::garmin::GarminReceiver>(run.config);
    device = sim::VirtualInstrument::Start(sim::garmin::MakeGarminInstrument(run.receiver), run.line);
    if (!device) return out;
  }
  auto clock = std::make_shared<sim::FastClock>();
  {
    access::AccessManager manager(ui, queue.poster());
    manager.setClock(clock);
    auto stats = std::make_shared<sim::FaultSweepStats>();
    manager.setDeviceFactory(
        sim::FaultSweepFactory(run.faultMode, run.faultAfter, stats, clock.get(), run.idleFactor));
    protocols::garmin::RegisterGarminSerial(manager.dispatchTable(), run.options);
    access::AccessRequest request;
    request.accessType = run.access;
    request.protocolType = core::ProtocolType::GarminSerial;
    request.portName = device ? device->path() : run.externalPort;
    if (!run.upload.empty()) {
      request.count = static_cast<std::int32_t>(run.upload.size());
      request.data = run.upload;
    }
    request.status = [&](std::string_view text) { out.statuses.emplace_back(text); };
    request.instrument = [&](std::string_view text) { out.instrumentTexts.emplace_back(text); };
    request.completion = [&](access::AccessResult r) {
      out.result = std::move(r);
      out.completed = true;
    };
    out.started = manager.start(std::move(request)) == 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (out.started && !out.completed && manager.running() &&
           std::chrono::steady_clock::now() < deadline) {
      queue.waitAndDrain(std::chrono::milliseconds(10));
      if (run.whileRunning) run.whileRunning(manager, out);
    }
    manager.waitForWorkers(std::chrono::seconds(10));
    queue.drain();
    out.portOpens = stats->opens.load();
    out.portCloses = stats->closes.load();
    out.bytesPassed = stats->bytesPassed.load();
    out.tripped = stats->tripped.load();
  }
  queue.drain();
  out.messages = ui.messages();
  if (device) {
    std::size_t seen = run.receiver->packets().size();
    for (int quiet = 0, tries = 0; run.settle && quiet < 3 && tries < 50; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const std::size_t now = run.receiver->packets().size();
      quiet = now == seen ? quiet + 1 : 0;
      seen = now;
    }
    device->stop();
    out.devicePackets = run.receiver->packets();
  }
  return out;
}

// Semicircles of degrees, as the receiver stores them.
inline std::int32_t Semis(double degrees) {
  return static_cast<std::int32_t>(degrees * 2147483648.0 / 180.0);
}

}  // namespace garmin_test
