#include "shell/TrackDialogs.h"

#include <algorithm>

#include "core/GeoText.h"
#include "core/Geodesy.h"
#include "shell/TextReaders.h"

namespace logvane::shell {

namespace {

ui::Message DecodeError(const char* text) {
  return ui::Message{text, core::kDecodePositionCaption, ui::Buttons::Ok, ui::Icon::Stop, 0};
}

// One position field: missing, bad, or the angle in radians.
std::optional<ui::Message> ReadPositionField(const std::string& field, core::Axis axis, const char* missing,
                                             const char* bad, double& radians) {
  std::string text;
  if (ReadFieldText(field, text, RotateTrackForm::kFieldLimit + 1) == 0) return DecodeError(missing);
  if (core::ParseLatLonText(text, axis, radians) != 0) return DecodeError(bad);
  return std::nullopt;
}

std::string DmsText(core::SemicirclePosition position, core::Axis axis) {
  const core::IntegerPosition centi = core::SemicirclesToCentiArcsec(position);
  return core::FormatDms(axis == core::Axis::Latitude ? centi.latitude : centi.longitude, axis);
}

}  // namespace

// --- Split Log ---

SplitLogForm::SplitLogForm(std::span<const core::TrackPoint> points, const std::vector<core::TrackPart>& parts,
                           std::string_view portName, std::string_view instrumentName)
    : title_(core::SplitDialogTitle(portName, instrumentName)), lines_(core::SplitDialogLines(points, parts)) {}

std::optional<ui::Message> SplitLogForm::accept() {
  std::vector<std::int32_t> chosen;
  for (const int line : selectedLines) {
    if (line < 0 || line >= static_cast<int>(lines_.size())) continue;
    chosen.push_back(core::PartIndexOfLine(line, lines_.size()));
  }
  if (chosen.empty()) return ui::StayOpen();
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  chosen_ = std::move(chosen);
  return std::nullopt;
}

// --- Set Track Gap Time ---

TrackGapTimeForm::TrackGapTimeForm(std::uint32_t trackGapTimeSeconds)
    : minutes(std::to_string(trackGapTimeSeconds / 60)), seconds_(trackGapTimeSeconds) {}

std::optional<ui::Message> TrackGapTimeForm::accept() {
  const std::string_view text = std::string_view(minutes).substr(0, kReadLimit);
  std::int32_t value = 0;
  if (text.empty() || ParseUnsigned(text, value) != 0) return ui::StayOpen();
  if (static_cast<std::uint32_t>(value) > kMaxMinutes) return ui::StayOpen();
  seconds_ = static_cast<std::uint32_t>(value) * 60u;
  return std::nullopt;
}

// --- New Track Log ---

NewTrackLogChoice NewTrackLogForm::answer(ui::DialogResult result) const {
  return result == ui::DialogResult::Ok ? choice : NewTrackLogChoice::Cancel;
}

// --- Rotate Track ---

RotateTrackForm::RotateTrackForm(const core::RotationPositions& last)
    : startLatitude(DmsText(last.start, core::Axis::Latitude)),
      startLongitude(DmsText(last.start, core::Axis::Longitude)),
      endLatitude(DmsText(last.end, core::Axis::Latitude)),
      endLongitude(DmsText(last.end, core::Axis::Longitude)),
      positions_(last) {}

std::optional<ui::Message> RotateTrackForm::accept() {
  using core::Axis;
  core::GeoPosition start;
  core::GeoPosition end;
  if (auto refusal = ReadPositionField(startLatitude, Axis::Latitude, core::kMissingStartLatitudeText,
                                       core::kBadStartLatitudeText, start.latitude)) {
    return refusal;
  }
  if (auto refusal = ReadPositionField(startLongitude, Axis::Longitude, core::kMissingStartLongitudeText,
                                       core::kBadStartLongitudeText, start.longitude)) {
    return refusal;
  }
  if (auto refusal = ReadPositionField(endLatitude, Axis::Latitude, core::kMissingEndLatitudeText,
                                       core::kBadEndLatitudeText, end.latitude)) {
    return refusal;
  }
  if (auto refusal = ReadPositionField(endLongitude, Axis::Longitude, core::kMissingEndLongitudeText,
                                       core::kBadEndLongitudeText, end.longitude)) {
    return refusal;
  }
  const core::RotationPositions read{core::RadiansToSemicircles(start), core::RadiansToSemicircles(end)};
  if (core::PositionsTooClose(read.start, read.end)) return DecodeError(core::kPositionsTooCloseText);
  positions_ = read;
  return std::nullopt;
}

// --- Write GPS name ---

std::optional<ui::Message> OwnerNameForm::accept() {
  std::string text = name.substr(0, length_);
  NormalizeBlanks(text);
  if (text.empty()) {
    accepted_.reset();
  } else {
    text.resize(length_, ' ');
    accepted_ = std::move(text);
  }
  return std::nullopt;
}

std::optional<std::string> OwnerNameForm::answer(ui::DialogResult result) const {
  if (result != ui::DialogResult::Ok) return std::nullopt;
  return accepted_;
}

}  // namespace logvane::shell
