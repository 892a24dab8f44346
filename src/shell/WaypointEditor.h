#pragma once
// "Edit Waypoint" (resource 131) as a form: the fields of one waypoint as
// text, the position in degrees or UTM, and OK reading the fields in turn
// into the editor's working copy. The working copy is kept between uses
// (a new waypoint starts where the last one edited or created was), and so
// is the UTM mode.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/GpsTime.h"
#include "core/Waypoint.h"
#include "shell/PositionDialogs.h"
#include "ui/Form.h"

namespace logvane::shell {

inline constexpr char kEditWaypointCaption[] = "Edit waypoint";
inline constexpr char kNewWaypointCaption[] = "New waypoint";

// What the editor keeps between uses: at first a waypoint at 60 N, 10 E
// with symbol 18, in degree mode.
struct WaypointEditorMemory {
  core::Waypoint workingCopy = InitialWorkingCopy();
  bool utm = false;
  static core::Waypoint InitialWorkingCopy();
};

class WaypointEditorForm final : public ui::Form {
 public:
  static constexpr int kIdControl = 1092;
  static constexpr int kZoneControl = 1085;
  static constexpr int kFirstControl = 1087;
  static constexpr int kSecondControl = 1089;
  static constexpr int kHeightControl = 1097;
  static constexpr int kCommentControl = 1095;
  static constexpr int kTimestampControl = 1358;
  static constexpr int kSymbolControl = 1359;
  static constexpr int kUtmBox = 1019;
  static constexpr int kOkButton = 1090;
  static constexpr int kCancelButton = 1091;
  static constexpr std::size_t kIdLimit = core::kWaypointIdMax;
  static constexpr std::size_t kCommentLimit = core::kWaypointCommentMax;
  static constexpr std::size_t kFieldLimit = 40;

  // A new waypoint: the working copy gets altitude 0, no ID or comment,
  // the time now and symbol 18, and keeps its position.
  static WaypointEditorForm ForNew(const WaypointEditorMemory& memory, core::GpsTime now);
  // An existing waypoint: copied into the working copy.
  static WaypointEditorForm ForEdit(const WaypointEditorMemory& memory, const core::Waypoint& waypoint);

  std::string_view dialogTitle() const override { return "Edit Waypoint"; }
  static constexpr std::string_view note() { return "NOTE:  Only WGS84 is supported"; }
  PositionLabels labels() const { return PositionFieldLabels(utm_); }
  bool utm() const { return utm_; }

  std::string id;
  std::string comment;
  std::string height;
  std::string symbol;
  std::string timestamp;
  PositionFields position;

  // The "UTM" box clicked: the fields are labelled for the mode and all
  // filled again from the working copy.
  void setUtm(bool utm);

  // OK: ID, comment, height, symbol, timestamp, then the position, each
  // stored into the working copy once it has been read; the first field
  // missing or bad gives its message (caption "Edit waypoint") and the
  // dialog stays open with the fields before it stored.
  std::optional<ui::Message> accept() override;

  const core::Waypoint& workingCopy() const { return copy_; }
  // The working copy and mode to keep, however the dialog ended.
  WaypointEditorMemory memory() const { return {copy_, utm_}; }

 private:
  WaypointEditorForm(const core::Waypoint& copy, bool utm);
  void fill();
  std::optional<ui::Message> readPosition();

  core::Waypoint copy_;
  bool utm_;
};

// The waypoint editor's ID rule: leading blanks skipped, up to 6 of "A" to
// "Z", "0" to "9" and "-" (lower case made upper case) ended by a blank or
// the end, only blanks behind. Nothing: a bad ID.
std::optional<std::string> ReadEditorId(std::string_view text);

}  // namespace logvane::shell
