#pragma once
// The track download of the Flytec/Brauniger IQ family (ProtocolType 4):
// product data, the latest track or the tracks chosen from the track list,
// received as IGC text and turned into one track log.
//
// On success the completion carries a core::TrackLog (count = its points):
// the points, the raw IGC text as the instrument sent it (startTime = start
// of the last track), and the source fields productText, igcManufacturer,
// frSerial, instrumentName, nameAndSerial, hasPressureAltitude, protocol and
// sourceKind 5. The result is 1 when every track was signed (G records), 0
// when one was not ("No G-records found" was shown); the kind is 5.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "access/AccessBlock.h"
#include "access/DispatchTable.h"
#include "core/TrackLog.h"
#include "protocols/flytec/IgcReceiver.h"
#include "protocols/flytec/ProductData.h"
#include "protocols/flytec/Progress.h"
#include "protocols/flytec/TrackList.h"
#include "protocols/flytec/TrackListForm.h"

namespace logvane::protocols::flytec {

inline constexpr std::uint32_t kFlytecBaud = 57600;
inline constexpr std::uint32_t kProductTimeoutMs = 10000;
inline constexpr std::uint32_t kProductSettleMs = 1000;
inline constexpr std::uint32_t kTrackListSilenceMs = 1000;
inline constexpr std::uint32_t kTrackSilenceMs = 2000;
inline constexpr std::uint32_t kListedTrackPauseMs = 500;

inline constexpr char kProductCaption[] = "Read GPS product data";
inline constexpr char kTrackListCaption[] = "Read GPS track data";
inline constexpr char kTrackLogCaption[] = "Read GPS track log";

// What the product data exchange learnt about the instrument.
struct FlytecProduct {
  ProductData data;
  std::string instrumentName;  // "Compeo+", ..., "Unknown"
  std::string nameAndSerial;  // instrumentName ": " serial, at most 50 characters
};

// Sets the port to 57600 baud, asks for the product data and waits up to
// 10 s for the reply. 0, or -1 after the failure was shown (an abort shows
// "Transfer aborted" in the status line only). Every Flytec access starts
// with it.
int ExchangeProductData(access::AccessBlock& block, FlytecProduct& product);

// Asks for the track list and reads it until 1 s of silence. 0 when at
// least one track was listed, else -1 (a failure was shown, or the list was
// empty: "0 tracks in track list found" in the status line).
int RequestTrackList(access::AccessBlock& block, TrackList& list);

// The batch run's notifications (both may be empty).
struct BatchNotifiers {
  std::function<void(std::string_view text)> progress;  // "Progress %/?"
  std::function<void(const core::TrackPoint& point)> position;
};

// The tracks to receive: the latest only, or the listed ones in order.
struct TrackSelection {
  bool latestOnly = true;
  std::vector<int> tracks;  // track numbers, 1..100 of them, when not latestOnly
};

// What track receive hands over.
struct ReceivedTracks {
  std::vector<core::TrackPoint> points;
  core::RawIgcBuffer rawIgc;
  std::string igcManufacturer;
  std::string frSerial;
};

// How one requested track is read.
struct TrackReading {
  std::uint32_t silenceMs = kTrackSilenceMs;  // silence that ends the track
  const char* lineCaption = kTrackLogCaption;  // of the E205..E207 faults
  bool traced = true;  // received bytes go into the trace
  bool keepRawText = true;  // the receiver keeps the text as it came
};

// Reads the IGC text of the track just requested into the receiver until
// the silence passes. 0, or -1 after the failure was shown (an abort shows
// "Transfer aborted" in the status line only).
int ReadTrackText(access::AccessBlock& block, IgcTrackReceiver& receiver, const TrackReading& reading,
                  const IgcTrackReceiver::PointAdded& onPoint);

// Receives the selected tracks, each ended by 2 s of silence, and merges
// them. 1 (every track signed), 0 (one was not; warned) or -1 (shown).
int ReceiveTracks(access::AccessBlock& block, const TrackSelection& selection,
                  const TrackList& list, const BatchNotifiers& notifiers, ReceivedTracks& out);

struct FlytecDownloadOptions {
  // Runs the track list dialog; empty: confirmed as it opens (first row).
  TrackListChooser chooser;
  BatchNotifiers notifiers;
  // Competition mode: reads the pilot identities from the instrument's
  // waypoints into the block; 0 or -1 after its own report. Empty: off.
  std::function<int(access::AccessBlock& block)> identifyPilot;
};

// The routine of the dispatch table cell (download track log, ProtocolType 4).
void RunFlytecTrackDownload(access::AccessBlock& block, const FlytecDownloadOptions& options);

// Puts the routine into its cell.
void RegisterFlytecTrackDownload(access::DispatchTable& table, FlytecDownloadOptions options = {});

}  // namespace logvane::protocols::flytec
