#pragma once
// The "Flight statistics" dialog as a form: the figures of the selected
// positions at once, the optimised distances from a worker thread of its
// own, the statistics text for the clipboard, the log description for the
// KML file, and the barogram's data. Front ends show the fields and call
// the buttons; the worker's progress is read with snapshot(), which is
// safe from any thread.
//
// Ownership: the form owns its copy of the positions for as long as its
// worker may read them; "E&xit", accept() and the destructor all end the
// worker before the copy goes.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/ExactOptimiser.h"
#include "analysis/FlightStatistics.h"
#include "ui/Form.h"
#include "ui/Ui.h"

namespace logvane::analysis {

inline constexpr char kStatisticsDialogTitle[] = "Flight statistics";
inline constexpr char kInitialiseCaption[] = "Initialize track statistics dialog box";
inline constexpr char kNoPositionsSelectedText[] = "No position(s) selected";
inline constexpr char kTooFewPositionsSelectedText[] = "Too few positions selected";
inline constexpr char kComputationHaltedText[] = "Computation halted";
inline constexpr char kNotYetFinishedText[] = "Statistics not yet finished";
inline constexpr char kSaveTrackLogCaption[] = "Save track log";
inline constexpr char kKmlNotSupportedText[] = "The KML format is not yet supported";
inline constexpr char kCopyCaption[] = "Copy statistics to clipboard";
inline constexpr char kCopyFailedText[] = "Failed to copy data to clipboard";
inline constexpr char kAnalysingCaption[] = "Analysing track";
inline constexpr char kMemoryErrorText[] = "Memory allocation error";
// The check box that adds the exact results over every fix, computed on
// the worker after the sampled ones (which stay as they are).
inline constexpr char kExactCheckText[] = "Exact (whole track)";

// The dialog needs at least this many positions.
inline constexpr std::int32_t kMinStatisticsPositions = 10;
// "&Log description (max. 8000 chars.):" takes at most this many.
inline constexpr std::size_t kDescriptionLimit = 7999;

// One point of the barogram: seconds since the first position, GPS and
// pressure altitude in metres.
struct BarogramPoint {
  std::uint32_t seconds = 0;
  double gpsAltitude = 0.0;
  double pressureAltitude = 0.0;
};

struct Barogram {
  std::vector<BarogramPoint> points;
  bool hasPressureAltitude = false;
  // The five-point turn points A to E once known (indexes into points).
  std::vector<std::int32_t> turnPoints;
};

// What the worker has produced so far.
struct StatisticsSnapshot {
  std::string status;  // the "Status" line
  std::vector<DistanceRow> twoPoints;  // rows A, B; "-" until known
  std::vector<DistanceRow> fivePoints;  // rows A to E
  std::string fivePointSum;  // "-" until known
  StatisticsText text;
  bool done = false;
  // The exact results' line: empty unless asked for; the search's
  // progress while it runs, then the two-point and five-point results.
  std::string exactLine;
  bool exactDone = false;
  std::uint64_t version = 0;  // grows with every change
};

class FlightStatisticsForm final : public ui::Form {
 public:
  // Takes the selected positions (in time order) and what the record
  // needs of the track log and settings.
  FlightStatisticsForm(std::vector<core::TrackPoint> points, const core::TrackLogSource& source, bool logFilter,
                       std::uint32_t loopFlightGap, core::GpsTime now);
  ~FlightStatisticsForm() override;
  FlightStatisticsForm(const FlightStatisticsForm&) = delete;
  FlightStatisticsForm& operator=(const FlightStatisticsForm&) = delete;

  // The dialog's start: the count checks, the speed-analysis filter with
  // its reports, the figures. False after the message when the dialog
  // does not open.
  bool initialise(ui::MessageBoxes& ui);
  // Starts the worker; without one the dialog stays open without
  // distances.
  void start(ui::MessageBoxes& ui);

  std::string_view dialogTitle() const override { return kStatisticsDialogTitle; }

  // The figures shown from the start.
  const SummaryFields& summary() const { return summary_; }
  const FlightStatistics& record() const { return record_; }
  StatisticsSnapshot snapshot() const;
  Barogram barogram() const;
  // Empty until the distances are done.
  OptimisedCourse course() const;

  // "&Log description (max. 8000 chars.):"
  std::string description;

  // "Exact (whole track)": on starts the exact search once the sampled one
  // is done (at once when it is), off stops it.
  void setExact(bool on);
  // The exact results once exactDone.
  ExactResults exactResults() const;

  // "&Halt computation": also stops the exact search.
  void halt();
  // "&Copy to Clipboard": halts, waits up to 200 ms for the worker and,
  // when the statistics are done, puts the 19 lines on the clipboard.
  // True when copied.
  bool copyToClipboard(ui::Clipboard& clipboard, ui::MessageBoxes& ui);
  // "&Save": refused until done; then the saver writes the record and
  // the description (the Wingbook KML file). True when a file was
  // written (the log then counts as saved). Without a saver the answer
  // is that the format is not supported.
  bool save(ui::MessageBoxes& ui);
  using Saver = std::function<bool(FlightStatistics record, const std::string& description)>;
  Saver saver;
  // "E&xit" and the close box: halts and ends the worker.
  void exit();
  // The dialog closed without a button (a front end without a window):
  // waits for the worker to finish its searches, then ends it.
  std::optional<ui::Message> accept() override;

  bool workerRunning() const;

 private:
  // The worker: the sampled search unless done, then the exact one while
  // asked for.
  void run();
  void runSampled();
  void runExact();
  void join();
  void setStatus(std::string_view text);
  void setExactLine(std::string text);

  FlightStatistics record_;
  bool logFilter_;
  std::uint32_t gap_;
  SummaryFields summary_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> exactStop_{false};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  StatisticsSnapshot shown_;
  bool sampledRun_ = false;  // the sampled search has run (or failed)
  bool exactRequested_ = false;
  bool idle_ = true;  // no worker runs (worker_ may still need joining)
  ExactResults exact_;
  std::thread worker_;
};

}  // namespace logvane::analysis
