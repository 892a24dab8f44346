#include "protocols/flytec/TrackListForm.h"

namespace logvane::protocols::flytec {

TrackListForm::TrackListForm(const TrackList& list, std::string_view portName,
                             std::string_view instrumentName) {
  title_ = "Track List (";
  title_ += portName;
  if (!instrumentName.empty()) {
    title_ += ", ";
    title_ += instrumentName;
  }
  title_ += ")";
  for (int number = 0; number < kTrackListSize; ++number) {
    if (list.entries[static_cast<std::size_t>(number)].empty()) continue;
    rows_.push_back(list.entries[static_cast<std::size_t>(number)]);
    rowTracks_.push_back(number);
  }
  if (!rows_.empty()) selectedRows.push_back(0);
}

void TrackListForm::selectAll() {
  selectedRows.clear();
  for (int row = 0; row < static_cast<int>(rows_.size()); ++row) selectedRows.push_back(row);
}

std::optional<ui::Message> TrackListForm::accept() {
  // The chosen rows stand for their tracks' numbers, which is what the
  // track requests carry (rows and numbers differ when tracks are missing).
  chosen_.clear();
  for (int row : selectedRows) {
    if (row < 0 || row >= static_cast<int>(rowTracks_.size())) continue;
    if (static_cast<int>(chosen_.size()) == kMaxChosen) break;
    chosen_.push_back(rowTracks_[static_cast<std::size_t>(row)]);
  }
  return std::nullopt;
}

int TrackListForm::result(ui::DialogResult answer) const {
  return answer == ui::DialogResult::Ok ? static_cast<int>(chosen_.size()) : -1;
}

ui::DialogResult ConfirmAsOpened(TrackListForm& form) {
  return form.accept() ? ui::DialogResult::Cancel : ui::DialogResult::Ok;
}

}  // namespace logvane::protocols::flytec
