#pragma once
// The fault sweep: a serial device wrapper that passes the first N bytes
// (written and read, counted together) and then fails every operation, or
// goes silent (writes vanish, reads time out with nothing). A protocol
// test first runs its exchange with kNoFault to learn how many bytes it
// moves, then runs it again for every N below that, in both modes, and
// checks that the routine fails cleanly each time.
//
//   auto stats = std::make_shared<FaultSweepStats>();
//   manager.setDeviceFactory(FaultSweepFactory(FaultMode::Fail, n, stats, clock.get()));

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "platform/Clock.h"
#include "platform/SerialDevice.h"

namespace logvane::sim {

enum class FaultMode { Fail, Silent };

inline constexpr std::int64_t kNoFault = std::numeric_limits<std::int64_t>::max();

// What the sweep device saw; outlives the device (the access frees it).
struct FaultSweepStats {
  std::atomic<std::int64_t> bytesPassed{0};  // bytes that went through
  std::atomic<bool> tripped{false};          // the fault took effect
  std::atomic<int> opens{0};
  std::atomic<int> closes{0};
};

class FaultSweepDevice final : public platform::SerialDevice {
 public:
  // clock: where a silent read waits its time-out (a sim::FastClock makes
  // that instant); null = the system clock. idleFactor (with a clock): a
  // read of the real device that times out with nothing counts idleFactor
  // times its time-out on the clock, so that the silence limits that end
  // a protocol's normal exchange pass quickly too. Safe against a virtual
  // instrument, which answers at once; 1 = real time.
  FaultSweepDevice(std::unique_ptr<platform::SerialDevice> inner, FaultMode mode,
                   std::int64_t afterBytes, std::shared_ptr<FaultSweepStats> stats = {},
                   platform::Clock* clock = nullptr, std::uint32_t idleFactor = 1);

  int open(const std::string& path) override;
  int probe(const std::string& path) const override;
  bool isOpen() const override;
  int readLineState() override;
  int applyLineSettings(const platform::LineSettings& settings) override;
  int purge() override;
  int write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) override;
  int read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;
  void clearError() override;
  void close() override;
  int lastError() const override;

  std::int64_t bytesPassed() const { return passed_; }
  bool tripped() const { return tripped_; }

 private:
  int failed();
  void trip();
  std::int64_t allowance() const { return after_ - passed_; }

  std::unique_ptr<platform::SerialDevice> inner_;
  FaultMode mode_;
  std::int64_t after_;
  std::shared_ptr<FaultSweepStats> stats_;
  platform::Clock* clock_;
  std::uint32_t idleFactor_;
  std::int64_t passed_ = 0;
  bool tripped_ = false;
  int error_ = 0;  // 0: the inner device's error applies
};

// A device factory (for access::AccessManager::setDeviceFactory) that wraps
// a fresh platform::PosixPort.
std::function<std::unique_ptr<platform::SerialDevice>()> FaultSweepFactory(
    FaultMode mode, std::int64_t afterBytes, std::shared_ptr<FaultSweepStats> stats = {},
    platform::Clock* clock = nullptr, std::uint32_t idleFactor = 1);

}  // namespace logvane::sim
