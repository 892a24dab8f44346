#pragma once
// The serial port of an access: a raw device with the program's policy on
// top. It is opened at the protocol's starting speed and flow control,
// reads return after at most 50 ms, writes are bounded by a per-byte
// time-out, every byte sent or received goes into the trace, and every
// set-up failure is reported with the step's caption and the system's
// reason.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "access/AccessTypes.h"
#include "access/DebugTrace.h"
#include "core/AbortSignal.h"
#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "ui/Ui.h"

namespace logvane::access {

struct PortSettings {
  std::uint32_t baud = 0;
  bool xonXoff = false;
  friend bool operator==(const PortSettings&, const PortSettings&) = default;
};

// The starting speed and flow control of a protocol's port; nothing for
// Garmin USB, which has no serial port.
std::optional<PortSettings> PortSettingsFor(ProtocolType protocol, AccessType access);

struct PortTimeouts {
  std::uint32_t readTotalMs = 50;    // a read returns after at most this long
  std::uint32_t writePerByteMs = 2;  // a write may take this long per byte
};

// 3 ms per byte at 4800 baud, 2 ms at every other speed.
PortTimeouts PortTimeoutsFor(std::uint32_t baud);

// The report of a port that cannot be opened: caption "Opening COM port
// \"name\"", the system's reason for error and where the port is chosen.
void ShowPortOpenFailure(ui::MessageBoxes& messages, std::string_view name, int error);

// What a port reaches of the program. All three must outlive the port.
struct PortServices {
  ui::MessageBoxes* messages = nullptr;
  TraceSink* trace = nullptr;
  platform::Clock* clock = nullptr;  // pauses; null = the system clock
  const core::AbortSignal* abort = nullptr;  // cuts pauses short; null = none
};

class Port {
 public:
  explicit Port(PortServices services);
  ~Port();
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;

  // Opens the named device and configures it at the protocol's starting
  // speed. 0, or -1 after a system-error report, with nothing left open.
  int open(std::unique_ptr<platform::SerialDevice> device, std::string_view name,
           ProtocolType protocol, AccessType access);

  // Line settings and time-outs for the speed (the flow control the port was
  // opened with stays), a purge of both directions, then a 200 ms pause.
  // 0, or -1 after a system-error report.
  int configure(std::uint32_t baud);

  // 0 when all bytes were sent, -1 otherwise (no message: the caller
  // reports). Each byte is traced before it is sent.
  int writeBytes(std::span<const std::uint8_t> bytes);
  // Sends the text up to its end or its first NUL; an empty text sends nothing.
  int writeText(std::string_view text);

  // The bytes that arrived within 50 ms: their count, 0 when none came, -1
  // on a port failure. Received bytes are traced.
  int readChunk(std::span<std::uint8_t> buffer);
  // The same without tracing, for the exchanges whose traffic is too big
  // for the trace.
  int readChunkUntraced(std::span<std::uint8_t> buffer);

  // Discards what is pending in both directions; 0 or -1 after a report.
  int purge();

  // Reads and discards what the instrument still sends until the line has
  // been silent for silenceMs, or boundMs have passed, or the access is
  // aborted; then purges. For the first access after an abort, whose
  // instrument may still be sending what the aborted one asked for. 0, or
  // -1 on a port failure (no message: the routine's first exchange meets
  // the failure and reports it).
  int settle(std::uint32_t silenceMs, std::uint32_t boundMs);

  // Waits the given time, or less when the access is aborted meanwhile;
  // true when it was aborted.
  bool pause(std::uint32_t ms);

  void close();

  bool isOpen() const;
  const std::string& name() const { return name_; }
  std::uint32_t speed() const { return settings_.baud; }
  bool xonXoff() const { return settings_.xonXoff; }
  PortTimeouts timeouts() const { return timeouts_; }
  // The reason of the last failure (an errno value).
  int lastError() const;
  platform::SerialDevice* device() { return device_.get(); }

 private:
  int setupFailed(const std::string& caption);
  int read(std::span<std::uint8_t> buffer, bool traced);

  PortServices services_;
  std::unique_ptr<platform::SerialDevice> device_;
  std::string name_;
  PortSettings settings_;
  PortTimeouts timeouts_;
  int lastError_ = 0;
};

}  // namespace logvane::access
