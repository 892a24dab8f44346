#pragma once
// The instruments logvane-sim can start.

#include <span>

#include "sim/harness/InstrumentTable.h"

namespace logvane::simapp {

std::span<const sim::InstrumentEntry> Instruments();

}  // namespace logvane::simapp
