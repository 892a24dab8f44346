#include "sim/garmin/GarminSim.h"

#include <cstdlib>
#include <utility>

#include "sim/garmin/ReceiverFiles.h"
#include "sim/harness/BasicInstruments.h"

namespace logvane::sim::garmin {
namespace {

bool ParseNumber(std::string_view text, long max, long& value) {
  const std::string s(text);
  char* end = nullptr;
  value = std::strtol(s.c_str(), &end, 10);
  return end != s.c_str() && *end == '\0' && value >= 0 && value <= max;
}

// "D108" or "108".
bool ParseType(std::string_view text, long& value) {
  if (!text.empty() && (text[0] == 'D' || text[0] == 'd')) text.remove_prefix(1);
  return ParseNumber(text, 999, value);
}

}  // namespace

const char kGarminArgumentsHelp[] =
    "garmin [--product ID] [--version N] [--no-protocol-array] [--waypoint-type D1xx] "
    "[--track-type D30x] [GPX or IGC...]";

std::unique_ptr<Instrument> MakeGarminInstrument(std::shared_ptr<GarminReceiver> receiver) {
  return std::make_unique<ReplyInstrument>([receiver](std::string_view fromHost) {
    const std::vector<std::uint8_t> reply = receiver->receive(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(fromHost.data()), fromHost.size()));
    return std::string(reply.begin(), reply.end());
  });
}

bool ParseGarminArguments(std::span<const std::string_view> args, ReceiverConfig& config,
                          std::string& error) {
  ReceiverStore store;
  bool files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--no-protocol-array") {
      config.sendsProtocolArray = false;
      continue;
    }
    if (arg == "--product" || arg == "--version" || arg == "--waypoint-type" || arg == "--track-type") {
      if (i + 1 >= args.size()) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      const std::string_view value = args[++i];
      long n = 0;
      if (arg == "--product" || arg == "--version") {
        if (!ParseNumber(value, 65535, n)) {
          error = std::string(arg) + " needs a number from 0 to 65535";
          return false;
        }
        (arg == "--product" ? config.productId : config.softwareVersion) = static_cast<std::uint16_t>(n);
      } else if (arg == "--waypoint-type") {
        if (!ParseType(value, n) || !IsReceiverWaypointType(static_cast<int>(n))) {
          error = "--waypoint-type: no waypoint type " + std::string(value);
          return false;
        }
        config.waypointType = static_cast<int>(n);
      } else {
        if (!ParseType(value, n) || !IsReceiverTrackType(static_cast<int>(n))) {
          error = "--track-type: no track point type " + std::string(value);
          return false;
        }
        config.trackType = static_cast<int>(n);
      }
      continue;
    }
    if (arg.starts_with("--")) {
      error = "unknown option " + std::string(arg);
      return false;
    }
    if (!LoadReceiverFile(std::string(arg), store, error)) return false;
    files = true;
  }
  if (!files) store = BuiltInStore();
  config.waypoints = std::move(store.waypoints);
  config.tracks = std::move(store.tracks);
  return true;
}

std::unique_ptr<Instrument> MakeGarminInstrumentFromArguments(std::span<const std::string_view> args,
                                                              std::string& error) {
  ReceiverConfig config;
  if (!ParseGarminArguments(args, config, error)) return nullptr;
  return MakeGarminInstrument(std::make_shared<GarminReceiver>(std::move(config)));
}

}  // namespace logvane::sim::garmin
