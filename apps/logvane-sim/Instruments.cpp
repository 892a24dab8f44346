// The table of virtual instruments: one row per instrument, its maker
// living with its family under sim/<family>/.

#include "apps/logvane-sim/Instruments.h"

#include "sim/flytec/FlytecSim.h"
#include "sim/garmin/GarminSim.h"
#include "sim/harness/BasicInstruments.h"

namespace logvane::simapp {
namespace {

std::unique_ptr<sim::Instrument> MakeEcho(std::span<const std::string_view> args,
                                          std::string& error) {
  if (!args.empty()) {
    error = "echo takes no arguments";
    return nullptr;
  }
  return sim::MakeEchoInstrument();
}

const sim::InstrumentEntry kInstruments[] = {
    {"echo", "sends back every byte it receives", 0, &MakeEcho, ""},
    {"flytec", "Flytec/Brauniger IQ family; stored flights from IGC files", sim::flytec::kFlytecLineBaud,
     &sim::flytec::MakeFlytecInstrumentFromArguments, sim::flytec::kFlytecArgumentsHelp},
    {"garmin", "Garmin receiver (serial); waypoints and tracks from GPX or IGC files",
     sim::garmin::kGarminLineBaud, &sim::garmin::MakeGarminInstrumentFromArguments,
     sim::garmin::kGarminArgumentsHelp},
};

}  // namespace

std::span<const sim::InstrumentEntry> Instruments() { return kInstruments; }

}  // namespace logvane::simapp
