#pragma once
// Reading and writing position texts: typed degrees, UTM zones and
// numbers, the NMEA-style fields of waypoint files, GEO degree texts, and
// the degree/minute/second and UTM outputs of the dialogs and lists.
//
// Blanks are the space character only. Every parser reads one whole field:
// anything but blanks behind the accepted form is an error. A parser that
// fails leaves its outputs untouched.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Geodesy.h"

namespace logvane::core {

enum class Axis { Latitude, Longitude };

// Typed degrees: optional sign (+ N n - S s for latitude, + E e - W w for
// longitude) and blanks, then "dd", "dd.ddd", "dd mm", "dd mm.mmm",
// "dd mm ss" or "dd mm ss.sss" ("," also marks decimals). Degrees stay
// below 90 (latitude) or 180 (longitude), minutes and seconds below 60.
// Returns 0 and the angle in radians, or -1.
int ParseLatLonText(std::string_view text, Axis axis, double& radians);

// A UTM zone and latitude band, "32U", "32 u". Returns 0, or -1 (zone above
// 60), -2 (no zone digits, or zone 0), -3 (band letter missing or not one of
// B..X without I and O), -4 (anything else behind the band). The band is
// stored upper case.
int ParseUtmZoneText(std::string_view text, std::int32_t& zone, char& band);

// An easting or northing: optional sign, digits, optional "." or ","
// decimals. Returns 0, or -1 (no number), -2 (too many integer digits), -4
// (anything else behind the number).
int ParseDecimalText(std::string_view text, double& value);

// "ddmm.mmmH" or "dddmm.mmmH" with the hemisphere letter right behind the
// digits. Returns 0 and radians (south and west negative), or -1.
int ParseNmeaLatLon(std::string_view text, Axis axis, double& radians);

// "dddmm.mmm" without hemisphere (the decimals optional). Returns 0 and
// non-negative radians, or -1.
int ParseNmeaMinutes(std::string_view text, double& radians);

// "hhmmss.sss" (the decimals optional, at most 235959). Returns 0 with the
// seconds of the day and the fraction of a second, or -1.
int ParseNmeaTime(std::string_view text, std::int32_t& secondsOfDay, double& fraction);

struct GeoDmsValue {
  double degrees = 0.0;  // south and west negative
  std::size_t end = 0;  // index of the first character behind the number
};

// "H dd", "H dd mm", "H dd mm ss" with an optional "." or "," fraction on
// the last field, H the hemisphere letter. Text may follow the number.
std::optional<GeoDmsValue> ParseGeoDms(std::string_view text, Axis axis);

// "N 59  55  12.34" / "E 010  30  00.00" from hundredths of an arc second.
std::string FormatDms(std::int32_t centiArcsec, Axis axis);

// "%02d%c": zone and band letter.
std::string FormatUtmZone(std::int32_t zone, char band);
// "%07d" of the value rounded by adding 0.5 and truncating.
std::string FormatUtmWholeMetres(double metres);
// "%012.4f".
std::string FormatUtmMetres(double metres);

// "%c %02d %02d %02d.%05d" (latitude) or "%c %03d %02d %02d.%05d"
// (longitude): hemisphere, degrees, minutes, seconds with five decimals.
std::string FormatArcSeconds(double radians, Axis axis);

}  // namespace logvane::core
