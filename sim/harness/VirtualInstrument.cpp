#include "sim/harness/VirtualInstrument.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace logvane::sim {
namespace {

using Steady = std::chrono::steady_clock;

constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;

}  // namespace

DeviceLink::DeviceLink(PseudoTerminal& terminal, int stopFd, const InstrumentOptions& options)
    : terminal_(terminal),
      stopFd_(stopFd),
      recordInput_(options.recordInput),
      stripFlowControl_(options.stripFlowControl),
      baud_(options.baud),
      faults_(options.faults) {}

void DeviceLink::setFaults(const FaultPlan& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
}

void DeviceLink::requestClose() {
  closeRequested_.store(true);
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
}

std::vector<std::uint8_t> DeviceLink::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void DeviceLink::hangUp() {
  // Let the program take what was sent before the line goes: a hang-up
  // discards the terminal's pending input. Bytes reach that input a moment
  // after the write, so the input has to stay empty for a while (or the
  // program does not read, and the wait ends after a second).
  const auto deadline = Steady::now() + std::chrono::seconds(1);
  auto emptySince = Steady::now();
  while (Steady::now() < deadline && !stop_.load()) {
    int waiting = 0;
    if (::ioctl(terminal_.terminalFd(), FIONREAD, &waiting) != 0) break;
    const auto now = Steady::now();
    if (waiting > 0) {
      emptySince = now;
    } else if (now - emptySince >= std::chrono::milliseconds(20)) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  terminal_.closeMaster();
  closed_.store(true);
}

bool DeviceLink::mustEnd() {
  if (closeRequested_.load() && !closed_.load()) hangUp();
  return stop_.load() || closed_.load();
}

int DeviceLink::read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
  const auto deadline = Steady::now() + timeout;
  for (;;) {
    if (mustEnd()) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
    pollfd fds[2] = {{terminal_.masterFd(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    const int rc = ::poll(fds, 2, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (rc < 0 && errno != EINTR) return -1;
    if (rc <= 0) {
      if (rc == 0) return 0;
      continue;
    }
    if (fds[1].revents & POLLIN) continue;  // stop or hang-up asked: checked above
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(terminal_.masterFd(), buffer.data(), buffer.size());
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) {
        // Nobody holds the terminal open at this moment: wait for the program.
        if (Steady::now() >= deadline) return 0;
        pollfd stop{stopFd_, POLLIN, 0};
        ::poll(&stop, 1, 10);
        continue;
      }
      std::size_t kept = static_cast<std::size_t>(n);
      if (stripFlowControl_) {
        auto end = std::remove_if(buffer.begin(), buffer.begin() + n,
                                  [](std::uint8_t b) { return b == kXon || b == kXoff; });
        kept = static_cast<std::size_t>(end - buffer.begin());
      }
      if (recordInput_) {
        std::lock_guard lock(mutex_);
        received_.insert(received_.end(), buffer.begin(), buffer.begin() + kept);
      }
      if (kept == 0) continue;
      return static_cast<int>(kept);
    }
    if (fds[0].revents & (POLLHUP | POLLERR)) {
      // As above: no program on the line right now.
      if (Steady::now() >= deadline) return 0;
      pollfd stop{stopFd_, POLLIN, 0};
      ::poll(&stop, 1, 10);
      continue;
    }
    if (fds[0].revents & POLLNVAL) return -1;
  }
}

bool DeviceLink::writeAll(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (mustEnd()) return false;
    const ssize_t n = ::write(terminal_.masterFd(), bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // The program does not read: wait for room.
    pollfd fds[2] = {{terminal_.masterFd(), POLLOUT, 0}, {stopFd_, POLLIN, 0}};
    ::poll(fds, 2, 100);
  }
  return true;
}

bool DeviceLink::writePaced(std::span<const std::uint8_t> bytes) {
  const std::uint32_t baud = baud_.load();
  if (baud == 0) return writeAll(bytes);
  // Ten bit times per byte: start bit, eight data bits, stop bit.
  const auto period = std::chrono::nanoseconds(10'000'000'000LL / baud);
  const auto start = std::max(Steady::now(), lineFreeAt_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (mustEnd()) return false;
    const auto now = Steady::now();
    std::size_t due = 0;
    if (now >= start) {
      due =
          std::min<std::size_t>(bytes.size(), static_cast<std::size_t>((now - start) / period) + 1);
    }
    if (due > done) {
      if (!writeAll(bytes.subspan(done, due - done))) return false;
      done = due;
      continue;
    }
    std::this_thread::sleep_until(start + period * static_cast<std::int64_t>(done));
  }
  lineFreeAt_ = start + period * static_cast<std::int64_t>(bytes.size());
  return true;
}

bool DeviceLink::send(std::string_view reply) {
  return send(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(reply.data()),
                                            reply.size()));
}

bool DeviceLink::send(std::span<const std::uint8_t> reply) {
  if (mustEnd()) return false;
  FaultPlan faults;
  {
    std::lock_guard lock(mutex_);
    faults = faults_;
  }
  const int index = replies_.fetch_add(1);
  if (faults.silent) return true;

  std::vector<std::uint8_t> out;
  if (!faults.noise.empty() && (faults.noiseAtReply < 0 || faults.noiseAtReply == index)) {
    out.assign(faults.noise.begin(), faults.noise.end());
  }
  out.insert(out.end(), reply.begin(), reply.end());

  // Apply the faults by stream position: out starts at position first.
  const std::int64_t first = sent_.load();
  std::int64_t keep = static_cast<std::int64_t>(out.size());
  bool hangUpAfter = false;
  if (faults.cutAfterBytes >= 0) {
    keep = std::clamp<std::int64_t>(faults.cutAfterBytes - first, 0, keep);
  }
  if (faults.closeAfterBytes >= 0 && faults.closeAfterBytes - first <= keep) {
    keep = std::max<std::int64_t>(faults.closeAfterBytes - first, 0);
    hangUpAfter = true;
  }
  if (faults.flipByteAt >= first && faults.flipByteAt < first + keep) {
    out[static_cast<std::size_t>(faults.flipByteAt - first)] ^= faults.flipMask;
  }
  out.resize(static_cast<std::size_t>(keep));
  const bool ok = writePaced(out);
  sent_.fetch_add(keep);
  if (hangUpAfter) {
    hangUp();
    return false;
  }
  return ok;
}

std::unique_ptr<VirtualInstrument> VirtualInstrument::Start(std::unique_ptr<Instrument> instrument,
                                                            InstrumentOptions options, int* error) {
  auto v = std::make_unique<VirtualInstrument>(Token{});
  if (v->terminal_.open() != 0) {
    if (error) *error = v->terminal_.error();
    return nullptr;
  }
  v->stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (v->stopFd_ < 0) {
    if (error) *error = errno;
    return nullptr;
  }
  v->link_ = std::make_unique<DeviceLink>(v->terminal_, v->stopFd_, options);
  v->instrument_ = std::move(instrument);
  VirtualInstrument* self = v.get();
  v->thread_ = std::thread([self] {
    if (self->instrument_) self->instrument_->serve(*self->link_);
    self->finished_.store(true);
  });
  return v;
}

VirtualInstrument::~VirtualInstrument() {
  stop();
  if (stopFd_ >= 0) ::close(stopFd_);
}

void VirtualInstrument::stop() {
  if (link_) {
    link_->requestStop();
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
}

}  // namespace logvane::sim
