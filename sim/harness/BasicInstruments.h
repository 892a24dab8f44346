#pragma once
// Instruments every protocol can build on: a request -> reply machine on
// the line, and the echo instrument that tests the harness itself.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sim/harness/VirtualInstrument.h"

namespace logvane::sim {

// Feeds every chunk the host sends to respond() and sends what it returns
// (nothing when it returns an empty text).
class ReplyInstrument final : public Instrument {
 public:
  using Respond = std::function<std::string(std::string_view fromHost)>;
  explicit ReplyInstrument(Respond respond);
  void serve(DeviceLink& link) override;

 private:
  Respond respond_;
};

// Sends back every byte it receives.
std::unique_ptr<Instrument> MakeEchoInstrument();

}  // namespace logvane::sim
