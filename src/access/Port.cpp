#include "access/Port.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/DeviceGroup.h"

namespace logvane::access {
namespace {

constexpr std::uint32_t kConfigurePauseMs = 200;

// The system's reason, and where the port comes from and how to choose
// another. A refusal for lack of permission adds how this user gets it:
// membership of the group that owns the device.
std::string OpenFailureText(int error, const std::string& name) {
  std::string text = ui::SystemErrorText(error) +
                     "\nThe port is the PortName setting; choose another one with \"Set COM port\".";
  if (error == EACCES || error == EPERM) {
    const std::string group = platform::DeviceGroupName(name);
    const std::string shown = group.empty() ? "<group>" : group;
    text += "\nThis user may not open " + name + ": it belongs to the group \"" + shown +
            "\" (see ls -l " + name + "). Join the group with\n  sudo usermod -aG " + shown +
            " $USER\nand log in again.";
  }
  return text;
}

}  // namespace

std::optional<PortSettings> PortSettingsFor(ProtocolType protocol, AccessType access) {
  const bool trackLog = access == AccessType::DownloadTrackLog;
  switch (protocol) {
    case ProtocolType::GarminSerial:
      return PortSettings{9600, false};
    case ProtocolType::Mlr:
      return PortSettings{4800, false};
    case ProtocolType::TopNavigator:
      return PortSettings{9600, false};
    case ProtocolType::LogIt:
      return PortSettings{4800, false};
    case ProtocolType::FlytecIq:
      return PortSettings{57600, true};
    case ProtocolType::Graviter:
      return PortSettings{4800, false};
    case ProtocolType::Magellan:
      return PortSettings{4800, false};
    case ProtocolType::XcTrainer:
      return PortSettings{trackLog ? 57600u : 9600u, true};
    case ProtocolType::GarminUsb:
      return std::nullopt;
    case ProtocolType::TopNavPwc2002:
      return PortSettings{trackLog ? 57600u : 9600u, false};
    case ProtocolType::XcTrainerMxp:
      return PortSettings{trackLog ? 57600u : 9600u, true};
    case ProtocolType::FlytecIqSeveralTracks:
      return PortSettings{57600, true};
    case ProtocolType::Flymaster:
      return PortSettings{57600, false};
    case ProtocolType::Dsx:
      return PortSettings{9600, false};
    case ProtocolType::MlrFastWaypoints:
      return PortSettings{4800, false};
    case ProtocolType::Mtk:
      return PortSettings{115200, false};
    case ProtocolType::IqBasic:
      return PortSettings{57600, false};
  }
  return std::nullopt;
}

PortTimeouts PortTimeoutsFor(std::uint32_t baud) {
  PortTimeouts t;
  t.writePerByteMs = baud == 4800 ? 3 : 2;
  return t;
}

void ShowPortOpenFailure(ui::MessageBoxes& messages, std::string_view name, int error) {
  const std::string device(name);
  messages.showMessage(ui::Message{OpenFailureText(error, device), "Opening COM port \"" + device + "\"",
                                   ui::Buttons::Ok, ui::Icon::Information, 0});
}

Port::Port(PortServices services) : services_(services) {}

Port::~Port() { close(); }

bool Port::isOpen() const { return device_ && device_->isOpen(); }

int Port::lastError() const { return lastError_; }

int Port::setupFailed(const std::string& caption) {
  lastError_ = device_ ? device_->lastError() : EBADF;
  if (services_.messages) ui::ShowSystemError(*services_.messages, caption, lastError_);
  return -1;
}

int Port::open(std::unique_ptr<platform::SerialDevice> device, std::string_view name,
               ProtocolType protocol, AccessType access) {
  close();
  name_.assign(name);
  const std::optional<PortSettings> settings = PortSettingsFor(protocol, access);
  device_ = std::move(device);
  if (!device_ || !settings) {
    lastError_ = !device_ ? ENOMEM : ENODEV;
    device_.reset();
    if (services_.messages) {
      char caption[160];
      std::snprintf(caption, sizeof caption, "Opening COM port \"%s\"", name_.c_str());
      ui::ShowSystemError(*services_.messages, caption, lastError_);
    }
    return -1;
  }
  settings_ = *settings;
  if (device_->open(name_) != 0) {
    lastError_ = device_->lastError();
    device_.reset();
    if (services_.messages) ShowPortOpenFailure(*services_.messages, name_, lastError_);
    return -1;
  }
  // Driver buffer sizes, the event mask and the I/O events of other
  // platforms have nothing to set here: poll() waits on the descriptor.
  if (configure(settings_.baud) != 0) {
    close();
    return -1;
  }
  return 0;
}

int Port::configure(std::uint32_t baud) {
  if (!device_) {
    lastError_ = EBADF;
    if (services_.messages) ui::ShowSystemError(*services_.messages, "Getting COM port state", EBADF);
    return -1;
  }
  if (device_->readLineState() != 0) return setupFailed("Getting COM port state");
  const PortTimeouts timeouts = PortTimeoutsFor(baud);
  if (device_->applyLineSettings(platform::LineSettings{baud, settings_.xonXoff}) != 0) {
    return setupFailed("Setting COM port state");
  }
  settings_.baud = baud;
  timeouts_ = timeouts;
  if (device_->purge() != 0) return setupFailed("Purging COM port buffers");
  pause(kConfigurePauseMs);
  return 0;
}

int Port::purge() {
  if (!device_ || device_->purge() != 0) return setupFailed("Purging COM port buffers");
  return 0;
}

int Port::settle(std::uint32_t silenceMs, std::uint32_t boundMs) {
  if (!device_) return -1;
  platform::Clock& clock = services_.clock ? *services_.clock : platform::SystemClock();
  const std::uint32_t start = clock.tickMs();
  std::uint32_t lastByte = start;
  std::array<std::uint8_t, 512> discard;
  for (;;) {
    if (services_.abort && services_.abort->raised()) return 0;
    const std::uint32_t now = clock.tickMs();
    if (now - lastByte >= silenceMs || now - start >= boundMs) break;
    const int n = device_->read(discard, std::chrono::milliseconds(timeouts_.readTotalMs));
    if (n < 0) {
      lastError_ = device_->lastError();
      device_->clearError();
      return -1;
    }
    if (n > 0) lastByte = clock.tickMs();
  }
  if (device_->purge() != 0) {
    lastError_ = device_->lastError();
    return -1;
  }
  return 0;
}

int Port::writeBytes(std::span<const std::uint8_t> bytes) {
  if (services_.trace) {
    for (std::uint8_t b : bytes) services_.trace->TraceByte(b);
  }
  if (bytes.empty()) return 0;
  if (!device_) {
    lastError_ = EBADF;
    return -1;
  }
  const auto timeout =
      std::chrono::milliseconds(static_cast<std::int64_t>(timeouts_.writePerByteMs) *
                                static_cast<std::int64_t>(bytes.size()));
  if (device_->write(bytes, timeout) != 0) {
    lastError_ = device_->lastError();
    device_->clearError();
    return -1;
  }
  return 0;
}

int Port::writeText(std::string_view text) {
  const std::size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  return writeBytes(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

int Port::read(std::span<std::uint8_t> buffer, bool traced) {
  if (!device_) {
    lastError_ = EBADF;
    return -1;
  }
  const int n = device_->read(buffer, std::chrono::milliseconds(timeouts_.readTotalMs));
  if (n < 0) {
    lastError_ = device_->lastError();
    device_->clearError();
    return -1;
  }
  if (traced && services_.trace) {
    for (int i = 0; i < n; ++i) services_.trace->TraceByte(buffer[static_cast<std::size_t>(i)]);
  }
  return n;
}

int Port::readChunk(std::span<std::uint8_t> buffer) { return read(buffer, true); }

int Port::readChunkUntraced(std::span<std::uint8_t> buffer) { return read(buffer, false); }

bool Port::pause(std::uint32_t ms) {
  platform::Clock& clock = services_.clock ? *services_.clock : platform::SystemClock();
  if (services_.abort) return clock.sleepUnlessAborted(ms, *services_.abort);
  clock.sleepMs(ms);
  return false;
}

void Port::close() {
  if (device_) {
    device_->close();
    device_.reset();
  }
}

}  // namespace logvane::access
