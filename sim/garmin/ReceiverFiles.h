#pragma once
// What the virtual receiver holds at the start of its run: the waypoints
// and tracks of GPX files and the tracks of IGC files, or a built-in set.
// Read here, on the device's side, with nothing of the program's readers.

#include <string>
#include <string_view>

#include "sim/garmin/ReceiverRecords.h"

namespace logvane::sim::garmin {

struct ReceiverStore {
  std::vector<StoredWaypoint> waypoints;
  std::vector<StoredTrack> tracks;
};

// Seconds since 1989-12-31 00:00:00 UTC.
std::uint32_t ReceiverTime(int year, int month, int day, int hour, int minute, int second);
std::int32_t DegreesToSemicircles(double degrees);

// The file's waypoints and tracks added to the store (a GPX file by its
// .gpx ending, else an IGC file). False with error set when it cannot be
// read or holds nothing.
bool LoadReceiverFile(const std::string& path, ReceiverStore& store, std::string& error);
bool ReadGpx(std::string_view text, ReceiverStore& store);
bool ReadIgc(std::string_view text, const std::string& name, ReceiverStore& store);

// A few waypoints and one track of the given number of points, made up.
ReceiverStore BuiltInStore(std::size_t trackPoints = 600);

}  // namespace logvane::sim::garmin
