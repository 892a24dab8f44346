#pragma once
// The saving of a batch job's result: the file path with "$date" replaced,
// the creation rules of OVERWRITE, and the automatic IGC file names with
// their flight numbers.
//
// Every file is written to a temporary name beside its target and then put
// in place, so a failed save never destroys an existing file: with
// Replace over whatever file is there, with Exclusive only when the name is
// still free (a name taken meanwhile counts as taken).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/GpsTime.h"
#include "core/PathLimit.h"
#include "ui/Ui.h"

namespace logvane::shell {

// The longest path a job writes to: the system's path limit.
inline constexpr std::size_t kBatchPathMax = core::kPathMax;
// Path and automatic IGC name together must stay below this.
inline constexpr std::size_t kIgcPathLimit = core::kPathMax + 1;
inline constexpr std::int32_t kMaxFlightNumber = 35;

// The maker part of the automatic IGC names: the instrument's own text
// ("xxx") or a file this program encoded ("xlv").
inline constexpr char kInstrumentIgcMaker[] = "xxx";
inline constexpr char kOwnIgcMaker[] = "xlv";

inline constexpr char kSaveIgcCaption[] = "Save IGC log";

// Replaces the first "$date" by the date as eight digits (year, month,
// day). The result is never cut: a path longer than kBatchPathMax is
// refused where it is written.
std::string ReplaceDateToken(std::string_view path, const core::CalendarTime& date);

// A path ending with "/" names a folder: the automatic name is appended.
bool NamesFolder(std::string_view path);

// "%d-%02d-%02d-%s-%s-%02d.igc": date, maker, serial, flight number.
std::string AutomaticIgcName(const core::CalendarTime& date, std::string_view maker,
                             std::string_view serial, std::int32_t flightNumber);

enum class CreateMode { Replace, Exclusive };

enum class PlaceStatus {
  Written,
  Exists,  // Exclusive and the name is taken (by a file, a folder, anything)
  CreateFailed,  // the file could not be made (error says why)
  WriteFailed,  // the bytes could not be written (error says why)
};

struct PlaceResult {
  PlaceStatus status = PlaceStatus::Written;
  int error = 0;  // errno of a failure
};

// Writes bytes as the file path.
PlaceResult PlaceFile(const std::string& path, std::string_view bytes, CreateMode mode);

// The creation of a job's output file (KML, Ozi, MapSource, waypoints):
// with overwrite the file is replaced; without it, an existing file is
// replaced only when "File already exists, overwrite ?" (caption "File
// creation", OK/Cancel, Cancel preselected) is answered OK. A file that
// cannot be made gives the system-error report "Error opening file", one
// that cannot be written "File write error".
enum class JobFileStatus {
  Written,
  Declined,  // the question was answered Cancel: nothing saved
  OpenFailed,  // "Error opening file" was reported
  WriteFailed,  // "File write error" was reported
};
JobFileStatus WriteJobFile(ui::MessageBoxes& ui, const std::string& path, std::string_view bytes,
                           bool overwrite);

// The IGC file of a job. path is the job's path with "$date" replaced;
// when it names a folder, the automatic name with maker and serial is
// appended for flight numbers 1 to 35 until one is free (with overwrite
// flight 1 is replaced at once); otherwise the path itself is the name and
// every try is of that name.
enum class IgcSaveStatus {
  Written,
  TooLong,  // "Too long file name"
  OpenFailed,  // the file could not be made: the system-error report "File open error"
  NoFreeNumber,  // "No free flight number available"
  WriteFailed,  // the system-error report "File write error"
};
struct IgcSaveResult {
  IgcSaveStatus status = IgcSaveStatus::Written;
  std::string path;  // the file written
  std::int32_t flightNumber = 0;
};
IgcSaveResult WriteIgcJobFile(ui::MessageBoxes& ui, std::string_view path,
                              const core::CalendarTime& date, std::string_view maker,
                              std::string_view serial, bool overwrite, std::string_view text);

}  // namespace logvane::shell
