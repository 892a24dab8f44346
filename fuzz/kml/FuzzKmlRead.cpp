// Feeds arbitrary bytes to the KML track reader and the logbook scan. A
// track that reads is written again as a signed file and read back: it
// must come back with the same times and pressure altitudes and with
// class 7.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "formats/kml/GoogleEarthFile.h"
#include "formats/kml/KmlLogbook.h"
#include "formats/kml/KmlTrackReader.h"
#include "ui/headless/HeadlessUi.h"

using namespace logvane;
using namespace logvane::formats::kml;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ostringstream errors;
  ui::headless::HeadlessUi ui(errors);
  const std::string input(reinterpret_cast<const char*>(data), size);

  LogbookFolders folders;
  if (FindLogbookFolders(input, folders) == 0) Check(folders.begin < folders.end && folders.end <= size);

  std::string text = input;
  KmlTrackRead read;
  const std::int32_t count = ReadKmlTrackFile(ui, text, DefaultKmlSignatureKey(), read);
  Check(count >= 0 && static_cast<std::size_t>(count) == read.points.size());
  if (count < 5 || count > 300) return 0;  // the optimiser of the writer is quadratic and more
  for (const core::TrackPoint& p : read.points) {
    if (p.time == 0 || p.time == 0x7FFFFFFFu || p.time == 0xFFFFFFFFu) return 0;
  }
  std::string written;
  Check(WriteGoogleEarthFile(ui, {read.points, true, true, read.hasPressureAltitude}, {}, written) == 0);
  KmlTrackRead again;
  Check(ReadKmlTrackFile(ui, written, DefaultKmlSignatureKey(), again) == count);
  Check(again.logClass == 7);
  for (std::int32_t i = 0; i < count; ++i) {
    Check(again.points[i].time == read.points[i].time);
    Check(again.points[i].pressureAltitude == (read.hasPressureAltitude ? read.points[i].pressureAltitude : 0));
  }
  return 0;
}
