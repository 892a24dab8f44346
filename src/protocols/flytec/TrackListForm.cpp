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
    if (list.entries[number].empty()) continue;
    rows_.push_back(list.entries[number]);
    rowTracks_.push_back(number);
  }
  chosen_ = rowTracks_;
  if (!rows_.empty()) selectedRows.push_back(0);
}

int TrackListForm::accept() {
  chosen_.clear();
  for (int row : selectedRows) {
    if (row < 0 || row >= static_cast<int>(rowTracks_.size())) continue;
    if (static_cast<int>(chosen_.size()) == kMaxChosen) break;
    chosen_.push_back(rowTracks_[row]);
  }
  return static_cast<int>(chosen_.size());
}

int TrackListForm::acceptAll() {
  chosen_ = rowTracks_;
  return static_cast<int>(chosen_.size());
}

int ConfirmAsOpened(TrackListForm& form) { return form.accept(); }

}  // namespace logvane::protocols::flytec
