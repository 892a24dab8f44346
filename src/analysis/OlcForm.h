#pragma once
// The "OLC statistics" dialog as a form: the pilot fields on top, one
// section per result filled by a worker thread of its own (with the
// triangles' interim bests while their search runs), the status line, the
// progress figure, and the buttons "&Halt", "E&xit", "Save &OLC only" and
// "&Save with IGC". Front ends show the fields and call the buttons; the
// worker's results are read with snapshot(), safe from any thread.
//
// Ownership: the form owns its copy of the positions and the distance
// matrix for as long as its worker may read them; exit(), accept() and the
// destructor end the worker first.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/FlightStatistics.h"
#include "analysis/OlcClaim.h"
#include "analysis/OlcScoring.h"
#include "ui/Form.h"

namespace logvane::analysis {

inline constexpr char kOlcDialogTitle[] = "OLC statistics";
inline constexpr char kOlcInitialiseCaption[] = "Initialize OLC statistics";
inline constexpr char kOlcTooFewPositionsText[] = "Number of positions must be 5 or more";

// What the dialog opens with: the settings of its fields.
struct OlcFormSettings {
  std::string firstName;  // OlcFirstName
  std::string lastName;  // OlcLastName
  std::string birthDate;  // OlcBirthDate
  std::string gliderClass;  // OlcGliderClass: the class text
  std::string gliderType;  // OlcGliderType
  std::string callSign;  // OlcCallSign
  std::string startPlace;  // OlcStartPlace
  std::string region;  // OlcRegion: the code
  bool longFileName = false;  // OlcLongFileName
  bool addEnl = false;  // IgcAddEnl
};

// What a save that passed the field checks hands on: the pilot data and
// boxes to store back, the IGC file's name and the form text.
struct OlcClaimFile {
  OlcPilot pilot;
  bool longFileName = false;
  bool addEnl = false;
  std::int32_t flightNumber = 1;
  std::string igcFileName;  // without extension
  std::string formText;  // without the IGC file
  bool withIgc = false;
};

// The shell's part of a save: settings, file dialog, file.
using OlcSaveStep = std::function<void(const OlcClaimFile& claim)>;

// One result section as the dialog shows it.
struct OlcSectionView {
  std::string title;
  std::vector<DistanceRow> rows;  // distances "%.2f km"
  std::vector<std::string> lines;  // sums, checks, result, points
  bool shown = false;  // the section holds a result
};

struct OlcSnapshot {
  std::string status;
  // MAX. DISTANCE (2 points), MAX. DISTANCE (5 points), OUT-AND-RETURN,
  // FREE TRIANGLE, FAI TRIANGLE.
  std::array<OlcSectionView, 5> sections;
  std::string finalResult;  // the "Final result" line
  bool done = false;  // every search completed
  bool finished = false;  // the worker has ended
  std::uint64_t version = 0;  // grows with every change
};

class OlcForm final : public ui::Form {
 public:
  static constexpr std::size_t kTextLimit = 80;
  static constexpr std::size_t kFlightNumberLimit = 10;

  // Takes the positions (in time order), the settings and where the
  // positions came from. threads: the searches' workers, 0 one per core.
  OlcForm(std::vector<core::TrackPoint> positions, const OlcFormSettings& settings, OlcIgcOrigin origin,
          OlcSaveStep save, int threads = 0);
  ~OlcForm() override;
  OlcForm(const OlcForm&) = delete;
  OlcForm& operator=(const OlcForm&) = delete;

  std::string_view dialogTitle() const override { return kOlcDialogTitle; }

  // The opening step: the count check, the samples and the matrix's
  // arrays, the worker. False after the message when the dialog closes.
  bool start(ui::MessageBoxes& ui);

  // The fields.
  std::string firstName;  // "&First name"
  std::string lastName;  // "&Last name"
  std::string birthDate;  // "&Birth date (dd.mm.yy)"
  int classIndex = 0;  // "&Class": into OlcGliderClasses(), -1 none
  std::string gliderType;  // "&Glider type"
  std::string callSign;  // "Call &sign"
  std::string startPlace;  // "Start &place"
  int regionIndex = 0;  // "&Region": into OlcRegions(), -1 none
  std::string flightNumber = "1";  // "&Flight number"
  bool longFileName = false;  // "Long file&name"
  bool addEnl = false;  // "Add ENL from track depth"

  const std::vector<core::TrackPoint>& positions() const { return positions_; }
  OlcSnapshot snapshot() const;
  // The results once done.
  std::optional<OlcResults> results() const;
  // The progress field: blank without a figure, "%d %%" below 100, "Done:"
  // from 100 on.
  std::string progressText() const;

  // "&Halt"
  void halt();
  bool halted() const { return halt_.load(); }
  // The field checks in order, with their message (caption "User
  // information input"); the claim on success.
  std::optional<ui::Message> checkFields(OlcClaimFile& claim) const;
  // "Save &OLC only" (withIgc false) and "&Save with IGC": nothing unless
  // done and not halted; a failed check shows its message; else the save
  // step runs.
  void save(bool withIgc, ui::MessageBoxes& ui);
  // "E&xit" and the close box: halts and ends the worker.
  void exit();
  // The dialog closed without a button (a front end without a window):
  // waits for the worker to finish its searches.
  std::optional<ui::Message> accept() override;

 private:
  class Receiver;
  void run();
  void join();

  std::vector<core::TrackPoint> positions_;
  OlcIgcOrigin origin_;
  OlcSaveStep save_;
  int threads_;
  std::unique_ptr<DistanceMatrix> matrix_;
  std::atomic<bool> halt_{false};
  OlcProgress progress_;
  mutable std::mutex mutex_;
  OlcSnapshot shown_;
  std::optional<OlcResults> results_;
  std::thread worker_;
};

// The sections' texts from results (the free distance section only
// without rows while its indexes are unknown).
OlcSectionView OlcSectionOf(OlcSection section, const OlcResults& results, std::span<const core::TrackPoint> points);

}  // namespace logvane::analysis
