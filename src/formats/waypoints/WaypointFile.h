#pragma once
// Waypoint files: ReadWaypointFile recognises the format of any waypoint
// file by its first bytes and runs its reader (OziExplorer, GEO, UTM,
// SeeYou CUP, and the XML files: GPX and KML); one writer per format makes
// the file's whole text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Waypoint.h"
#include "formats/waypoints/WaypointFields.h"
#include "ui/Ui.h"

namespace logvane::formats::waypoints {

enum class WaypointFileKind { Ozi, Geo, Utm, Cup, MapSource, Xml };

// The kind a file text's first bytes name.
WaypointFileKind RecognizeWaypointFile(std::string_view text);

// ReadWaypointFile: the number of waypoints read into out, or a negative
// value. A question (a read with interaction) is asked for every ID that
// does not fit; without one such an ID is an error of its line. 0 shows
// "No waypoints found" (caption "Decoding waypoint file"); every failure
// has shown its message and leaves out empty.
std::int32_t ReadWaypointFile(ui::MessageBoxes& ui, std::string_view text, const IdQuestion& question,
                              std::vector<core::Waypoint>& out);

// The readers of the text formats (the text from its first line on).
std::int32_t ReadOziWaypoints(WaypointRead& read, std::string_view text, std::vector<core::Waypoint>& out);
std::int32_t ReadGeoWaypoints(WaypointRead& read, std::string_view text, std::vector<core::Waypoint>& out);
std::int32_t ReadUtmWaypoints(WaypointRead& read, std::string_view text, std::vector<core::Waypoint>& out);
std::int32_t ReadCupWaypoints(WaypointRead& read, std::string_view text, std::vector<core::Waypoint>& out);
// Placemarks of a folder named "Waypoints" (messages with the caption
// "Parsing waypoint file").
std::int32_t ReadKmlWaypoints(WaypointRead& read, std::string_view text, std::vector<core::Waypoint>& out);

// The XML files: the GPX and KML readers by the name of the second tag.
// A text that is not such a file shows "Unknown waypoint file format".
std::int32_t ReadXmlWaypointFile(WaypointRead& read, std::string_view text, std::vector<core::Waypoint>& out);

// The writers: the whole text of the file. 0 (they cannot fail once the
// text is made).
int WriteOziWaypoints(std::span<const core::Waypoint> waypoints, std::string& text);
int WriteGeoWaypoints(std::span<const core::Waypoint> waypoints, std::string& text);
int WriteUtmWaypoints(std::span<const core::Waypoint> waypoints, std::string& text);
int WriteCupWaypoints(std::span<const core::Waypoint> waypoints, std::string& text);
int WriteKmlWaypoints(std::span<const core::Waypoint> waypoints, std::string& text);

}  // namespace logvane::formats::waypoints
