#pragma once
// One row of logvane-sim's instrument table (apps/logvane-sim/Instruments.cpp).

#include <cstdint>
#include <memory>
#include <string_view>

#include "sim/harness/VirtualInstrument.h"

namespace logvane::sim {

struct InstrumentEntry {
  std::string_view name;         // as given on the command line
  std::string_view description;  // one line for --list
  std::uint32_t baud;            // the line speed it paces at unless told otherwise; 0 = unpaced
  std::unique_ptr<Instrument> (*make)();
};

}  // namespace logvane::sim
