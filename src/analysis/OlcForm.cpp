/*
 * Runs the contest's searches on a worker thread, collects its reports for display, and builds a
 * claim from the results and the pilot's fields. start() prepares the distance matrix and launches
 * run(), whose Receiver writes each report into shown_ under mutex_. results_ is filled only by a
 * completed run, and save() does nothing without it. The constructor's save step receives the
 * finished claim. Both exit() and the destructor stop and join the worker before the data it reads
 * goes.
 */
#include "analysis/OlcForm.h"

#include <cstdio>
#include <system_error>

#include "formats/igc/IgcForms.h"
#include "formats/igc/IgcWriter.h"

namespace logvane::analysis {

namespace {

// Indexed by the value of OlcSection, so the order must follow that enumeration.
constexpr const char* kSectionTitles[] = {
    "MAX. DISTANCE (Start point A, end point B)  (Not an OLC parameter)",
    "MAX. DISTANCE (Start point A, turnpoints BCD, end point E)",
    "OUT-AND-RETURN (Start point A, end point C)  (Not an OLC parameter)",
    "FREE TRIANGLE (Triangle ABC. Start point D, end point E)",
    "FAI TRIANGLE (Triangle ABC. Start point D, end point E)",
    "Final result",
};

template <typename... Args>
std::string Text(const char* format, Args... args) {
  char text[128];
  // snprintf cuts a text longer than 127 characters instead of writing past the buffer.
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

std::string Km(double metres) { return Text("%.2f km", metres * 0.001); }

// A leg's length is shown in the row of the point where the leg ends. A null legMetres leaves the
// distance as MakeDistanceRow() set it.
DistanceRow Row(std::span<const core::TrackPoint> points, const char* letter, std::int32_t index,
                const double* legMetres) {
  DistanceRow row = MakeDistanceRow(points, letter, index, nullptr);
  if (legMetres != nullptr) row.distance = Km(*legMetres);
  return row;
}

ui::Message InputError(const char* text) {
  return ui::Message{text, kUserInputCaption, ui::Buttons::Ok, ui::Icon::Stop, 0};
}

}  // namespace

// The indexes in the results refer to points, so points must be the very positions that were
// searched.
OlcSectionView OlcSectionOf(OlcSection section, const OlcResults& r, std::span<const core::TrackPoint> points) {
  OlcSectionView view;
  view.title = kSectionTitles[static_cast<int>(section)];
  view.shown = true;
  switch (section) {
    case OlcSection::MaxDistance: {
      const FreeDistance& d = r.maxDistance;
      view.rows = {Row(points, "A", d.indexes[0], nullptr), Row(points, "B", d.indexes[1], &d.legs[0])};
      break;
    }
    case OlcSection::FreeDistance: {
      const FreeDistance& d = r.freeDistance;
      static constexpr const char* kLetters[] = {"A", "B", "C", "D", "E"};
      for (std::size_t g = 0; g < 5; ++g) {
        // Five points have four legs: A shows none, B shows legs[0] and E shows legs[3].
        view.rows.push_back(Row(points, kLetters[g], d.indexes[g], g == 0 ? nullptr : &d.legs[g - 1]));
      }
      view.lines = {"Sum  " + Km(d.sum), Text("Points  %.2f", r.freeDistancePoints)};
      break;
    }
    case OlcSection::OutAndReturn: {
      const OlcOutAndReturn& o = r.outAndReturn;
      view.rows = {Row(points, "A", o.indexes[0], nullptr), Row(points, "B", o.indexes[1], &o.ab),
                   Row(points, "C", o.indexes[2], &o.bc)};
      view.lines = {"Check:  AC=" + Km(o.ac), "Sum  " + Km(o.sum())};
      break;
    }
    case OlcSection::FreeTriangle:
    case OlcSection::FaiTriangle: {
      const bool fai = section == OlcSection::FaiTriangle;
      const Triangle& t = fai ? r.faiTriangle : r.freeTriangle;
      // Adds up the three sides only; the gap between start and end point is not part of it.
      const double perimeter = t.sides[0] + t.sides[1] + t.sides[2];
      // The stored order is start, three corners, end, while the display puts the corners first:
      // entries 1 to 3 become A, B and C, entry 0 becomes D and entry 4 becomes E. The side from C
      // back to A ends in no new row, so it goes into the lines below.
      view.rows = {Row(points, "A", t.indexes[1], nullptr), Row(points, "B", t.indexes[2], &t.sides[0]),
                   Row(points, "C", t.indexes[3], &t.sides[1]), Row(points, "D", t.indexes[0], nullptr),
                   Row(points, "E", t.indexes[4], nullptr)};
      // A gap of 5 km on a perimeter of 50 km gives 10.00 %. The test avoids a division by zero
      // when no triangle was found.
      const double share = perimeter > 0.0 ? t.gap / perimeter * 100.0 : 0.0;
      view.lines = {"CA  " + Km(t.sides[2]), "Sum  " + Km(perimeter),
                    (fai ? "Check:  DE=" : "Check:   DE=") + Km(t.gap) + Text("  %.2f %%", share),
                    "Result  " + Km(t.result),
                    Text("Points  %.2f", fai ? r.faiTrianglePoints : r.freeTrianglePoints)};
      break;
    }
    case OlcSection::FinalResult:
      view.lines = {OlcFinalResultText(r)};
      break;
  }
  return view;
}

// Takes the worker's reports into the form's snapshot.
class OlcForm::Receiver final : public OlcReceiver {
 public:
  explicit Receiver(OlcForm& form) : form_(form) {}
  void showStatus(std::string_view text) override {
    std::lock_guard lock(form_.mutex_);
    form_.shown_.status = std::string(text);
    ++form_.shown_.version;
  }
  void showSection(OlcSection section, const OlcResults& results) override {
    // Built before the lock is taken, so that formatting the rows does not hold up a reader of the
    // snapshot.
    OlcSectionView view = OlcSectionOf(section, results, form_.positions_);
    std::lock_guard lock(form_.mutex_);
    if (section == OlcSection::FinalResult) {
      // The final result has a field of its own. front() is valid because OlcSectionOf() gives
      // this section exactly one line.
      form_.shown_.finalResult = view.lines.front();
    } else {
      form_.shown_.sections[static_cast<std::size_t>(section)] = std::move(view);
    }
    ++form_.shown_.version;
  }

 private:
  OlcForm& form_;
};

OlcForm::OlcForm(std::vector<core::TrackPoint> positions, const OlcFormSettings& s, OlcIgcOrigin origin,
                 OlcSaveStep save, int threads)
    : firstName(s.firstName),
      lastName(s.lastName),
      birthDate(s.birthDate),
      classIndex(OlcGliderClassIndex(s.gliderClass)),
      gliderType(s.gliderType),
      callSign(s.callSign),
      startPlace(s.startPlace),
      regionIndex(OlcRegionIndex(s.region)),
      longFileName(s.longFileName),
      addEnl(s.addEnl),
      positions_(std::move(positions)),
      origin_(std::move(origin)),
      save_(std::move(save)),
      threads_(threads) {
  // Gives the sections their titles at once, before the worker has reported any rows.
  for (std::size_t i = 0; i < shown_.sections.size(); ++i) shown_.sections[i].title = kSectionTitles[i];
}

OlcForm::~OlcForm() { exit(); }

// Returns true only with a worker running. The matrix is prepared on the caller's thread, so that
// a shortage of memory can be shown before a worker exists.
bool OlcForm::start(ui::MessageBoxes& ui) {
  if (positions_.size() < static_cast<std::size_t>(kMinOlcPositions)) {
    ui::ShowError(ui, kOlcTooFewPositionsText, kOlcInitialiseCaption);
    return false;
  }
  matrix_ = PrepareOlcMatrix(positions_);
  if (matrix_ == nullptr) {
    ui::ShowError(ui, "Could not allocate memory for distance table", "Initialize OLC statistics dialog box");
    return false;
  }
  try {
    worker_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // run() normally frees the matrix, but it has not started here.
    matrix_.reset();
    ui::ShowError(ui, "Could not create optimisation thread", kOlcInitialiseCaption);
    return false;
  }
  return true;
}

void OlcForm::run() {
  Receiver receiver(*this);
  OlcResults results;
  // Runs without the lock, because the receiver takes mutex_ for each report.
  const OlcRunEnd end = RunOlcSearches(positions_, *matrix_, halt_, progress_, receiver, results, threads_);
  // No longer needed whether the searches completed or not, so its memory goes now and not with
  // the form.
  matrix_.reset();
  std::lock_guard lock(mutex_);
  // A run that did not complete sets finished but not done and leaves results_ empty, so nothing
  // can be saved from it.
  if (end == OlcRunEnd::Completed) {
    results_ = results;
    shown_.done = true;
  }
  shown_.finished = true;
  ++shown_.version;
}

OlcSnapshot OlcForm::snapshot() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::optional<OlcResults> OlcForm::results() const {
  std::lock_guard lock(mutex_);
  return results_;
}

std::string OlcForm::progressText() const {
  const int percent = progress_.percent();
  // A negative percentage shows as a blank, 42 as "42 %", and 100 or more as "Done:".
  if (percent < 0) return " ";
  if (percent < 100) return Text("%d %%", percent);
  return "Done:";
}

// Only asks the searches to stop and returns at once. save() also tests this flag, so a halted
// form writes no claim even if its results were complete.
void OlcForm::halt() { halt_ = true; }

// Checks the fields in a fixed order and returns the first refusal. The claim is then only partly
// filled and must not be used.
std::optional<ui::Message> OlcForm::checkFields(OlcClaimFile& claim) const {
  using formats::igc::ReadFormField;
  OlcPilot& p = claim.pilot;
  p.firstName = ReadFormField(firstName, kTextLimit);
  if (p.firstName.empty()) return InputError("Missing first name");
  p.lastName = ReadFormField(lastName, kTextLimit);
  if (p.lastName.empty()) return InputError("Missing last name");
  const std::string birth = ReadFormField(birthDate, kTextLimit);
  if (birth.empty()) return InputError("Missing birth date");
  const std::optional<std::string> date = CheckOlcBirthDate(birth);
  if (!date) return InputError("Bad birth date format");
  // Keeps the date as the check wrote it out, not the text that was typed in.
  p.birthDate = *date;

  const std::span<const OlcGliderClass> classes = OlcGliderClasses();
  // An index outside the list is refused before it is used as a subscript.
  if (classIndex < 0 || static_cast<std::size_t>(classIndex) >= classes.size()) {
    return InputError("Combo box read error");
  }
  p.classNumber = classes[static_cast<std::size_t>(classIndex)].number;
  p.classText = std::string(classes[static_cast<std::size_t>(classIndex)].text);
  p.gliderType = ReadFormField(gliderType, kTextLimit);
  if (p.gliderType.empty()) return InputError("Missing glider type");
  // The call sign is the one text field here that may be empty.
  p.callSign = ReadFormField(callSign, kTextLimit);
  p.startPlace = ReadFormField(startPlace, kTextLimit);
  if (p.startPlace.empty()) return InputError("Missing start place");
  const std::span<const OlcRegion> regions = OlcRegions();
  if (regionIndex < 0 || static_cast<std::size_t>(regionIndex) >= regions.size()) {
    return InputError("Combo box read error");
  }
  p.regionCode = std::string(regions[static_cast<std::size_t>(regionIndex)].code);

  const std::string number = ReadFormField(flightNumber, kFlightNumberLimit);
  // The accepted number goes into claim.flightNumber, which save() needs for the file name.
  if (std::optional<ui::Message> refusal = formats::igc::CheckFlightNumber(number, kUserInputCaption, claim.flightNumber)) {
    return refusal;
  }
  claim.longFileName = longFileName;
  claim.addEnl = addEnl;
  return std::nullopt;
}

void OlcForm::save(bool withIgc, ui::MessageBoxes& ui) {
  std::optional<OlcResults> results = this->results();
  // Results exist only after start() has passed its count check, on which front() below relies.
  if (!results || halt_.load()) return;
  OlcClaimFile claim;
  if (std::optional<ui::Message> refusal = checkFields(claim)) {
    ui.showMessage(*refusal);
    return;
  }
  claim.withIgc = withIgc;
  // The order matters: the name needs the flight number from checkFields(), and the form text
  // contains the name.
  claim.igcFileName = OlcIgcFileName(positions_.front().time, claim.flightNumber, claim.longFileName, origin_);
  claim.formText = BuildOlcFormText(claim.pilot, claim.igcFileName, positions_, results->claimIndexes,
                                    formats::igc::kProgramVersion);
  // An empty std::function would throw when called, so a form without a save step just drops the
  // claim.
  if (save_) save_(claim);
}

void OlcForm::join() {
  if (worker_.joinable()) worker_.join();
}

void OlcForm::exit() {
  // Set before joining so that the searches can end early; accept() leaves it alone and waits for
  // them to finish.
  halt_ = true;
  join();
}

std::optional<ui::Message> OlcForm::accept() {
  join();
  return std::nullopt;
}

}  // namespace logvane::analysis
