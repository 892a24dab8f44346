#pragma once
// One row of logvane-sim's instrument table (apps/logvane-sim/Instruments.cpp).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "sim/harness/VirtualInstrument.h"

namespace logvane::sim {

struct InstrumentEntry {
  std::string_view name;         // as given on the command line
  std::string_view description;  // one line for --list
  std::uint32_t baud;            // the line speed it paces at unless told otherwise; 0 = unpaced
  // Makes the instrument from the arguments that follow its name on the
  // command line; nothing, with error set, when they are bad.
  std::unique_ptr<Instrument> (*make)(std::span<const std::string_view> args, std::string& error);
  std::string_view argumentsHelp;  // for --help; empty when it takes none
};

}  // namespace logvane::sim
