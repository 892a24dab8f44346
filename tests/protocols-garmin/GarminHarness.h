#pragma once
// Runs one real Garmin serial access through the access manager on a
// pseudo-terminal against the virtual receiver, and collects what the
// program would see: status texts, message boxes, the completion, and what
// the receiver got.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "access/AccessManager.h"
#include "core/Waypoint.h"
#include "protocols/garmin/Routines.h"
#include "sim/garmin/GarminReceiver.h"
#include "sim/garmin/GarminSim.h"
#include "sim/harness/FastClock.h"
#include "sim/harness/FaultSweepDevice.h"
#include "sim/harness/VirtualInstrument.h"
#include "tests/support/PortAccess.h"

namespace garmin_test {

using namespace logvane;

struct Outcome : logvane::testing::PortAccessOutcome {
  std::vector<sim::garmin::ReceivedPacket> devicePackets;  // what the receiver got

  const core::WaypointList* waypoints() const { return std::any_cast<core::WaypointList>(&result.data); }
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
  std::unique_ptr<sim::VirtualInstrument> device;
  if (run.externalPort.empty()) {
    if (!run.receiver) run.receiver = std::make_shared<sim::garmin::GarminReceiver>(run.config);
    device = sim::VirtualInstrument::Start(sim::garmin::MakeGarminInstrument(run.receiver), run.line);
    if (!device) return out;
  }
  logvane::testing::PortAccess port;
  port.request.accessType = run.access;
  port.request.protocolType = core::ProtocolType::GarminSerial;
  port.request.portName = device ? device->path() : run.externalPort;
  if (!run.upload.empty()) {
    port.request.count = static_cast<std::int32_t>(run.upload.size());
    port.request.data = run.upload;
  }
  port.registerRoutines = [&run](access::DispatchTable& table) {
    protocols::garmin::RegisterGarminSerial(table, run.options);
  };
  port.clock = std::make_shared<sim::FastClock>();
  port.faultMode = run.faultMode;
  port.faultAfter = run.faultAfter;
  port.idleFactor = run.idleFactor;
  port.drainSlice = std::chrono::milliseconds(10);
  port.untilIdle = true;
  if (run.whileRunning)
    port.whileRunning = [&run](access::AccessManager& manager, const logvane::testing::PortAccessOutcome& o) {
      run.whileRunning(manager, static_cast<const Outcome&>(o));
    };
  logvane::testing::RunPortAccess(std::move(port), out);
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
