// The logvane-sim program: its command line, the instrument's start on a
// pseudo-terminal and the wait for the signal that ends it.

#include "sim/harness/SimProgram.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/harness/InstrumentTable.h"
#include "sim/harness/VirtualInstrument.h"

namespace logvane::sim {
namespace {

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: logvane-sim [options] INSTRUMENT [instrument arguments]\n"
      "       logvane-sim --list\n"
      "Serves INSTRUMENT on a new pseudo-terminal, prints the terminal's path\n"
      "on the first line and serves until killed. The arguments after the\n"
      "instrument's name are its own (see --list).\n"
      "  --baud N       pace the line at N baud (0 = unpaced; default: the instrument's)\n"
      "  --noise TEXT   send TEXT before the first reply\n"
      "  --noise-every  send the noise before every reply\n"
      "  --silent       never answer\n"
      "  --cut N        send nothing more after N bytes\n"
      "  --flip N       send byte N with its lowest bit inverted\n"
      "  --close N      hang up after N bytes\n",
      out);
}

bool ParseCount(const char* text, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= 0;
}

const InstrumentEntry* FindInstrument(std::span<const InstrumentEntry> instruments,
                                      std::string_view name) {
  for (const InstrumentEntry& entry : instruments) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace

int RunSimProgram(int argc, char** argv, std::span<const InstrumentEntry> instruments) {
  InstrumentOptions options;
  options.recordInput = false;
  bool baudGiven = false;
  const char* name = nullptr;
  std::vector<std::string_view> instrumentArgs;

  for (int i = 1; i < argc; ++i) {
    if (name) {
      instrumentArgs.emplace_back(argv[i]);
      continue;
    }
    const std::string_view arg = argv[i];
    auto needValue = [&](long long& value) {
      if (i + 1 >= argc || !ParseCount(argv[i + 1], value)) {
        std::fprintf(stderr, "logvane-sim: %s needs a number\n", argv[i]);
        return false;
      }
      ++i;
      return true;
    };
    long long value = 0;
    if (arg == "--list") {
      for (const InstrumentEntry& entry : instruments) {
        std::printf("%-12.*s %.*s\n", static_cast<int>(entry.name.size()), entry.name.data(),
                    static_cast<int>(entry.description.size()), entry.description.data());
        if (!entry.argumentsHelp.empty()) {
          std::printf("%-12s usage: %.*s\n", "", static_cast<int>(entry.argumentsHelp.size()),
                      entry.argumentsHelp.data());
        }
      }
      return 0;
    } else if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return 0;
    } else if (arg == "--baud") {
      if (!needValue(value)) return 2;
      options.baud = static_cast<std::uint32_t>(value);
      baudGiven = true;
    } else if (arg == "--noise") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "logvane-sim: --noise needs a text\n");
        return 2;
      }
      options.faults.noise = argv[++i];
    } else if (arg == "--noise-every") {
      options.faults.noiseAtReply = -1;
    } else if (arg == "--silent") {
      options.faults.silent = true;
    } else if (arg == "--cut") {
      if (!needValue(value)) return 2;
      options.faults.cutAfterBytes = value;
    } else if (arg == "--flip") {
      if (!needValue(value)) return 2;
      options.faults.flipByteAt = value;
    } else if (arg == "--close") {
      if (!needValue(value)) return 2;
      options.faults.closeAfterBytes = value;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "logvane-sim: unknown option %s\n", argv[i]);
      PrintUsage(stderr);
      return 2;
    } else {
      name = argv[i];
    }
  }
  if (!name) {
    PrintUsage(stderr);
    return 2;
  }
  const InstrumentEntry* entry = FindInstrument(instruments, name);
  if (!entry) {
    std::fprintf(stderr, "logvane-sim: no instrument \"%s\" (see --list)\n", name);
    return 2;
  }
  if (!baudGiven) options.baud = entry->baud;
  std::string argumentError;
  std::unique_ptr<Instrument> device = entry->make(instrumentArgs, argumentError);
  if (!device) {
    std::fprintf(stderr, "logvane-sim: %s: %s\n", name, argumentError.c_str());
    return 2;
  }

  // The signals that end the run are taken by sigwait() below; every thread
  // started from here inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  int error = 0;
  auto instrument = VirtualInstrument::Start(std::move(device), options, &error);
  if (!instrument) {
    std::fprintf(stderr, "logvane-sim: no pseudo-terminal: %s\n", std::strerror(error));
    return 1;
  }
  std::printf("%s\n", instrument->path().c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  instrument->stop();
  return 0;
}

}  // namespace logvane::sim
