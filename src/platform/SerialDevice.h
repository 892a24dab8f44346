#pragma once
// A raw serial device: the few operations an instrument conversation needs,
// without any policy (speeds by protocol, time-outs, tracing, messages are
// the access layer's). Implemented by PosixPort; test wrappers (fault
// injection) implement it around another device.
//
// Every operation returns 0 (or a count) for success and -1 for failure;
// lastError() then holds the errno value that says why.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace logvane::platform {

struct LineSettings {
  std::uint32_t baud = 9600;
  bool xonXoff = false;  // software flow control in both directions, XON 0x11, XOFF 0x13
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Opens the device for reading and writing, exclusively.
  virtual int open(const std::string& path) = 0;
  // Tells, without opening it, whether path names a device this program
  // may open: 0, or the errno value that says why not. An open can still
  // fail afterwards (another program holds the device).
  virtual int probe(const std::string& path) const = 0;
  virtual bool isOpen() const = 0;
  // Reads the device's current line settings (kept as the base of the next apply).
  virtual int readLineState() = 0;
  // Raw 8 data bits, no parity, one stop bit, no hardware flow control, the
  // given speed and software flow control, DTR and RTS raised.
  virtual int applyLineSettings(const LineSettings& settings) = 0;
  // Discards everything pending in both directions.
  virtual int purge() = 0;
  // Sends all bytes, waiting at most timeout for the device to take them; 0
  // when all were taken, -1 otherwise (ETIMEDOUT when the time ran out).
  virtual int write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds timeout) = 0;
  // Returns the bytes that arrive within timeout (returning as soon as some
  // are there): their count, 0 when none came, -1 on failure (EIO when the
  // line is gone).
  virtual int read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;
  // Clears a latched line error so that the next operation can proceed.
  virtual void clearError() = 0;
  virtual void close() = 0;
  virtual int lastError() const = 0;
};

}  // namespace logvane::platform
