#pragma once
// Runs the real Flytec track download through the access manager on a
// pseudo-terminal against the virtual instrument, and collects what the
// program would see: status texts, message boxes, the completion.

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "access/AccessManager.h"
#include "core/GpsTime.h"
#include "core/TrackLog.h"
#include "protocols/flytec/TrackDownload.h"
#include "sim/flytec/FlytecInstrument.h"
#include "sim/flytec/FlytecSim.h"
#include "sim/harness/FastClock.h"
#include "sim/harness/FaultSweepDevice.h"
#include "sim/harness/VirtualInstrument.h"
#include "tests/support/PortAccess.h"

namespace flytec_test {

using namespace logvane;

inline std::string ReadShared(const std::string& name) {
  std::ifstream file(std::string(LOGVANE_SHARED_DATA) + "/igc/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline sim::flytec::StoredTrack SharedTrack(const std::string& name) {
  std::optional<sim::flytec::StoredTrack> t = sim::flytec::StoredTrackFromIgc(ReadShared(name));
  return t ? *t : sim::flytec::StoredTrack{};
}

struct Outcome : logvane::testing::PortAccessOutcome {
  std::vector<std::uint8_t> deviceReceived;  // what the instrument read
  std::string deviceReceivedText() const {
    return std::string(deviceReceived.begin(), deviceReceived.end());
  }
};

struct DownloadSetup {
  sim::flytec::InstrumentConfig config;
  sim::InstrumentOptions line;
  protocols::flytec::FlytecDownloadOptions download;
  // Another routine of the family instead of the track download.
  core::ProtocolType protocol = core::ProtocolType::FlytecIq;
  std::function<void(access::DispatchTable&)> registerRoutines;
  // The port is a PosixPort in the fault sweep's wrapper, which also counts
  // what passed and whether the port was closed again.
  sim::FaultMode faultMode = sim::FaultMode::Fail;
  std::int64_t faultAfter = sim::kNoFault;
  // Pauses and the waits of silent fault devices take no time on it (a test
  // of what happens during a pause gives the system clock instead).
  std::shared_ptr<platform::Clock> clock = std::make_shared<sim::FastClock>();
  // What a silent read counts on that clock (more: the silences that end
  // a track pass sooner).
  std::uint32_t idleFactor = 1;
  // A port served by someone else (logvane-sim); empty: a virtual
  // instrument with the config above is started.
  std::string externalPort;
  // Called on the test's thread after every drained batch of main-thread tasks.
  std::function<void(access::AccessManager&, const Outcome&)> whileRunning;
};

inline Outcome Download(DownloadSetup run) {
  Outcome out;
  int error = 0;
  std::unique_ptr<sim::VirtualInstrument> device;
  if (run.externalPort.empty()) {
    device = sim::VirtualInstrument::Start(sim::flytec::MakeFlytecInstrument(run.config), run.line,
                                           &error);
    if (!device) return out;
  }
  logvane::testing::PortAccess port;
  port.request.accessType = access::AccessType::DownloadTrackLog;
  port.request.protocolType = run.protocol;
  port.request.portName = device ? device->path() : run.externalPort;
  port.registerRoutines = [&run](access::DispatchTable& table) {
    if (run.registerRoutines) return run.registerRoutines(table);
    protocols::flytec::RegisterFlytecTrackDownload(table, run.download);
  };
  port.clock = run.clock;
  port.idleFactor = run.idleFactor;
  port.faultMode = run.faultMode;
  port.faultAfter = run.faultAfter;
  port.drainSlice = std::chrono::milliseconds(20);
  if (run.whileRunning)
    port.whileRunning = [&run](access::AccessManager& manager, const logvane::testing::PortAccessOutcome& o) {
      run.whileRunning(manager, static_cast<const Outcome&>(o));
    };
  logvane::testing::RunPortAccess(std::move(port), out);
  if (device) {
    out.deviceReceived = device->received();
    device->stop();
  }
  return out;
}

// The points an IGC text stands for, worked out directly from its B records
// (positions as fractional Semicircles).
struct ExpectedPoint {
  core::GpsTime time;
  double latitude;
  double longitude;
  std::int32_t pressureAltitude;
  std::int32_t gpsAltitude;
};

inline std::vector<ExpectedPoint> ExpectedPoints(const std::string& igc) {
  std::vector<ExpectedPoint> points;
  std::istringstream lines(igc);
  std::string line;
  core::GpsTime midnight = 0;
  long previous = -1;
  long days = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string ddmmyy;
    if (line.rfind("HFDTEDATE:", 0) == 0) ddmmyy = line.substr(10, 6);
    else if (line.rfind("HFDTE", 0) == 0) ddmmyy = line.substr(5, 6);
    if (!ddmmyy.empty()) {
      core::CalendarTime c;
      c.day = static_cast<std::uint16_t>(std::stoi(ddmmyy.substr(0, 2)));
      c.month = static_cast<std::uint16_t>(std::stoi(ddmmyy.substr(2, 2)));
      c.year = static_cast<std::uint16_t>(2000 + std::stoi(ddmmyy.substr(4, 2)));
      midnight = core::CalendarToGpsTime(c);
    }
    if (line.empty() || line[0] != 'B') continue;
    const long tod = std::stol(line.substr(1, 2)) * 3600 + std::stol(line.substr(3, 2)) * 60 +
                     std::stol(line.substr(5, 2));
    if (previous >= 0 && previous >= tod + 3600) ++days;
    previous = tod;
    auto angle = [&](std::size_t pos, std::size_t width, char negative) {
      const double deg = std::stod(line.substr(pos, width)) +
                         std::stod(line.substr(pos + width, 2)) / 60.0 +
                         std::stod(line.substr(pos + width + 2, 3)) / 60000.0;
      return (line[pos + width + 5] == negative ? -deg : deg) * 2147483648.0 / 180.0;
    };
    ExpectedPoint p;
    p.time = midnight + static_cast<core::GpsTime>(days * 86400 + tod);
    p.latitude = angle(7, 2, 'S');
    p.longitude = angle(15, 3, 'W');
    p.pressureAltitude = std::stoi(line.substr(25, 5));
    p.gpsAltitude = std::stoi(line.substr(30, 5)) * 10;
    points.push_back(p);
  }
  return points;
}

}  // namespace flytec_test
