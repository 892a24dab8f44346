#include "sim/harness/BasicInstruments.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>

namespace logvane::sim {

ReplyInstrument::ReplyInstrument(Respond respond) : respond_(std::move(respond)) {}

void ReplyInstrument::serve(DeviceLink& link) {
  std::array<std::uint8_t, 512> buffer;
  for (;;) {
    const int n = link.read(buffer, std::chrono::milliseconds(100));
    if (n < 0) return;
    if (n == 0) continue;
    const std::string reply = respond_(std::string_view(
        reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n)));
    if (!reply.empty() && !link.send(reply)) return;
  }
}

std::unique_ptr<Instrument> MakeEchoInstrument() {
  return std::make_unique<ReplyInstrument>(
      [](std::string_view fromHost) { return std::string(fromHost); });
}

}  // namespace logvane::sim
