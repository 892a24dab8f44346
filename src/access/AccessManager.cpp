#include "access/AccessManager.h"

#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

#include "core/PathLimit.h"
#include "core/TrackLog.h"
#include "platform/PosixPort.h"
#include "ui/WorkerCalls.h"

namespace logvane::access {
namespace {

constexpr char kAccessCaption[] = "GPS access";

}  // namespace

AccessManager::AccessManager(ui::MessageBoxes& messages, MainThreadPost post)
    : messages_(messages),
      post_(std::move(post)),
      trace_(std::make_shared<DebugTrace>()),
      shared_(std::make_shared<Shared>()) {}

AccessManager::~AccessManager() { shutdown(); }

void AccessManager::initialise() { trace_->TraceReset(); }

bool AccessManager::running() const {
  std::lock_guard lock(shared_->lock);
  return shared_->current != nullptr;
}

void AccessManager::RunWorker(std::shared_ptr<Shared> shared, std::shared_ptr<AccessBlock> block,
                              Routine routine, bool settleLine) {
  try {
    const ui::WorkerCallScope calls(block->abortSignal());
    if (settleLine) block->port.settle(kSettleSilenceMs, kSettleBoundMs);
    routine(*block);
  } catch (...) {
    // A routine reports its own failures; one that escapes still ends the
    // access as failed below.
  }
  try {
    // Every access completes once, so that its receiver clears the busy flag.
    if (!block->completed()) block->complete(-1);
  } catch (...) {
  }
  block->markRoutineDone();
  {
    std::lock_guard lock(shared->lock);
    block->release();  // nothing when an abort released it already
    if (shared->current == block) shared->current.reset();
  }
  block->markThreadEnded();
}

std::unique_ptr<platform::SerialDevice> AccessManager::makeDevice() const {
  return deviceFactory_ ? deviceFactory_() : std::make_unique<platform::PosixPort>();
}

int AccessManager::checkRequest(const AccessRequest& request) {
  if (request.portName.size() > core::kPathMax) {
    // A cut name would open another device, or none.
    ui::ShowError(messages_, "Too long port name (at most " + std::to_string(core::kPathMax) +
                                 " characters)", kAccessCaption);
    return -1;
  }
  if (!DispatchTable::InRange(request.accessType)) {
    ui::ShowError(messages_, "Bad access type", kAccessCaption);
    return -1;
  }
  if (!DispatchTable::InRange(request.protocolType)) {
    ui::ShowError(messages_, "Bad protocol type", kAccessCaption);
    return -1;
  }
  const bool usb = request.protocolType == ProtocolType::GarminUsb;
  if (!table_.has(request.accessType, request.protocolType) || (usb && !usbOpener_)) {
    ui::ShowError(messages_, "Unsupported access function", kAccessCaption);
    return -1;
  }
  if (!usb) {
    // A port that is missing or refused is known before anything is asked.
    const std::unique_ptr<platform::SerialDevice> device = makeDevice();
    const int error = device ? device->probe(request.portName) : ENOMEM;
    if (error != 0) {
      ShowPortOpenFailure(messages_, request.portName, error);
      return -1;
    }
  }
  return 0;
}

int AccessManager::start(AccessRequest request) {
  reapWorkers();
  lastAccessFailed_ = false;
  if (checkRequest(request) != 0) return -1;
  Routine routine = table_.routine(request.accessType, request.protocolType);
  const bool usb = request.protocolType == ProtocolType::GarminUsb;
  // The device is opened without the lock (its messages may run the main
  // loop); the starting flag keeps a second start out meanwhile.
  bool busy;
  {
    std::lock_guard lock(shared_->lock);
    busy = shared_->current != nullptr || starting_;
    if (!busy) starting_ = true;
  }
  if (busy) {
    ui::ShowError(messages_, "Port/USB is being used", kAccessCaption);
    return -1;
  }
  struct StartingFlag {
    bool& flag;
    ~StartingFlag() { flag = false; }
  } startingFlag{starting_};

  std::shared_ptr<AccessBlock> block;
  try {
    AccessServices services;
    services.messages = &messages_;
    services.trace = trace_;
    services.post = post_;
    services.clock = clock_;
    services.status = std::move(request.status);
    services.instrument = std::move(request.instrument);
    services.progress = std::move(request.progress);
    services.completion = std::move(request.completion);
    block = std::make_shared<AccessBlock>(std::move(services));
    workers_.reserve(workers_.size() + 1);
  } catch (const std::bad_alloc&) {
    ui::ShowSystemError(messages_, "Access data block memory allocation", ENOMEM);
    return -1;
  }

  trace_->TraceReset();
  block->accessType = request.accessType;
  block->protocolType = request.protocolType;
  block->data = std::move(request.data);
  block->count = request.count;

  if (usb) {
    if (usbOpener_(*block) != 0) {
      block->release();
      return -1;
    }
  } else {
    block->requestedBaudRate = request.requestedBaudRate;
    block->portName = request.portName;
    std::unique_ptr<platform::SerialDevice> device = makeDevice();
    if (block->port.open(std::move(device), block->portName, block->protocolType,
                         block->accessType) != 0) {
      block->release();
      return -1;
    }
  }

  std::unique_lock lock(shared_->lock);
  shared_->current = block;
  std::thread thread;
  try {
    thread = std::thread(&AccessManager::RunWorker, shared_, block, std::move(routine),
                         lineMayBeBusy_ && !usb);
  } catch (const std::exception&) {
    shared_->current.reset();
    block->release();
    lock.unlock();
    ui::ShowError(messages_, "Could not create GPS access thread", "API32 call");
    return -1;
  }
  workers_.push_back(Worker{std::move(thread), block});  // room was reserved
  if (!usb) lineMayBeBusy_ = false;
  return 0;
}

bool AccessManager::stopCurrent() {
  std::shared_ptr<AccessBlock> block = std::move(shared_->current);
  shared_->current.reset();
  block->requestAbort();
  if (block->waitRoutineDone(kAbortWait)) {
    // The worker waits for the lock we hold; it finds the block released.
    block->release();
    return false;
  }
  block->cutOff();
  // Its completion never comes: the access has failed.
  lastAccessFailed_ = true;
  return true;
}

int AccessManager::abort() {
  std::unique_lock lock(shared_->lock);
  if (!shared_->current) {
    lock.unlock();
    ui::ShowError(messages_, "Port not in use", "Abort GPS access");
    return -1;
  }
  // Posted like the routine's own texts, so it shows after those.
  shared_->current->reportStatus("Transfer aborted");
  shared_->current->reportProgress(std::nullopt);
  if (shared_->current->protocolType != ProtocolType::GarminUsb) lineMayBeBusy_ = true;
  const bool abandoned = stopCurrent();
  lock.unlock();
  if (abandoned && abandonHandler_) abandonHandler_();
  reapWorkers();
  return 0;
}

void AccessManager::shutdown() {
  {
    std::lock_guard lock(shared_->lock);
    if (shared_->current) stopCurrent();
  }
  for (Worker& worker : workers_) {
    // A worker that was not cut off has finished its routine and only takes
    // the lock once more; a cut-off one may run on, holding its own block.
    if (!worker.block->isCutOff()) worker.block->waitThreadEnded(kAbortWait);
  }
  for (Worker& worker : workers_) {
    if (worker.block->threadEnded()) {
      worker.thread.join();
    } else {
      worker.thread.detach();
    }
  }
  workers_.clear();
}

void AccessManager::reapWorkers() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->block->threadEnded()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool AccessManager::waitForWorkers(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (Worker& worker : workers_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !worker.block->waitThreadEnded(left)) break;
  }
  reapWorkers();
  return workers_.empty();
}

CompletionCallback BatchUploadReceiver(AccessManager& manager, BatchHooks hooks) {
  return [&manager, hooks = std::move(hooks)](AccessResult result) {
    if (result.result < 0) manager.setLastAccessFailed(true);
    if (hooks.clearBusy) hooks.clearBusy();
    if (hooks.postCompletionMessage) hooks.postCompletionMessage(1, result.result == 0 ? 1 : 0);
  };
}

}  // namespace logvane::access
