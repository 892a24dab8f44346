#include "sim/harness/FaultSweepDevice.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/PosixPort.h"

namespace logvane::sim {

FaultSweepDevice::FaultSweepDevice(std::unique_ptr<platform::SerialDevice> inner, FaultMode mode,
                                   std::int64_t afterBytes, std::shared_ptr<FaultSweepStats> stats,
                                   platform::Clock* clock, std::uint32_t idleFactor)
    : inner_(std::move(inner)),
      mode_(mode),
      after_(std::max<std::int64_t>(afterBytes, 0)),
      stats_(stats ? std::move(stats) : std::make_shared<FaultSweepStats>()),
      clock_(clock),
      idleFactor_(idleFactor > 0 ? idleFactor : 1) {}

int FaultSweepDevice::failed() {
  error_ = EIO;
  return -1;
}

void FaultSweepDevice::trip() {
  tripped_ = true;
  stats_->tripped.store(true);
}

int FaultSweepDevice::open(const std::string& path) {
  stats_->opens.fetch_add(1);
  error_ = 0;
  return inner_->open(path);
}

int FaultSweepDevice::probe(const std::string& path) const { return inner_->probe(path); }

bool FaultSweepDevice::isOpen() const { return inner_->isOpen(); }

int FaultSweepDevice::readLineState() {
  if (tripped_ && mode_ == FaultMode::Fail) return failed();
  error_ = 0;
  return inner_->readLineState();
}

int FaultSweepDevice::applyLineSettings(const platform::LineSettings& settings) {
  if (tripped_ && mode_ == FaultMode::Fail) return failed();
  error_ = 0;
  return inner_->applyLineSettings(settings);
}

int FaultSweepDevice::purge() {
  if (tripped_ && mode_ == FaultMode::Fail) return failed();
  error_ = 0;
  return inner_->purge();
}

int FaultSweepDevice::write(std::span<const std::uint8_t> bytes,
                            std::chrono::milliseconds timeout) {
  error_ = 0;
  if (bytes.empty()) return tripped_ && mode_ == FaultMode::Fail ? failed() : 0;
  if (!tripped_ && static_cast<std::int64_t>(bytes.size()) <= allowance()) {
    const int rc = inner_->write(bytes, timeout);
    if (rc == 0) {
      passed_ += static_cast<std::int64_t>(bytes.size());
      stats_->bytesPassed.store(passed_);
    }
    return rc;
  }
  if (!tripped_) {
    // The first part goes through, then the fault.
    const auto part = static_cast<std::size_t>(allowance());
    if (part > 0 && inner_->write(bytes.first(part), timeout) == 0) {
      passed_ += static_cast<std::int64_t>(part);
      stats_->bytesPassed.store(passed_);
    }
    trip();
  }
  return mode_ == FaultMode::Fail ? failed() : 0;
}

int FaultSweepDevice::read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
  error_ = 0;
  if (!tripped_ && allowance() <= 0 && !buffer.empty()) trip();
  if (tripped_) {
    if (mode_ == FaultMode::Fail) return failed();
    platform::Clock& clock = clock_ ? *clock_ : platform::SystemClock();
    clock.sleepMs(static_cast<std::uint32_t>(timeout.count()));
    return 0;
  }
  const auto room = static_cast<std::size_t>(
      std::min<std::int64_t>(allowance(), static_cast<std::int64_t>(buffer.size())));
  const int n = inner_->read(buffer.first(room), timeout);
  if (n == 0 && clock_ && idleFactor_ > 1) {
    clock_->sleepMs(static_cast<std::uint32_t>(timeout.count()) * (idleFactor_ - 1));
  }
  if (n > 0) {
    passed_ += n;
    stats_->bytesPassed.store(passed_);
  }
  return n;
}

void FaultSweepDevice::clearError() { inner_->clearError(); }

void FaultSweepDevice::close() {
  if (inner_->isOpen()) stats_->closes.fetch_add(1);
  inner_->close();
}

int FaultSweepDevice::lastError() const { return error_ != 0 ? error_ : inner_->lastError(); }

std::function<std::unique_ptr<platform::SerialDevice>()> FaultSweepFactory(
    FaultMode mode, std::int64_t afterBytes, std::shared_ptr<FaultSweepStats> stats,
    platform::Clock* clock, std::uint32_t idleFactor) {
  return [mode, afterBytes, stats = std::move(stats), clock, idleFactor]() {
    return std::unique_ptr<platform::SerialDevice>(std::make_unique<FaultSweepDevice>(
        std::make_unique<platform::PosixPort>(), mode, afterBytes, stats, clock, idleFactor));
  };
}

}  // namespace logvane::sim
