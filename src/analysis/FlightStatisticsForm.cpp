/*
 * Computes a track's summary figures on the caller's thread, then searches for the best distances
 * on a worker thread, first sampled and then, if asked for, exact. initialise() must finish before
 * start(), because it changes record_ without a lock and the worker reads it. The worker publishes
 * into shown_ under mutex_, and shown_.done marks the point from which the distances in record_
 * may be read by others. Stop requests travel through two atomic flags, and a finished worker must
 * be joined before the next one is started.
 */
#include "analysis/FlightStatisticsForm.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "core/SpeedFilter.h"

namespace logvane::analysis {

namespace {

std::vector<DistanceRow> Placeholders(std::initializer_list<const char*> letters) {
  std::vector<DistanceRow> rows;
  for (const char* letter : letters) rows.push_back({letter, "-", "-", "-", "-", "-"});
  return rows;
}

}  // namespace

// Fills shown_ without the lock, since no worker can exist before start(). The distance rows hold
// dashes until runSampled() replaces them.
FlightStatisticsForm::FlightStatisticsForm(std::vector<core::TrackPoint> points, const core::TrackLogSource& source,
                                           bool logFilter, std::uint32_t loopFlightGap, core::GpsTime now)
    : logFilter_(logFilter), gap_(loopFlightGap) {
  record_.points = std::move(points);
  SetSourceFields(record_, source, now);
  shown_.text = InitialStatisticsText();
  shown_.twoPoints = Placeholders({"A", "B"});
  shown_.fivePoints = Placeholders({"A", "B", "C", "D", "E"});
  shown_.fivePointSum = "-";
}

// The worker's lambda holds this, and destroying a std::thread that is still joinable terminates
// the program, so the worker is joined first.
FlightStatisticsForm::~FlightStatisticsForm() { exit(); }

bool FlightStatisticsForm::initialise(ui::MessageBoxes& ui) {
  if (record_.points.empty()) {
    ui::ShowError(ui, kNoPositionsSelectedText, kInitialiseCaption);
    return false;
  }
  // Nine positions are refused, ten pass. The filter below may still bring the count down, which
  // its own report covers.
  if (record_.count() < kMinStatisticsPositions) {
    ui::ShowError(ui, kTooFewPositionsSelectedText, kInitialiseCaption);
    return false;
  }
  if (logFilter_) {
    const std::int32_t before = record_.count();
    // The filter returns the number of positions that remain, and the resize cuts off the tail:
    // 100 before and 97 after drops the last three elements.
    const std::int32_t after = core::SpeedAnalysisFilter(record_.points);
    record_.points.resize(static_cast<std::size_t>(after));
    const core::SpeedFilterReport report = core::SpeedFilterReportFor(before, after);
    if (report == core::SpeedFilterReport::TooFewPositions) {
      ui::ShowError(ui, core::kTooFewPositionsText, kInitialiseCaption);
      record_.points.clear();
      return false;
    }
    if (report == core::SpeedFilterReport::PositionsRemoved) {
      ui.showMessage({core::kPositionsRemovedText, kInitialiseCaption, ui::Buttons::Ok, ui::Icon::None, 0});
    }
  }
  // Runs after the filter so that the figures describe the remaining positions only.
  ComputeFlightStatistics(record_);
  summary_ = SummaryFieldsOf(record_);
  std::lock_guard lock(mutex_);
  FillSummaryLines(record_, shown_.text);
  ++shown_.version;
  return true;
}

// Meant for a form without a worker, as assigning to a joinable std::thread terminates the
// program. If no thread can be had, sampledRun_ stays false, so setExact() will not start one
// either.
void FlightStatisticsForm::start(ui::MessageBoxes& ui) {
  {
    std::lock_guard lock(mutex_);
    // Set before the thread exists. Set afterwards, it could overwrite the true that a quick run()
    // leaves behind, and workerRunning() would then report a worker for good.
    idle_ = false;
  }
  try {
    worker_ = std::thread([this] { run(); });
  } catch (const std::system_error& e) {
    std::lock_guard lock(mutex_);
    idle_ = true;
    ui::ShowSystemError(ui, kAnalysingCaption, e.code().value());
  }
}

// Serves both the worker of start() and a later one of setExact(); for the latter sampledRun_ is
// already true and the sampled search is skipped.
void FlightStatisticsForm::run() {
  bool sampled = false;
  {
    std::lock_guard lock(mutex_);
    sampled = sampledRun_;
  }
  if (!sampled) runSampled();
  bool exact = false;
  {
    std::lock_guard lock(mutex_);
    // The exact search needs shown_.done because it is seeded with the sampled distances. After a
    // failed sampled search it is therefore not run.
    exact = exactRequested_ && !shown_.exactDone && shown_.done;
    if (exact && exactStop_) {
      shown_.exactLine = std::string(kExactCheckText) + ": halted";
      ++shown_.version;
      exact = false;
    }
  }
  if (exact) runExact();
  std::lock_guard lock(mutex_);
  idle_ = true;
  changed_.notify_all();
}

void FlightStatisticsForm::runSampled() {
  // Called without the lock: the search reports through setStatus(), which takes mutex_ itself,
  // and a std::mutex cannot be locked twice by one thread.
  const int result = OptimiseDistances(record_, gap_, [this](std::string_view text) { setStatus(text); }, &stop_);
  std::lock_guard lock(mutex_);
  // Set after a failure too, so the sampled search is not repeated by a later worker.
  sampledRun_ = true;
  if (result != 0) {
    shown_.status = kMemoryErrorText;
  } else {
    // The rows are written before done is shown, so a copy taken once done
    // holds the results.
    shown_.twoPoints = TwoPointRows(record_);
    shown_.fivePoints = FivePointRows(record_);
    shown_.fivePointSum = FivePointSum(record_);
    FillDistanceLines(record_, shown_.text);
    shown_.done = true;
  }
  ++shown_.version;
  changed_.notify_all();
}

void FlightStatisticsForm::runExact() {
  ExactRules rules;
  rules.gap = gap_;
  ExactResults found;
  // Serves as the engine's starting point and as the base of the difference shown in the result
  // line.
  const DistanceResults seed = record_.distances;
  // The stage is a string_view without a terminating zero, hence the explicit length. The
  // percentage is cut, not rounded: a fraction of 0.999 shows 99 %.
  const int result = OptimiseExact(record_.points, rules, found, &seed, &exactStop_, [this](const ExactProgress& p) {
    char text[96];
    std::snprintf(text, sizeof text, "%s: %.*s %d %%", kExactCheckText, static_cast<int>(p.stage.size()),
                  p.stage.data(), static_cast<int>(p.fraction * 100.0));
    setExactLine(text);
  });
  char text[192];
  if (result != 0) {
    std::snprintf(text, sizeof text, "%s: %s", kExactCheckText, kMemoryErrorText);
  } else {
    // With 123456 m found and 123400 m sampled, the five-point part reads "123.46 km (+56 m)".
    std::snprintf(text, sizeof text, "%s: 2 points %.2f km, 5 points %.2f km (%+.0f m), %s (%.1f s)", kExactCheckText,
                  found.distances.free2.sum * 0.001, found.distances.free5.sum * 0.001,
                  found.distances.free5.sum - seed.free5.sum, found.proven ? "proven" : "halted, not proven",
                  found.seconds);
  }
  std::lock_guard lock(mutex_);
  // Switched off meanwhile: the line has gone.
  shown_.exactLine = exactRequested_ ? text : "";
  // Results that are not proven are kept as well, so exactResults() can hold them while exactDone
  // is still false.
  if (result == 0) exact_ = found;
  // A halted search starts afresh when asked again.
  shown_.exactDone = result != 0 || found.proven;
  ++shown_.version;
}

// Switching on while the sampled search runs only leaves the request for run() to find. A new
// worker is started here only when the previous one is idle and the sampled results are there.
void FlightStatisticsForm::setExact(bool on) {
  bool startWorker = false;
  {
    std::lock_guard lock(mutex_);
    exactRequested_ = on;
    if (!on) {
      exactStop_ = true;
      if (!shown_.exactDone) shown_.exactLine.clear();
      ++shown_.version;
      return;
    }
    // Clears what an earlier halt() or switching off left set; otherwise run() would report the
    // new search as halted at once.
    exactStop_ = false;
    if (shown_.exactDone) return;
    shown_.exactLine = std::string(kExactCheckText) + ": waiting for the sampled search";
    ++shown_.version;
    if (idle_ && sampledRun_ && shown_.done) {
      // Claimed under the same lock as the test, so that a second call cannot start another
      // worker.
      idle_ = false;
      startWorker = true;
    }
  }
  if (!startWorker) return;
  // Joined outside the lock, and needed before worker_ is assigned again.
  join();  // the last worker has ended its run
  try {
    worker_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    std::lock_guard lock(mutex_);
    idle_ = true;
    shown_.exactLine.clear();
    ++shown_.version;
  }
}

ExactResults FlightStatisticsForm::exactResults() const {
  std::lock_guard lock(mutex_);
  return exact_;
}

void FlightStatisticsForm::setExactLine(std::string text) {
  std::lock_guard lock(mutex_);
  // Drops progress that arrives after switching off, which would bring the cleared line back.
  if (!exactRequested_) return;
  shown_.exactLine = std::move(text);
  ++shown_.version;
}

void FlightStatisticsForm::setStatus(std::string_view text) {
  std::lock_guard lock(mutex_);
  shown_.status = std::string(text);
  ++shown_.version;
}

StatisticsSnapshot FlightStatisticsForm::snapshot() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

// Times become seconds since the first position, so the positions must be in time order. GPS
// altitude is divided by ten: 12345 becomes 1234.5 m. The points are read without the lock because
// only initialise() changes them.
Barogram FlightStatisticsForm::barogram() const {
  Barogram b;
  b.hasPressureAltitude = record_.hasPressureAltitude;
  const core::GpsTime first = record_.points.empty() ? 0 : record_.points.front().time;
  for (const core::TrackPoint& p : record_.points) {
    b.points.push_back({p.time - first, p.gpsAltitude / 10.0, static_cast<double>(p.pressureAltitude)});
  }
  std::lock_guard lock(mutex_);
  if (shown_.done) {
    for (std::size_t g = 0; g < 5; ++g) b.turnPoints.push_back(record_.distances.free5.indexes[g]);
  }
  return b;
}

OptimisedCourse FlightStatisticsForm::course() const {
  OptimisedCourse course;
  std::lock_guard lock(mutex_);
  if (!shown_.done || record_.points.empty()) return course;
  const DistanceResults& d = record_.distances;
  for (const std::int32_t index : d.free5.indexes) course.freeDistance.push_back(record_.points[index]);
  // The FAI triangle is preferred, and the flat one stands in when the former has no result.
  // Entries 1 to 3 of indexes are the corners; 0 and 4 are the start and end points.
  const Triangle& triangle = d.faiTriangle.result > 0.0 ? d.faiTriangle : d.flatTriangle;
  if (triangle.result > 0.0) {
    for (std::size_t corner = 1; corner <= 3; ++corner) {
      course.triangle.push_back(record_.points[triangle.indexes[corner]]);
    }
  }
  return course;
}

// Only asks the searches to stop and does not wait for them. Once the sampled results are shown,
// their status line is kept.
void FlightStatisticsForm::halt() {
  stop_ = true;
  exactStop_ = true;
  std::lock_guard lock(mutex_);
  if (!shown_.done) {
    shown_.status = kComputationHaltedText;
    ++shown_.version;
  }
}

bool FlightStatisticsForm::copyToClipboard(ui::Clipboard& clipboard, ui::MessageBoxes& ui) {
  stop_ = true;
  exactStop_ = true;
  std::string text;
  {
    std::unique_lock lock(mutex_);
    // runSampled() wakes this wait early. If done is still false after 200 ms, the call returns
    // false without a message.
    changed_.wait_for(lock, std::chrono::milliseconds(200), [this] { return shown_.done; });
    if (!shown_.done) return false;
    text = JoinStatisticsText(shown_.text);
  }
  // Called after the lock is released, so a slow clipboard does not hold up the worker.
  if (!clipboard.setClipboardText(text)) {
    ui::ShowError(ui, kCopyFailedText, kCopyCaption);
    return false;
  }
  return true;
}

bool FlightStatisticsForm::save(ui::MessageBoxes& ui) {
  if (!snapshot().done) {
    ui::ShowError(ui, kNotYetFinishedText, kSaveTrackLogCaption);
    return false;
  }
  if (!saver) {
    ui::ShowError(ui, kKmlNotSupportedText, kSaveTrackLogCaption);
    return false;
  }
  // The saver's signature takes the record by value, so it works on its own copy. After done the
  // distances in record_ are no longer written.
  return saver(record_, description);
}

void FlightStatisticsForm::join() {
  if (worker_.joinable()) worker_.join();
}

// Sets the flags before joining so that the searches can end early, whereas accept() joins without
// them and lets the searches finish. Repeated calls do no harm, as join() tests joinable().
void FlightStatisticsForm::exit() {
  stop_ = true;
  exactStop_ = true;
  join();
}

std::optional<ui::Message> FlightStatisticsForm::accept() {
  join();
  return std::nullopt;
}

bool FlightStatisticsForm::workerRunning() const {
  std::lock_guard lock(mutex_);
  // Tells by idle_ and not by worker_.joinable(), which stays true for a finished thread until it
  // is joined.
  return !idle_;
}

}  // namespace logvane::analysis
