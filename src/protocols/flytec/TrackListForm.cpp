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

std::array<std::string, 4> TrackListForm::rowFields(int row) const {
  std::array<std::string, 4> fields;
  if (row < 0 || row >= static_cast<int>(rows_.size())) return fields;
  const std::string& text = rows_[static_cast<std::size_t>(row)];
  constexpr std::string_view kGap = "   ";
  std::size_t at = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t gap = i + 1 < fields.size() ? text.find(kGap, at) : std::string::npos;
    if (i + 1 < fields.size() && gap == std::string::npos) {
      // Not the entry's form: nothing is guessed.
      fields = {};
      fields[0] = text;
      return fields;
    }
    fields[i] = text.substr(at, gap == std::string::npos ? std::string::npos : gap - at);
    if (gap != std::string::npos) at = text.find_first_not_of(' ', gap);
    if (at == std::string::npos) at = text.size();
  }
  return fields;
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
