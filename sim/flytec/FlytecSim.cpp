#include "sim/flytec/FlytecSim.h"

#include <cstdlib>
#include <utility>

#include "sim/flytec/SyntheticFlight.h"
#include "sim/harness/BasicInstruments.h"

namespace logvane::sim::flytec {
namespace {

void AddDemoTracks(InstrumentConfig& config) {
  SyntheticFlightPlan later;
  later.startSecondOfDay = 13 * 3600;
  later.fixes = 900;
  SyntheticFlightPlan earlier;
  earlier.startSecondOfDay = 9 * 3600 + 30 * 60;
  earlier.fixes = 600;
  config.tracks.push_back(*StoredTrackFromIgc(SyntheticIgcFlight(later)));
  config.tracks.push_back(*StoredTrackFromIgc(SyntheticIgcFlight(earlier)));
}

}  // namespace

const char kFlytecArgumentsHelp[] =
    "flytec [--model M] [--version V] [--pilot P] [--serial S] [--flow-control N] [IGC...]";

std::unique_ptr<Instrument> MakeFlytecInstrument(InstrumentConfig config) {
  auto device = std::make_shared<FlytecInstrument>(std::move(config));
  return std::make_unique<ReplyInstrument>(
      [device](std::string_view fromHost) { return device->receive(fromHost); });
}

std::unique_ptr<Instrument> MakeDefaultFlytecInstrument() {
  InstrumentConfig config;
  AddDemoTracks(config);
  return MakeFlytecInstrument(std::move(config));
}

bool ParseFlytecArguments(std::span<const std::string_view> args, InstrumentConfig& config,
                          std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    std::string* field = arg == "--model"     ? &config.model
                         : arg == "--version" ? &config.version
                         : arg == "--pilot"   ? &config.pilot
                         : arg == "--serial"  ? &config.serial
                                              : nullptr;
    if (field || arg == "--flow-control") {
      if (i + 1 >= args.size()) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      const std::string value(args[++i]);
      if (field) {
        *field = value;
        continue;
      }
      char* end = nullptr;
      const unsigned long every = std::strtoul(value.c_str(), &end, 10);
      if (end == value.c_str() || *end != '\0') {
        error = "--flow-control needs a number";
        return false;
      }
      config.flowControlEvery = every;
      continue;
    }
    if (arg.starts_with("--")) {
      error = "unknown option " + std::string(arg);
      return false;
    }
    std::optional<StoredTrack> track = LoadIgcTrack(std::string(arg), error);
    if (!track) return false;
    if (config.tracks.size() == 100) {
      error = "at most 100 tracks";
      return false;
    }
    config.tracks.push_back(std::move(*track));
  }
  if (config.tracks.empty()) AddDemoTracks(config);
  return true;
}

std::unique_ptr<Instrument> MakeFlytecInstrumentFromArguments(std::span<const std::string_view> args,
                                                              std::string& error) {
  InstrumentConfig config;
  if (!ParseFlytecArguments(args, config, error)) return nullptr;
  return MakeFlytecInstrument(std::move(config));
}

}  // namespace logvane::sim::flytec
