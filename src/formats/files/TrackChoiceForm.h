#pragma once
// The "Track List" dialog of the file readers that find several tracks in
// one file (GPX segments, KML track folders): one row per track, its first
// time as "%d-%02d-%02d   %02d:%02d:%02d" (or why it has none), one row to
// choose. The dialog opens with the first row selected. OK takes the
// selection as it stands; a reader that gets OK without a selection shows
// "Dialog box error" (caption "Select track") and reads nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GpsTime.h"
#include "ui/Form.h"
#include "ui/Ui.h"

namespace logvane::formats {

class TrackChoiceForm final : public ui::Form {
 public:
  static constexpr std::string_view kPrompt = "Select one of these tracks";
  static constexpr std::string_view kColumnHeading = "Date / time";

  explicit TrackChoiceForm(std::vector<std::string> rows);

  std::string_view dialogTitle() const override { return "Track List"; }
  const std::vector<std::string>& rows() const { return rows_; }

  // The selected row, or -1.
  int selectedRow = 0;

  // Never refuses: the reader judges the selection.
  std::optional<ui::Message> accept() override { return std::nullopt; }

 private:
  std::vector<std::string> rows_;
};

// The row text of a track starting at time (UTC).
std::string TrackChoiceRow(core::GpsTime time);

// Runs the dialog: the chosen row, or -1 when the user cancelled or chose
// nothing (after "Dialog box error", caption "Select track").
int ChooseTrack(ui::Ui& ui, std::vector<std::string> rows);

}  // namespace logvane::formats
