// The table of virtual instruments: one row per instrument, its maker
// living with its family under sim/<family>/.

#include "apps/logvane-sim/Instruments.h"

#include "sim/flytec/FlytecSim.h"
#include "sim/harness/BasicInstruments.h"

namespace logvane::simapp {
namespace {

const sim::InstrumentEntry kInstruments[] = {
    {"echo", "sends back every byte it receives", 0, &sim::MakeEchoInstrument},
    {"flytec", "Flytec/Brauniger IQ (Compeo+) with two stored flights", sim::flytec::kFlytecLineBaud,
     &sim::flytec::MakeDefaultFlytecInstrument},
};

}  // namespace

std::span<const sim::InstrumentEntry> Instruments() { return kInstruments; }

const sim::InstrumentEntry* FindInstrument(std::string_view name) {
  for (const sim::InstrumentEntry& entry : kInstruments) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace logvane::simapp
