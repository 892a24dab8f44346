#pragma once
// The "Track List" dialog as a form: one row per listed track, several rows
// may be chosen; OK downloads the chosen rows, "&All" every row, Cancel
// nothing. A toolkit binds rows and selectedRows to its list control.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/flytec/TrackList.h"

namespace logvane::protocols::flytec {

class TrackListForm {
 public:
  static constexpr int kListControl = 1320;
  static constexpr int kAllButton = 1326;
  static constexpr int kMaxChosen = kTrackListSize;

  TrackListForm(const TrackList& list, std::string_view portName, std::string_view instrumentName);

  // "Track List (port)" or "Track List (port, instrument)".
  const std::string& title() const { return title_; }
  // The entry texts of the listed tracks in ascending track number.
  const std::vector<std::string>& rows() const { return rows_; }
  // The track number each row stands for.
  const std::vector<int>& rowTracks() const { return rowTracks_; }

  // The rows selected in the list; the dialog opens with the first row selected.
  std::vector<int> selectedRows;

  // OK: the selected rows (at most 100, out-of-range indices ignored) become
  // the chosen tracks; returns their number (0 when none is selected).
  int accept();
  // "&All": every row is chosen; returns the number of rows.
  int acceptAll();
  // Cancel or closing: -1.
  int cancel() { return -1; }

  // The track numbers to download, in the order chosen.
  const std::vector<int>& chosenTracks() const { return chosen_; }

 private:
  std::string title_;
  std::vector<std::string> rows_;
  std::vector<int> rowTracks_;
  std::vector<int> chosen_;
};

// Runs the dialog and answers the form's result (accept(), acceptAll() or
// cancel()). The shell binds it to the Ui; without one the dialog is
// confirmed as it opens: the first row is downloaded.
using TrackListChooser = std::function<int(TrackListForm&)>;

int ConfirmAsOpened(TrackListForm& form);

}  // namespace logvane::protocols::flytec
