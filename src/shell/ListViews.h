#pragma once
// The main window's list and its four views: waypoints, track log,
// airspaces and pilot list. The list holds no copies: each view has a
// descriptor with its columns and a cell text source that reads the
// program's lists when a row is drawn.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/Geodesy.h"
#include "shell/ProgramState.h"
#include "ui/Ui.h"

namespace logvane::shell {

// What the airspace view shows of one airspace.
struct AirspaceRow {
  std::string_view name;
  std::string_view floorRemark;
  std::string_view ceilingRemark;
  std::int32_t warningDistance = 0;
  std::int32_t segmentCount = 0;
};

// What the pilot list view shows of one pilot.
struct PilotRow {
  std::string_view name;
  std::int32_t competitionNumber = -1;
  std::int32_t civlNumber = -1;
  std::string_view device;
};

// The airspace and pilot lists, as the views read them.
class AirspaceRows {
 public:
  virtual ~AirspaceRows() = default;
  virtual int airspaceCount() const = 0;
  virtual AirspaceRow airspaceRow(int index) const = 0;
};

class PilotRows {
 public:
  virtual ~PilotRows() = default;
  virtual int pilotCount() const = 0;
  virtual PilotRow pilotRow(int index) const = 0;
};

// The column sets.
const std::vector<ui::ListColumn>& WaypointColumns(bool utm);
const std::vector<ui::ListColumn>& TrackLogColumns(bool utm);
const std::vector<ui::ListColumn>& AirspaceColumns();
const std::vector<ui::ListColumn>& PilotColumns();

// Cell texts (see the column sets for the column numbers). Each writes at
// most size - 1 bytes and returns the length; rows beyond the data are
// empty.
std::size_t AirspaceCellText(const AirspaceRow& row, int column, char* buffer, std::size_t size);
std::size_t PilotCellText(const PilotRow& row, int column, char* buffer, std::size_t size);

// The UTM position of the position drawn last: a row's three UTM cells are
// asked for one after the other.
class UtmCache {
 public:
  const core::UtmPosition& of(core::SemicirclePosition position) const;

 private:
  mutable core::SemicirclePosition position_{};
  mutable core::UtmPosition utm_{};
  mutable bool valid_ = false;
};

// The track log view's cells; utm is the program's UTM flag. Asked on the
// main thread only: the speed column keeps the distances of the rows drawn
// last (checked against the points themselves, so a changed log needs no
// notice).
class TrackLogCells : public ui::CellTextSource {
 public:
  TrackLogCells(const core::TrackLog& log, const bool& utm) : log_(log), utm_(utm) {}
  std::size_t cellText(int row, int column, char* buffer, std::size_t size) const override;

 private:
  const core::TrackLog& log_;
  const bool& utm_;
  UtmCache cache_;
  mutable core::PairDistanceMemo distances_;
};

class WaypointCells : public ui::CellTextSource {
 public:
  WaypointCells(const core::WaypointList& list, const bool& utm) : list_(list), utm_(utm) {}
  std::size_t cellText(int row, int column, char* buffer, std::size_t size) const override;

 private:
  const core::WaypointList& list_;
  const bool& utm_;
  UtmCache cache_;
};

class AirspaceCells : public ui::CellTextSource {
 public:
  void setRows(const AirspaceRows* rows) { rows_ = rows; }
  int count() const { return rows_ != nullptr ? rows_->airspaceCount() : 0; }
  std::size_t cellText(int row, int column, char* buffer, std::size_t size) const override;

 private:
  const AirspaceRows* rows_ = nullptr;
};

class PilotCells : public ui::CellTextSource {
 public:
  void setRows(const PilotRows* rows) { rows_ = rows; }
  int count() const { return rows_ != nullptr ? rows_->pilotCount() : 0; }
  std::size_t cellText(int row, int column, char* buffer, std::size_t size) const override;

 private:
  const PilotRows* rows_ = nullptr;
};

// One view's descriptor: the list control, its columns and its cell source.
struct ListDescriptor {
  int controlId = 0;
  const std::vector<ui::ListColumn>* columns = nullptr;
  const ui::CellTextSource* source = nullptr;
};

class ListViews {
 public:
  ListViews(ProgramState& state, ui::Ui& ui);
  ListViews(const ListViews&) = delete;
  ListViews& operator=(const ListViews&) = delete;

  // The airspace and pilot lists, once their subsystems hand them over.
  void setAirspaceRows(const AirspaceRows* rows) { airspaces_.setRows(rows); }
  void setPilotRows(const PilotRows* rows) { pilots_.setRows(rows); }

  // The descriptor of a view with the columns the UTM flag selects.
  ListDescriptor descriptor(ViewMode mode) const;
  int rowCount(ViewMode mode) const;

  // Shows a view: refused with "Busy GPS driver" (caption "Change view
  // mode") while busy; nothing when it is shown already and force is not
  // set. Rebuilds columns and rows, no row selected. 0 or -1.
  int showView(ViewMode mode, bool force);

  // Loads the columns and rows of the current view as the window's
  // creation does; failures show "List box column load error" or "List box
  // load error" (caption "GPS access dialog box setup"). 0 or -1.
  int loadCurrentView();

  // -1 with "Busy GPS driver" while busy, or "Incorrect view mode" when
  // another view is shown (the command's caption, stop icon); else 0.
  int viewCheck(std::string_view caption, ViewMode needed);

  // The "&UTM" check box was clicked: the waypoint or track log view is
  // shown again in the new position format.
  void utmClicked(bool checked);

  // Select all rows of the current view (refused while busy, caption
  // "Select all items"). 0 or -1.
  int selectAll();
  void selectRow(int row);
  int nextSelectedRow(int after);

 private:
  int loadView(ViewMode mode);

  ProgramState& state_;
  ui::Ui& ui_;
  TrackLogCells trackLog_;
  WaypointCells waypoints_;
  AirspaceCells airspaces_;
  PilotCells pilots_;
};

// "Busy GPS driver" with the command's caption.
void ShowBusy(ui::MessageBoxes& ui, std::string_view caption);

}  // namespace logvane::shell
