#pragma once
// The virtual Flytec/IQ instrument on the harness's line: the request ->
// reply machine of FlytecInstrument served by a ReplyInstrument, and its
// command-line arguments for logvane-sim.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "sim/flytec/FlytecInstrument.h"
#include "sim/harness/VirtualInstrument.h"

namespace logvane::sim::flytec {

inline constexpr std::uint32_t kFlytecLineBaud = 57600;

std::unique_ptr<Instrument> MakeFlytecInstrument(InstrumentConfig config);

// The instrument logvane-sim starts without arguments: a Compeo+ holding
// two short made-up flights.
std::unique_ptr<Instrument> MakeDefaultFlytecInstrument();

// Reads the instrument's arguments: --model M, --version V, --pilot P,
// --serial S, --flow-control N (an XOFF XON pair every N bytes), then the
// IGC files of the stored tracks (the first is track 0, the latest flight).
// Without files the two made-up flights are stored. False with error set
// when an argument or a file is bad.
bool ParseFlytecArguments(std::span<const std::string_view> args, InstrumentConfig& config,
                          std::string& error);

extern const char kFlytecArgumentsHelp[];

// The instrument logvane-sim makes from its arguments (see ParseFlytecArguments).
std::unique_ptr<Instrument> MakeFlytecInstrumentFromArguments(std::span<const std::string_view> args,
                                                              std::string& error);

}  // namespace logvane::sim::flytec
