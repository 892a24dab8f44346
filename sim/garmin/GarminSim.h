#pragma once
// The virtual Garmin receiver on the harness's line: the request -> reply
// machine of GarminReceiver served by a ReplyInstrument, and its
// command-line arguments for logvane-sim.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "sim/garmin/GarminReceiver.h"
#include "sim/harness/VirtualInstrument.h"

namespace logvane::sim::garmin {

inline constexpr std::uint32_t kGarminLineBaud = 9600;

// The receiver stays the caller's to look into while it is served.
std::unique_ptr<Instrument> MakeGarminInstrument(std::shared_ptr<GarminReceiver> receiver);

// Reads the receiver's arguments: --product ID, --version N (hundredths:
// 370 is 3.70), --no-protocol-array, --waypoint-type D1xx, --track-type
// D30x, then GPX and IGC files. Without files the built-in waypoints and
// track are stored. False with error set when an argument or file is bad.
bool ParseGarminArguments(std::span<const std::string_view> args, ReceiverConfig& config,
                          std::string& error);

extern const char kGarminArgumentsHelp[];

std::unique_ptr<Instrument> MakeGarminInstrumentFromArguments(std::span<const std::string_view> args,
                                                              std::string& error);

}  // namespace logvane::sim::garmin
