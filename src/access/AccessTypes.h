#pragma once
// The vocabulary of a device access: what it does (AccessType), which
// protocol it speaks (ProtocolType), what it carries in and hands back, and
// the callbacks through which it reports to the program.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "core/ProtocolType.h"
#include "ui/Ui.h"

namespace logvane::access {

using core::kProtocolTypeCount;
using core::ProtocolType;

// The rows of the dispatch table.
enum class AccessType : std::int32_t {
  DownloadWaypoints = 0,
  DownloadTrackLog = 1,
  ReadInstrumentData = 2,  // LogIt
  UploadWaypoints = 3,
  EraseTrackLog = 4,
  WritePilotData = 5,  // name, pilot data, altitude alarm
  UploadWaypointsAsTrackLog = 6,
  UploadCtrs = 7,
  DownloadCtrs = 8,
};

inline constexpr int kAccessTypeCount = 9;

// The records an access takes in (waypoints, airspaces to upload) or builds
// (points, waypoints): usually a std::vector of one record type. Owned by
// the access from a successful start on; by the receiver after completion.
using AccessData = std::any;

// What a routine hands to its completion receiver.
struct AccessResult {
  std::int32_t result = -1;  // < 0 failure (then no data, count 0); >= 0 success
  AccessData data;
  std::int32_t count = 0;
  std::int32_t extra = 0;  // 0 unless a routine says otherwise
  std::int32_t kind = 0;   // the sourceKind of a track log download
};

// Status line and instrument line texts.
using TextCallback = std::function<void(std::string_view text)>;

// How far the routine has come; nothing once the access has ended
// (completed or aborted).
using ProgressCallback = std::function<void(const std::optional<ui::Progress>& progress)>;

// The completion receiver. Runs on the main thread, so it may install the
// data into the program's state.
using CompletionCallback = std::function<void(AccessResult result)>;

// Hands a task to the main thread, which runs it after what it runs now.
// Must not block; callable from any thread.
using MainThreadPost = std::function<void(std::function<void()> task)>;

// The main window's message for a finished access: first parameter 1 in a
// batch run (second 1 = success, 0 = failure), 2 for a track log download
// that ended in competition mode outside a batch run.
inline constexpr int kAccessCompletionMessage = 1024;

}  // namespace logvane::access
