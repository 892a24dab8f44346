#pragma once
// Virtual instruments: the device side of a protocol on a pseudo-terminal,
// run on a thread of its own. The line can be paced at a baud rate (one
// byte takes ten bit times, as with 8N1) and can misbehave the way a real
// cable and instrument do: noise before a reply, silence, a stream cut off
// in the middle, a byte with flipped bits (a bad checksum), the device
// closing its end.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/harness/PseudoTerminal.h"

namespace logvane::sim {

// Faults of the device's output. Byte positions count every byte the
// device puts on the line from the start (noise included), from 0.
struct FaultPlan {
  std::string noise;                // bytes sent before a reply
  int noiseAtReply = 0;             // which reply gets them (0 = the first); -1 = every reply
  bool silent = false;              // the device reads but never answers
  std::int64_t cutAfterBytes = -1;  // nothing more is sent after this many bytes
  std::int64_t flipByteAt = -1;     // this byte goes out XORed with flipMask
  std::uint8_t flipMask = 0x01;
  std::int64_t closeAfterBytes = -1;  // the device hangs up after this many bytes
};

struct InstrumentOptions {
  std::uint32_t baud = 0;  // pacing of the device's output; 0 = as fast as the terminal takes
  FaultPlan faults;
  bool recordInput = true;        // keep what the device reads, for received()
  bool stripFlowControl = false;  // drop XON (0x11) and XOFF (0x13) from the input
};

// The line as the instrument sees it. Used on the instrument's thread only
// (apart from the thread-safe setters and counters).
class DeviceLink {
 public:
  DeviceLink(PseudoTerminal& terminal, int stopFd, const InstrumentOptions& options);

  // The bytes that arrived within timeout: their count, 0 when none came,
  // -1 when the instrument has to stop (asked to, or the line is closed).
  int read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout);

  // Sends one reply, paced and with the faults applied. False when the line
  // is gone (the instrument should return from serve()).
  bool send(std::span<const std::uint8_t> reply);
  bool send(std::string_view reply);

  // The instrument changes its speed (pacing follows); 0 = unpaced.
  void setBaud(std::uint32_t baud) { baud_.store(baud); }
  std::uint32_t baud() const { return baud_.load(); }

  void setFaults(const FaultPlan& faults);
  // Any thread: the device hangs up at its next read or send.
  void requestClose();
  void requestStop() { stop_.store(true); }
  bool closed() const { return closed_.load(); }

  std::int64_t bytesSent() const { return sent_.load(); }
  int repliesSent() const { return replies_.load(); }
  std::vector<std::uint8_t> received() const;

 private:
  bool mustEnd();
  void hangUp();
  bool writeAll(std::span<const std::uint8_t> bytes);
  bool writePaced(std::span<const std::uint8_t> bytes);

  PseudoTerminal& terminal_;
  int stopFd_;
  bool recordInput_;
  bool stripFlowControl_;
  std::atomic<std::uint32_t> baud_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> closeRequested_{false};
  std::atomic<bool> closed_{false};
  std::atomic<std::int64_t> sent_{0};
  std::atomic<int> replies_{0};
  std::chrono::steady_clock::time_point lineFreeAt_{};
  mutable std::mutex mutex_;  // faults_ and received_
  FaultPlan faults_;
  std::vector<std::uint8_t> received_;
};

// The device side of one instrument family.
class Instrument {
 public:
  virtual ~Instrument() = default;
  // Serves the line until link.read() returns -1 or link.send() false.
  virtual void serve(DeviceLink& link) = 0;
};

// An instrument on a fresh pseudo-terminal, served on its own thread until
// stop() or destruction.
class VirtualInstrument {
 public:
  // Null when no pseudo-terminal could be had (error, when given, says why).
  static std::unique_ptr<VirtualInstrument> Start(std::unique_ptr<Instrument> instrument,
                                                  InstrumentOptions options = {},
                                                  int* error = nullptr);
  ~VirtualInstrument();
  VirtualInstrument(const VirtualInstrument&) = delete;
  VirtualInstrument& operator=(const VirtualInstrument&) = delete;

  // The terminal the program opens as its port.
  const std::string& path() const { return terminal_.path(); }
  int terminalFd() const { return terminal_.terminalFd(); }

  // For the following replies.
  void setFaults(const FaultPlan& faults) { link_->setFaults(faults); }
  void setBaud(std::uint32_t baud) { link_->setBaud(baud); }
  // The device hangs up now (at its next read or send).
  void hangUp() { link_->requestClose(); }

  std::vector<std::uint8_t> received() const { return link_->received(); }
  std::int64_t bytesSent() const { return link_->bytesSent(); }
  // The instrument's serve() has returned.
  bool finished() const { return finished_.load(); }

  void stop();

  class Token {  // only Start() makes one
    Token() = default;
    friend class VirtualInstrument;
  };
  explicit VirtualInstrument(Token) {}

 private:
  PseudoTerminal terminal_;
  int stopFd_ = -1;
  std::unique_ptr<DeviceLink> link_;
  std::unique_ptr<Instrument> instrument_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace logvane::sim
