// Feeds arbitrary bytes to the synthetic test-track decoder (the text of a
// test file after its first line) and checks what it hands back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analysis/SyntheticTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const logvane::analysis::SyntheticTrack track = logvane::analysis::DecodeSyntheticTrack(text);
  if (track.points.empty() || static_cast<std::int64_t>(track.points.size()) > logvane::analysis::kMaxSyntheticPoints) {
    std::abort();
  }
  for (std::size_t i = 1; i < track.points.size(); ++i) {
    if (track.points[i].time != track.points[i - 1].time + 1) std::abort();
  }
  return 0;
}
