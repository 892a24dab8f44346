#include "access/AccessBlock.h"

#include "ui/WorkerCalls.h"

#include <string>
#include <utility>
#include <vector>

namespace logvane::access {
namespace {

}  // namespace

AccessBlock::AccessBlock(AccessServices services)
    : services_(std::move(services)), port(PortServices{&messages_, &trace_, &clock(), &abort_}) {}

AccessBlock::~AccessBlock() = default;

ui::Answer AccessBlock::GuardedMessages::showMessage(const ui::Message& message) {
  {
    std::lock_guard lock(block_.gate_);
    // Nothing shows after the abort ("Transfer aborted" is the last word),
    // nor from a worker that was abandoned.
    if (block_.cutOff_ || block_.abortRequested() || !block_.services_.messages) {
      return ui::WithdrawnAnswer(message);
    }
  }
  return block_.services_.messages->showMessage(message);
}

template <class Append>
void AccessBlock::GuardedTrace::append(Append&& append) {
  std::lock_guard lock(block_.gate_);
  if (!block_.cutOff_ && block_.services_.trace) append(*block_.services_.trace);
}

void AccessBlock::GuardedTrace::TraceReset() {
  append([](DebugTrace& t) { t.TraceReset(); });
}
void AccessBlock::GuardedTrace::TraceByte(std::uint8_t byte) {
  append([byte](DebugTrace& t) { t.TraceByte(byte); });
}
void AccessBlock::GuardedTrace::TraceText(std::string_view text) {
  append([text](DebugTrace& t) { t.TraceText(text); });
}
void AccessBlock::GuardedTrace::TraceHex(std::span<const std::uint8_t> bytes) {
  append([bytes](DebugTrace& t) { t.TraceHex(bytes); });
}
void AccessBlock::GuardedTrace::TraceHex32(std::uint32_t value) {
  append([value](DebugTrace& t) { t.TraceHex32(value); });
}

platform::Clock& AccessBlock::clock() {
  return services_.clock ? *services_.clock : platform::SystemClock();
}

void AccessBlock::deliver(std::function<void()> task) {
  {
    std::lock_guard lock(gate_);
    if (cutOff_) return;
    if (services_.post) {
      services_.post(std::move(task));
      return;
    }
  }
  task();
}

void AccessBlock::reportStatus(std::string_view text) {
  if (!services_.status) return;
  deliver([callback = services_.status, text = std::string(text)] { callback(text); });
}

void AccessBlock::reportInstrument(std::string_view text) {
  if (!services_.instrument) return;
  deliver([callback = services_.instrument, text = std::string(text)] { callback(text); });
}

void AccessBlock::reportProgress(const std::optional<ui::Progress>& progress) {
  if (!services_.progress) return;
  deliver([callback = services_.progress, progress] { callback(progress); });
}

void AccessBlock::complete(std::int32_t result, std::int32_t extra, std::int32_t kind) {
  if (completed_.exchange(true)) return;
  reportProgress(std::nullopt);
  if (!services_.completion) return;
  AccessResult r;
  r.result = result;
  r.kind = kind;
  if (result >= 0) {
    r.data = std::move(data);
    r.count = count;
    r.extra = extra;
    data.reset();
    count = 0;
  }
  deliver(
      [callback = services_.completion, r = std::move(r)]() mutable { callback(std::move(r)); });
}

void AccessBlock::release() {
  if (released_) return;
  released_ = true;
  port.close();
  usbDevice.reset();
  data.reset();
  count = 0;
  work_.reset();
}

void AccessBlock::cutOff() {
  std::lock_guard lock(gate_);
  cutOff_ = true;
}

bool AccessBlock::isCutOff() const {
  std::lock_guard lock(gate_);
  return cutOff_;
}

void AccessBlock::markRoutineDone() {
  {
    std::lock_guard lock(life_);
    routineDone_ = true;
  }
  lifeChanged_.notify_all();
}

bool AccessBlock::waitRoutineDone(std::chrono::milliseconds timeout) {
  std::unique_lock lock(life_);
  return lifeChanged_.wait_for(lock, timeout, [this] { return routineDone_; });
}

void AccessBlock::markThreadEnded() {
  {
    std::lock_guard lock(life_);
    threadEnded_ = true;
  }
  lifeChanged_.notify_all();
}

bool AccessBlock::waitThreadEnded(std::chrono::milliseconds timeout) {
  std::unique_lock lock(life_);
  return lifeChanged_.wait_for(lock, timeout, [this] { return threadEnded_; });
}

bool AccessBlock::threadEnded() const {
  std::lock_guard lock(life_);
  return threadEnded_;
}

std::int32_t EstimateRemainingSeconds(const ProgressAnchors& anchors,
                                      std::span<const core::TrackPoint> received,
                                      std::uint32_t nowTick) {
  constexpr double kMaximum = 5999.0;
  const double elapsed = static_cast<double>(nowTick - anchors.startTick);
  const auto n = static_cast<std::int64_t>(received.size());
  double seconds = kMaximum;
  if (anchors.expectedRecords > 0) {
    if (n > 0) {
      seconds = elapsed * static_cast<double>(anchors.expectedRecords - n) * 0.001 /
                static_cast<double>(n);
    }
  } else if (n > 0) {
    const std::int64_t last = received.back().time;
    const std::int64_t first = anchors.firstTrackTime;
    std::int64_t notCovered = first + anchors.trackDuration - last;
    if (notCovered < 0) notCovered = 0;
    const std::int64_t covered = last - first;
    if (covered > 0) {
      seconds = elapsed * static_cast<double>(notCovered) * 0.001 / static_cast<double>(covered);
    }
  }
  if (!(seconds < kMaximum)) return 5999;  // also NaN
  if (seconds < 0.0) return 0;
  return static_cast<std::int32_t>(seconds);
}

std::int32_t RemainingSeconds(AccessBlock& block) {
  std::span<const core::TrackPoint> received;
  if (const auto* points = std::any_cast<std::vector<core::TrackPoint>>(&block.data)) {
    std::size_t n = block.count > 0 ? static_cast<std::size_t>(block.count) : 0;
    if (n > points->size()) n = points->size();
    received = std::span<const core::TrackPoint>(points->data(), n);
  }
  return EstimateRemainingSeconds(block.progress, received, block.tickMs());
}

}  // namespace logvane::access
