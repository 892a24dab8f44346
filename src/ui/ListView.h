#pragma once
// The main window's one list: a report-style list that holds no copies of
// the data. It knows the columns and the number of rows, and asks a cell
// text source for the text of a cell when it draws it. Rows can be
// selected several at a time; the selection is walked in list order.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace logvane::ui {

// The longest text of most cells; names of pilots and airspaces take 80.
inline constexpr std::size_t kCellTextMax = 79;
// The room of the buffer a list hands to a cell text source.
inline constexpr std::size_t kCellBufferSize = 81;

struct ListColumn {
  std::string name;
  int widthChars = 0;  // width in average character widths of the window's font
  friend bool operator==(const ListColumn&, const ListColumn&) = default;
};

// Fills cells on demand. Called on the main thread only, while the data it
// reads cannot change.
class CellTextSource {
 public:
  virtual ~CellTextSource() = default;
  // Writes the text of the cell (at most size - 1 bytes, no terminator
  // needed) into buffer and returns its length; 0 for an empty cell or a
  // row beyond the data.
  virtual std::size_t cellText(int row, int column, char* buffer, std::size_t size) const = 0;
};

// Copies text into a cell buffer, cut to the buffer and to max bytes.
std::size_t CopyCellText(std::string_view text, char* buffer, std::size_t size,
                         std::size_t max = kCellTextMax);

class ListView {
 public:
  virtual ~ListView() = default;
  // Removes all rows and all columns.
  virtual void clearList() = 0;
  // Inserts the columns in order after the existing ones; 0, or -1 when
  // the list refuses a column.
  virtual int loadColumns(const std::vector<ListColumn>& columns) = 0;
  // Removes all rows, then shows count rows whose texts come from source;
  // when selectIndex is 0 or more that row is selected and focused.
  // Returns 0, or -1 when the list refuses.
  virtual int loadRows(const CellTextSource* source, int count, int selectIndex) = 0;
  // Selects and focuses one row (the others keep their state).
  virtual void selectRow(int row) = 0;
  virtual void selectAllRows() = 0;
  // The first selected row after the given one (-1 to start), or -1.
  virtual int nextSelectedRow(int after) = 0;
};

}  // namespace logvane::ui
