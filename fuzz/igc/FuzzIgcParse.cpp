// Feeds arbitrary bytes to the IGC reader and the security check. When the
// reader accepts the text, the fixes are written again and read back: they
// must come back the same.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/igc/IgcReader.h"
#include "formats/igc/IgcSecurity.h"
#include "formats/igc/IgcWriter.h"

using namespace logvane;
using namespace logvane::formats::igc;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const IgcKeyMaterial keys = DefaultIgcKeyMaterial();
  (void)CheckIgcSecurity(text, keys);

  IgcParseResult parsed;
  const std::int32_t count = ParseIgcText(text, parsed);
  Check(count >= 0);
  Check(static_cast<std::size_t>(count) == parsed.points.size());
  Check((count == 0) != parsed.errorText.empty());
  if (count == 0) return 0;
  Check(parsed.manufacturer.size() == 3 && parsed.frSerial.size() == 3);
  IgcFileInputs in;
  in.points = parsed.points;
  in.logClass = 1;
  in.frSerial = parsed.frSerial;
  in.wantG = true;
  IgcFileText written;
  Check(EncodeIgcFile(in, keys, written) > 0);
  Check(CheckIgcSecurity(written.text, keys) == IgcSecurityCheck::Passed);

  IgcParseResult again;
  Check(ParseIgcText(written.text, again) == count);
  for (std::int32_t i = 0; i < count; ++i) {
    const core::TrackPoint& a = parsed.points[i];
    const core::TrackPoint& b = again.points[i];
    Check(a.time == b.time);
    Check(a.latitude == b.latitude);
    Check(a.longitude == b.longitude);
    Check(a.pressureAltitude == b.pressureAltitude);
    Check(a.gpsAltitude == b.gpsAltitude);
    Check(a.flags == b.flags);
  }
  return 0;
}
