#pragma once
// One access: the request record a protocol routine works on, on the
// worker thread of its own. A common header (the request, the data, the
// port, the progress anchors) and one working area of the protocol's own.
//
// The block is shared by the access manager and its worker. Everything the
// worker reaches of the program goes through the block: status and
// instrument texts and the completion are posted to the main thread, message
// boxes and trace appends go to the program's. When an abort gives up on a
// worker that does not stop, the block is cut off: from then on nothing the
// worker does reaches the program (texts and the completion are dropped,
// message boxes answer Cancel or No without showing, trace appends vanish),
// and the worker releases the block itself when its routine returns. Once
// the abort is asked for, the routine's message boxes no longer show either
// (they answer Cancel or No), and a front end gives up a question of the
// worker that was still waiting for its thread (ui/WorkerCalls.h).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "access/AccessTypes.h"
#include "access/DebugTrace.h"
#include "access/Port.h"
#include "core/AbortSignal.h"
#include "core/GpsTime.h"
#include "core/TrackLog.h"
#include "platform/Clock.h"
#include "ui/Ui.h"

namespace logvane::access {

// The working area of one protocol (receive buffers, parser state, track
// lists): each protocol derives its own and gets it with workArea<T>().
class WorkArea {
 public:
  virtual ~WorkArea() = default;
};

// A device that is not a serial port (the Garmin USB device); closed when
// the block is released.
class DeviceHandle {
 public:
  virtual ~DeviceHandle() = default;
};

// Inputs of the remaining-time estimate.
struct ProgressAnchors {
  core::GpsTime firstTrackTime = 0;  // start of the track being downloaded, when listed
  std::uint32_t trackDuration = 0;   // its duration in seconds
  std::int32_t expectedRecords = 0;  // records the instrument announced, 0 = unknown
  std::uint32_t startTick = 0;       // tick count when the records began to arrive
};

// What an access reaches of the program.
struct AccessServices {
  ui::MessageBoxes* messages = nullptr;  // must outlive every worker that is not cut off
  std::shared_ptr<DebugTrace> trace;
  MainThreadPost post;                     // empty: callbacks run at once on the calling thread
  std::shared_ptr<platform::Clock> clock;  // empty: the system clock
  TextCallback status;
  TextCallback instrument;
  ProgressCallback progress;      // may be empty
  CompletionCallback completion;  // may be empty
};

class AccessBlock {
 public:
  explicit AccessBlock(AccessServices services);
  ~AccessBlock();
  AccessBlock(const AccessBlock&) = delete;
  AccessBlock& operator=(const AccessBlock&) = delete;

 private:
  // Declared before the port, which points at them.
  class GuardedMessages final : public ui::MessageBoxes {
   public:
    explicit GuardedMessages(AccessBlock& block) : block_(block) {}
    ui::Answer showMessage(const ui::Message& message) override;

   private:
    AccessBlock& block_;
  };
  class GuardedTrace final : public TraceSink {
   public:
    explicit GuardedTrace(AccessBlock& block) : block_(block) {}
    void TraceReset() override;
    void TraceByte(std::uint8_t byte) override;
    void TraceText(std::string_view text) override;
    void TraceHex(std::span<const std::uint8_t> bytes) override;
    void TraceHex32(std::uint32_t value) override;

   private:
    template <class Append>
    void append(Append&& append);
    AccessBlock& block_;
  };

  AccessServices services_;
  core::AbortSignal abort_;  // the abort flag
  mutable std::mutex gate_;  // guards cutOff_ against every delivery
  bool cutOff_ = false;
  GuardedMessages messages_{*this};
  GuardedTrace trace_{*this};

 public:
  // The common header.
  AccessType accessType = AccessType::DownloadWaypoints;
  ProtocolType protocolType = ProtocolType::GarminSerial;
  std::string portName;                 // up to the system's path limit
  std::uint32_t requestedBaudRate = 0;  // 0 = the protocol's own default
  AccessData data;                      // input records, or the result being built
  std::int32_t count = 0;               // records in data
  std::int32_t instrumentCompetitionPilotNumber = -1;
  std::int32_t instrumentCivlPilotNumber = -1;
  ProgressAnchors progress;
  Port port;
  std::unique_ptr<DeviceHandle> usbDevice;

  // The protocol's working area, made on first use.
  template <class Area>
  Area& workArea() {
    if (Area* area = dynamic_cast<Area*>(work_.get())) return *area;
    work_ = std::make_unique<Area>();
    return static_cast<Area&>(*work_);
  }

  // The abort flag: set by the main thread, polled by the routine before
  // every read.
  bool abortRequested() const { return abort_.raised(); }
  void requestAbort() { abort_.raise(); }
  // The same flag for waits that it cuts short.
  const core::AbortSignal& abortSignal() const { return abort_; }

  // The status line and the instrument line (posted to the main thread).
  void reportStatus(std::string_view text);
  void reportInstrument(std::string_view text);
  // The progress bar: the same numbers the status texts are made of;
  // nothing ends it (the completion and the abort do so).
  void reportProgress(const std::optional<ui::Progress>& progress);
  // The routine's message boxes.
  ui::MessageBoxes& messages() { return messages_; }
  // The program's trace.
  TraceSink& trace() { return trace_; }
  platform::Clock& clock();
  std::uint32_t tickMs() { return clock().tickMs(); }

  // Ends the progress and hands the result to the completion receiver,
  // once (later calls are ignored). On success (result >= 0) the data and count pass to the
  // receiver and the block's data field is cleared; on failure no data,
  // count 0 and extra 0 are passed.
  void complete(std::int32_t result, std::int32_t extra = 0, std::int32_t kind = 0);
  bool completed() const { return completed_.load(); }
  bool hasCompletion() const { return static_cast<bool>(services_.completion); }

  // Closes the port and the device, frees the data and the working area.
  // Done once; later calls do nothing. The caller serialises (the access
  // manager holds its lock).
  void release();
  bool released() const { return released_; }

  // Abandonment: after this returns, nothing the worker does reaches the
  // program. A routine that reaches the program by other ways (a modal
  // dialog through a closure bound in by the shell) skips them when
  // isCutOff() is true.
  void cutOff();
  bool isCutOff() const;

  // The worker's life, for the access manager.
  void markRoutineDone();
  bool waitRoutineDone(std::chrono::milliseconds timeout);
  void markThreadEnded();
  bool waitThreadEnded(std::chrono::milliseconds timeout);
  bool threadEnded() const;

 private:
  // Runs task on the main thread unless the block is cut off.
  void deliver(std::function<void()> task);

  std::unique_ptr<WorkArea> work_;
  std::atomic<bool> completed_{false};
  bool released_ = false;

  mutable std::mutex life_;
  std::condition_variable lifeChanged_;
  bool routineDone_ = false;
  bool threadEnded_ = false;
};

// Seconds still to go for a download, 0..5999: from the expected record
// count when the instrument announced one, else from the time the received
// points cover of the listed track. received are the points so far.
std::int32_t EstimateRemainingSeconds(const ProgressAnchors& anchors,
                                      std::span<const core::TrackPoint> received,
                                      std::uint32_t nowTick);

// The same for a block whose data holds the points received so far (a
// std::vector<core::TrackPoint>, count of them valid).
std::int32_t RemainingSeconds(AccessBlock& block);

}  // namespace logvane::access
