#pragma once
// The instruments logvane-sim can start.

#include <span>
#include <string_view>

#include "sim/harness/InstrumentTable.h"

namespace logvane::simapp {

std::span<const sim::InstrumentEntry> Instruments();
const sim::InstrumentEntry* FindInstrument(std::string_view name);

}  // namespace logvane::simapp
