#include "shell/ListViews.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/GeoText.h"
#include "core/GpsTime.h"
#include "shell/Commands.h"

namespace logvane::shell {

namespace {

constexpr std::size_t kNameMax = 80;  // pilot and airspace names
constexpr std::size_t kRemarkMax = 50;  // airspace remarks, pilot devices

// Logical columns of the waypoint and track log views.
enum class Col {
  Id,
  Date,
  Time,
  Latitude,
  Longitude,
  Zone,
  Easting,
  Northing,
  Height,
  GpsHeight,
  BaroMinusGps,
  Speed,
  Name,
  Symbol,
  WaypointTime,
  None,
};

constexpr Col kWaypointDegrees[] = {Col::Id,     Col::Latitude, Col::Longitude,   Col::Height,
                                    Col::Name,   Col::Symbol,   Col::WaypointTime};
constexpr Col kWaypointUtm[] = {Col::Id,     Col::Zone, Col::Easting, Col::Northing,
                                Col::Height, Col::Name, Col::Symbol,  Col::WaypointTime};
constexpr Col kTrackDegrees[] = {Col::Date,      Col::Time,         Col::Latitude, Col::Longitude,
                                 Col::GpsHeight, Col::BaroMinusGps, Col::Speed};
constexpr Col kTrackUtm[] = {Col::Date,     Col::Time,      Col::Zone,         Col::Easting,
                             Col::Northing, Col::GpsHeight, Col::BaroMinusGps, Col::Speed};

template <std::size_t N>
Col Lookup(const Col (&table)[N], int column) {
  return column >= 0 && static_cast<std::size_t>(column) < N ? table[column] : Col::None;
}

__attribute__((format(printf, 3, 4))) std::size_t Format(char* buffer, std::size_t size,
                                                          const char* format, ...) {
  if (size == 0) return 0;
  std::va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  if (n <= 0) return 0;
  return std::min({static_cast<std::size_t>(n), size - 1, ui::kCellTextMax});
}

// Metres from decimetres, rounded half away from zero.
std::size_t FormatDecimetres(std::int64_t decimetres, char* buffer, std::size_t size) {
  const long long metres = decimetres >= 0 ? (decimetres + 5) / 10 : (5 - decimetres) / 10;
  return Format(buffer, size, decimetres >= 0 ? "%lld" : "-%lld", metres);
}

std::size_t FormatWholeMetres(double metres, char* buffer, std::size_t size) {
  return Format(buffer, size, "%07d", static_cast<std::int32_t>(metres + 0.5));
}

// The position cells both views share. Gives true when the column was one.
bool PositionCell(Col col, core::SemicirclePosition position, const UtmCache& cache, char* buffer,
                  std::size_t size, std::size_t& length) {
  switch (col) {
    case Col::Latitude:
    case Col::Longitude: {
      const core::IntegerPosition centi = core::SemicirclesToCentiArcsec(position);
      const std::string text =
          col == Col::Latitude ? core::FormatDms(centi.latitude, core::Axis::Latitude)
                               : core::FormatDms(centi.longitude, core::Axis::Longitude);
      length = ui::CopyCellText(text, buffer, size);
      return true;
    }
    case Col::Zone: {
      const core::UtmPosition& utm = cache.of(position);
      length = Format(buffer, size, "%02d%c", utm.zone, utm.band);
      return true;
    }
    case Col::Easting:
      length = FormatWholeMetres(cache.of(position).easting, buffer, size);
      return true;
    case Col::Northing:
      length = FormatWholeMetres(cache.of(position).northing, buffer, size);
      return true;
    default:
      return false;
  }
}

std::vector<ui::ListColumn> Columns(std::initializer_list<std::pair<const char*, int>> list) {
  std::vector<ui::ListColumn> columns;
  for (const auto& [name, width] : list) columns.push_back(ui::ListColumn{name, width});
  return columns;
}

}  // namespace

const std::vector<ui::ListColumn>& WaypointColumns(bool utm) {
  static const std::vector<ui::ListColumn> degrees = Columns({{"ID", 9},
                                                              {"Latitude", 13},
                                                              {"Longitude", 14},
                                                              {"Height", 7},
                                                              {"Name", 50},
                                                              {"Sym", 7},
                                                              {"Time", 18}});
  static const std::vector<ui::ListColumn> grid = Columns({{"ID", 9},
                                                           {"Zone", 6},
                                                           {"Easting", 8},
                                                           {"Northing", 8},
                                                           {"Height", 7},
                                                           {"Name", 50},
                                                           {"Sym", 7},
                                                           {"Time", 18}});
  return utm ? grid : degrees;
}

const std::vector<ui::ListColumn>& TrackLogColumns(bool utm) {
  static const std::vector<ui::ListColumn> degrees = Columns({{"UTC date", 10},
                                                              {"UTC time", 9},
                                                              {"Latitude", 13},
                                                              {"Longitude", 14},
                                                              {"H (GPS)", 8},
                                                              {"H (B-G)", 8},
                                                              {"km/h", 7}});
  static const std::vector<ui::ListColumn> grid = Columns({{"UTC date", 10},
                                                           {"UTC time", 9},
                                                           {"Zone", 6},
                                                           {"Easting", 8},
                                                           {"Northing", 8},
                                                           {"H (GPS)", 8},
                                                           {"H (B-G)", 8},
                                                           {"km/h", 7}});
  return utm ? grid : degrees;
}

const std::vector<ui::ListColumn>& AirspaceColumns() {
  static const std::vector<ui::ListColumn> columns = Columns(
      {{"Name", 22}, {"Floor (Remark)", 15}, {"Ceiling", 15}, {"Distance", 9}, {"Segments", 9}});
  return columns;
}

const std::vector<ui::ListColumn>& PilotColumns() {
  static const std::vector<ui::ListColumn> columns =
      Columns({{"Name", 22}, {"Comp. ID", 10}, {"CIVL ID", 10}, {"Device", 22}});
  return columns;
}

const core::UtmPosition& UtmCache::of(core::SemicirclePosition position) const {
  if (!valid_ || !(position == position_)) {
    utm_ = core::LatLonToUtm(core::SemicirclesToRadians(position), 0);
    position_ = position;
    valid_ = true;
  }
  return utm_;
}

std::size_t TrackLogCells::cellText(int row, int column, char* buffer, std::size_t size) const {
  if (row < 0 || row >= log_.count() || size == 0) return 0;
  const core::TrackPoint& point = log_.points[static_cast<std::size_t>(row)];
  const Col col = utm_ ? Lookup(kTrackUtm, column) : Lookup(kTrackDegrees, column);
  std::size_t length = 0;
  if (PositionCell(col, {point.latitude, point.longitude}, cache_, buffer, size, length)) {
    return length;
  }
  switch (col) {
    case Col::Date:
    case Col::Time: {
      core::CalendarTime calendar;
      core::GpsTimeToCalendar(point.time, calendar);
      if (col == Col::Date) {
        return Format(buffer, size, "%4d-%02d-%02d", calendar.year, calendar.month, calendar.day);
      }
      return Format(buffer, size, "%02d:%02d:%02d", calendar.hour, calendar.minute,
                    calendar.second);
    }
    case Col::GpsHeight:
      return FormatDecimetres(point.gpsAltitude, buffer, size);
    case Col::BaroMinusGps: {
      if (!log_.source.hasPressureAltitude) return 0;
      return FormatDecimetres(
          static_cast<std::int64_t>(point.pressureAltitude) * 10 - point.gpsAltitude, buffer, size);
    }
    case Col::Speed:
      if (point.startsSegment()) return ui::CopyCellText("START", buffer, size);
      return Format(buffer, size, "%.1f",
                    core::WindowSpeedAndClimb(log_.points.data(), row, distances_).speedKmh);
    default:
      return 0;
  }
}

std::size_t WaypointCells::cellText(int row, int column, char* buffer, std::size_t size) const {
  if (row < 0 || row >= list_.count() || size == 0) return 0;
  const core::Waypoint& waypoint = list_.items[static_cast<std::size_t>(row)];
  const Col col = utm_ ? Lookup(kWaypointUtm, column) : Lookup(kWaypointDegrees, column);
  std::size_t length = 0;
  if (PositionCell(col, {waypoint.latitude, waypoint.longitude}, cache_, buffer, size, length)) {
    return length;
  }
  switch (col) {
    case Col::Id:
      return ui::CopyCellText(waypoint.id, buffer, size, core::kWaypointIdMax);
    case Col::Height:
      return Format(buffer, size, "%d", waypoint.altitude);
    case Col::Name:
      return ui::CopyCellText(waypoint.comment, buffer, size, core::kWaypointCommentMax);
    case Col::Symbol:
      return Format(buffer, size, "%u", waypoint.symbol);
    case Col::WaypointTime: {
      core::CalendarTime calendar;
      core::GpsTimeToCalendar(waypoint.time, calendar);
      return Format(buffer, size, "%d-%02d-%02dT%02d:%02d:%02d", calendar.year, calendar.month,
                    calendar.day, calendar.hour, calendar.minute, calendar.second);
    }
    default:
      return 0;
  }
}

std::size_t AirspaceCellText(const AirspaceRow& row, int column, char* buffer, std::size_t size) {
  switch (column) {
    case 0:
      return ui::CopyCellText(row.name, buffer, size, kNameMax);
    case 1:
      return ui::CopyCellText(row.floorRemark, buffer, size, kRemarkMax);
    case 2:
      return ui::CopyCellText(row.ceilingRemark, buffer, size, kRemarkMax);
    case 3:
      return Format(buffer, size, "%d", row.warningDistance);
    case 4:
      return Format(buffer, size, "%d", row.segmentCount);
    default:
      return 0;
  }
}

std::size_t PilotCellText(const PilotRow& row, int column, char* buffer, std::size_t size) {
  const auto number = [&](std::int32_t value) {
    if (value < 0) return ui::CopyCellText("   ", buffer, size);
    return Format(buffer, size, "%d", value);
  };
  switch (column) {
    case 0:
      return ui::CopyCellText(row.name, buffer, size, kNameMax);
    case 1:
      return number(row.competitionNumber);
    case 2:
      return number(row.civlNumber);
    case 3:
      return ui::CopyCellText(row.device, buffer, size, kRemarkMax);
    default:
      return 0;
  }
}

std::size_t AirspaceCells::cellText(int row, int column, char* buffer, std::size_t size) const {
  if (rows_ == nullptr || row < 0 || row >= rows_->airspaceCount()) return 0;
  return AirspaceCellText(rows_->airspaceRow(row), column, buffer, size);
}

std::size_t PilotCells::cellText(int row, int column, char* buffer, std::size_t size) const {
  if (rows_ == nullptr || row < 0 || row >= rows_->pilotCount()) return 0;
  return PilotCellText(rows_->pilotRow(row), column, buffer, size);
}

void ShowBusy(ui::MessageBoxes& ui, std::string_view caption) {
  ui::ShowError(ui, "Busy GPS driver", std::string(caption));
}

ListViews::ListViews(ProgramState& state, ui::Ui& ui)
    : state_(state),
      ui_(ui),
      trackLog_(state.trackLog, state.utm),
      waypoints_(state.waypoints, state.utm) {}

ListDescriptor ListViews::descriptor(ViewMode mode) const {
  switch (mode) {
    case ViewMode::Waypoints:
      return {control::kList, &WaypointColumns(state_.utm), &waypoints_};
    case ViewMode::TrackLog:
      return {control::kList, &TrackLogColumns(state_.utm), &trackLog_};
    case ViewMode::Airspaces:
      return {control::kList, &AirspaceColumns(), &airspaces_};
    case ViewMode::Pilots:
      return {control::kList, &PilotColumns(), &pilots_};
  }
  return {};
}

int ListViews::rowCount(ViewMode mode) const {
  switch (mode) {
    case ViewMode::Waypoints:
      return state_.waypoints.count();
    case ViewMode::TrackLog:
      return state_.trackLog.count();
    case ViewMode::Airspaces:
      return airspaces_.count();
    case ViewMode::Pilots:
      return pilots_.count();
  }
  return 0;
}

// 0, -1 when the columns were refused (the list then has no rows), -2 when
// the rows were.
int ListViews::loadView(ViewMode mode) {
  const ListDescriptor view = descriptor(mode);
  if (ui_.loadColumns(*view.columns) != 0) return -1;
  if (ui_.loadRows(view.source, rowCount(mode), -1) != 0) return -2;
  return 0;
}

int ListViews::showView(ViewMode mode, bool force) {
  if (state_.busy) {
    ShowBusy(ui_, "Change view mode");
    return -1;
  }
  if (mode == state_.viewMode && !force) return 0;
  ui_.clearList();
  if (mode == ViewMode::Waypoints || mode == ViewMode::TrackLog) state_.utm = state_.utmBox;
  state_.viewMode = mode;
  return loadView(mode) == 0 ? 0 : -1;
}

int ListViews::loadCurrentView() {
  ui_.clearList();
  const int result = loadView(state_.viewMode);
  if (result == 0) return 0;
  ui::ShowError(ui_, result == -1 ? "List box column load error" : "List box load error",
                "GPS access dialog box setup");
  return -1;
}

int ListViews::viewCheck(std::string_view caption, ViewMode needed) {
  if (state_.busy) {
    ShowBusy(ui_, caption);
    return -1;
  }
  if (state_.viewMode != needed) {
    ui::ShowError(ui_, "Incorrect view mode", std::string(caption));
    return -1;
  }
  return 0;
}

void ListViews::utmClicked(bool checked) {
  state_.utmBox = checked;
  if (state_.viewMode == ViewMode::Waypoints || state_.viewMode == ViewMode::TrackLog) {
    showView(state_.viewMode, true);
  }
}

int ListViews::selectAll() {
  if (state_.busy) {
    ShowBusy(ui_, "Select all items");
    return -1;
  }
  ui_.selectAllRows();
  return 0;
}

void ListViews::selectRow(int row) { ui_.selectRow(row); }

int ListViews::nextSelectedRow(int after) { return ui_.nextSelectedRow(after); }

}  // namespace logvane::shell
