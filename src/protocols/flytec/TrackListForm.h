#pragma once
// The "Track List" dialog as a form: one row per listed track, several rows
// may be chosen; OK downloads the chosen rows, "&All" every row, Cancel
// nothing. A toolkit binds rows and selectedRows to its list control
// (control 1320); its "&All" button (control 1326) calls selectAll() and
// then ends the dialog as OK does.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/flytec/TrackList.h"
#include "ui/Form.h"

namespace logvane::protocols::flytec {

class TrackListForm final : public ui::Form {
 public:
  static constexpr int kListControl = 1320;
  static constexpr int kAllButton = 1326;
  static constexpr int kMaxChosen = kTrackListSize;

  TrackListForm(const TrackList& list, std::string_view portName, std::string_view instrumentName);

  // "Track List (port)" or "Track List (port, instrument)".
  std::string_view dialogTitle() const override { return title_; }
  // The entry texts of the listed tracks in ascending track number.
  const std::vector<std::string>& rows() const { return rows_; }
  // The track number each row stands for.
  const std::vector<int>& rowTracks() const { return rowTracks_; }

  // The headings of the list's columns: the fields of an entry text.
  static constexpr std::array<std::string_view, 4> kColumnHeadings = {"No.", "Date", "Start",
                                                                       "Duration"};
  // A row's entry text cut into those fields (number, date, start,
  // duration), which the entry holds three blanks apart. A text in
  // another form stays whole in the first field.
  std::array<std::string, 4> rowFields(int row) const;

  // The rows selected in the list; the dialog opens with the first row selected.
  std::vector<int> selectedRows;

  // "&All": every row becomes selected.
  void selectAll();

  // OK: the tracks of the selected rows (at most 100, in selection order,
  // indices outside the list ignored) become the chosen tracks. Never refuses.
  std::optional<ui::Message> accept() override;

  // The track numbers to download, as the last accept() left them.
  const std::vector<int>& chosenTracks() const { return chosen_; }

  // The dialog's result: the number of chosen tracks after OK, -1 after Cancel.
  int result(ui::DialogResult answer) const;

 private:
  std::string title_;
  std::vector<std::string> rows_;
  std::vector<int> rowTracks_;
  std::vector<int> chosen_;
};

// Runs the track list dialog (the shell binds it to the Ui's dialog call).
using TrackListChooser = std::function<ui::DialogResult(TrackListForm&)>;

// Without a window: the dialog is confirmed as it opens (first row selected).
ui::DialogResult ConfirmAsOpened(TrackListForm& form);

}  // namespace logvane::protocols::flytec
