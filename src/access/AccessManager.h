#pragma once
// The program's device access: one access at a time, started on a worker
// thread of its own with the routine the dispatch table names, aborted on
// request, shut down at exit. All of it is called on the main thread; the
// routine's texts and completion come back to the main thread through the
// poster given at construction.
//
// An abort asks the routine to stop (the abort flag) and waits up to
// 1000 ms. A routine that returns in time is released by the abort. One that
// does not is abandoned: its block is cut off (nothing it does afterwards
// reaches the program), the access is over for the program at once and
// counts as failed (the last-access-failed flag), and the
// worker releases the block itself (closes the port, frees the data) when
// its routine finally returns.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "access/AccessBlock.h"
#include "access/AccessTypes.h"
#include "access/DebugTrace.h"
#include "access/DispatchTable.h"
#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "ui/Ui.h"

namespace logvane::access {

struct AccessRequest {
  AccessType accessType = AccessType::DownloadTrackLog;
  ProtocolType protocolType = ProtocolType::GarminSerial;
  std::string portName;                 // a device path, up to the system's path limit
  std::uint32_t requestedBaudRate = 0;  // 0 = the protocol's default
  TextCallback status;
  TextCallback instrument;
  ProgressCallback progress;      // may be empty
  CompletionCallback completion;  // may be empty (erase, write pilot data)
  AccessData data;                // passes to the access on a successful start
  std::int32_t count = 0;
};

// Makes the (unopened) serial device of an access.
using DeviceFactory = std::function<std::unique_ptr<platform::SerialDevice>()>;

// Opens the Garmin USB device into block.usbDevice: 0, or -1 after its own report.
using UsbOpener = std::function<int(AccessBlock& block)>;

class AccessManager {
 public:
  static constexpr std::chrono::milliseconds kAbortWait{1000};
  // After an abort the instrument may go on sending what it was asked for:
  // the next access's worker first waits for this much silence on the
  // line, at most for the bound, and purges it.
  static constexpr std::uint32_t kSettleSilenceMs = 200;
  static constexpr std::uint32_t kSettleBoundMs = 10000;

  // messages shows the access layer's own messages and the routines'; post
  // runs a task on the main thread (see MainThreadQueue). Both must outlive
  // the manager.
  AccessManager(ui::MessageBoxes& messages, MainThreadPost post);
  ~AccessManager();
  AccessManager(const AccessManager&) = delete;
  AccessManager& operator=(const AccessManager&) = delete;

  void setDispatchTable(DispatchTable table) { table_ = std::move(table); }
  DispatchTable& dispatchTable() { return table_; }
  // Default: a platform::PosixPort.
  void setDeviceFactory(DeviceFactory factory) { deviceFactory_ = std::move(factory); }
  // Without one, a Garmin USB access is "Unsupported access function".
  void setUsbOpener(UsbOpener opener) { usbOpener_ = std::move(opener); }
  // The clock of the routines' pauses and silence limits (default: the system's).
  void setClock(std::shared_ptr<platform::Clock> clock) { clock_ = std::move(clock); }
  // Called on the main thread when an abort abandons a worker (a batch run
  // posts its failed completion message then).
  void setAbandonHandler(std::function<void()> handler) { abandonHandler_ = std::move(handler); }

  // Clears the trace; the program calls it once at start.
  void initialise();

  // Starts the access: 0 when its worker runs, -1 after the failure was
  // reported (no thread, no open port, no current access remain).
  int start(AccessRequest request);

  // What start refuses before it opens a device: a port name past the
  // system's path limit, access or protocol types out of range, an empty
  // cell of the dispatch table ("Unsupported access function"), a serial
  // port that is missing or may not be opened (the open failure's report).
  // 0, or -1 after the message. A command checks this before it asks or clears
  // anything for the access.
  int checkRequest(const AccessRequest& request);

  // Stops the current access: 0, or -1 ("Port not in use") when none runs.
  // The caller clears its busy flag first.
  int abort();

  // Stops and releases a running access; the program calls it once at exit.
  void shutdown();

  bool running() const;
  bool lastAccessFailed() const { return lastAccessFailed_.load(); }
  void setLastAccessFailed(bool failed) { lastAccessFailed_.store(failed); }

  DebugTrace& trace() { return *trace_; }
  const std::shared_ptr<DebugTrace>& sharedTrace() const { return trace_; }

  // Waits until every worker thread, abandoned ones included, has ended.
  bool waitForWorkers(std::chrono::milliseconds timeout);

 private:
  // A fresh serial device: the test factory's, or the system's port.
  std::unique_ptr<platform::SerialDevice> makeDevice() const;

  struct Shared {
    std::mutex lock;  // the access lock
    std::shared_ptr<AccessBlock> current;
  };
  struct Worker {
    std::thread thread;
    std::shared_ptr<AccessBlock> block;
  };

  static void RunWorker(std::shared_ptr<Shared> shared, std::shared_ptr<AccessBlock> block,
                        Routine routine, bool settleLine);
  // With the access lock held and an access current: stops its worker and
  // releases or abandons its block. True when it was abandoned.
  bool stopCurrent();
  void reapWorkers();

  ui::MessageBoxes& messages_;
  MainThreadPost post_;
  DispatchTable table_;
  DeviceFactory deviceFactory_;
  UsbOpener usbOpener_;
  std::shared_ptr<platform::Clock> clock_;
  std::function<void()> abandonHandler_;
  std::shared_ptr<DebugTrace> trace_;
  std::shared_ptr<Shared> shared_;
  std::vector<Worker> workers_;
  bool starting_ = false;  // the device is being opened (no lock held meanwhile)
  bool lineMayBeBusy_ = false;  // an access was aborted; its instrument may still send
  std::atomic<bool> lastAccessFailed_{false};
};

// The main window's side of the generic batch receiver.
struct BatchHooks {
  std::function<void()> clearBusy;
  // Posts kAccessCompletionMessage with its two parameters.
  std::function<void(int first, int second)> postCompletionMessage;
};

// The completion receiver of batch uploads: a failure sets the
// last-access-failed flag; busy is cleared; the completion message goes out
// with 1 and (1 when the result is 0, else 0).
CompletionCallback BatchUploadReceiver(AccessManager& manager, BatchHooks hooks);

}  // namespace logvane::access
