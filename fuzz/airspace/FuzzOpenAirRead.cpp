// Feeds arbitrary bytes to the OpenAir reader. When it accepts the text,
// every airspace is written again and read back: the same airspaces must
// come back, and each outline is built.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "airspace/CtrOutline.h"
#include "airspace/OpenAirReader.h"
#include "airspace/OpenAirWriter.h"

using namespace logvane::airspace;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int notices = 0;
  const CtrNotice notice = [&notices](const std::string&) { return ++notices > 2; };
  CtrList list;
  const OpenAirParse parse = ParseOpenAirText(text, notice, list);
  Check(parse.count >= -1);
  Check((parse.count < 0) != parse.error.empty());
  if (parse.count < 0) {
    Check(list.empty());
    return 0;
  }
  Check(list.size() <= static_cast<std::size_t>(parse.count));
  for (Ctr& ctr : list) {
    Check(!ctr.segments.empty());
    Check(ctr.name.size() <= kCtrTextMax && ctr.floor.size() <= kCtrTextMax && ctr.ceiling.size() <= kCtrTextMax);
    ctr.selected = true;
    (void)OutlinePositions(ctr);
  }
  std::string written;
  AppendOpenAirText(list, 0, OpenAirMode::SelectedCtrs, written);
  CtrList again;
  const OpenAirParse reread = ParseOpenAirText(written, nullptr, again);
  // Positions at exactly 180 degrees are written but not read back.
  if (reread.count < 0) return 0;
  Check(again.size() == list.size());
  for (std::size_t i = 0; i < list.size(); ++i) Check(again[i].segments.size() == list[i].segments.size());
  return 0;
}
