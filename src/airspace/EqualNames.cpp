#include "airspace/EqualNames.h"

#include <string>
#include <vector>

namespace logvane::airspace {

int FixEqualCtrNames(ui::MessageBoxes& ui, CtrList& list) {
  bool asked = false;
  bool fix = false;
  int renamed = 0;
  // A name compares with the names as they were when A's turn came, so a
  // renamed duplicate is not taken for A's.
  for (std::size_t a = 0; a < list.size(); ++a) {
    int counter = 0;
    const std::string name = list[a].name;
    for (std::size_t b = a + 1; b < list.size(); ++b) {
      if (list[b].name != name) continue;
      if (!asked) {
        asked = true;
        fix = ui.showMessage({"Fix name by appending number ?", "Equal CTR name(s)", ui::Buttons::YesNo,
                              ui::Icon::Question, 0}) == ui::Answer::Yes;
      }
      if (!fix) return 0;
      const std::string suffix = "(" + std::to_string(++counter) + ")";
      std::string renamedName = list[b].name;
      if (renamedName.size() + suffix.size() > kCtrTextMax) renamedName.resize(kCtrTextMax - suffix.size());
      list[b].name = renamedName + suffix;
      ++renamed;
    }
  }
  return renamed;
}

}  // namespace logvane::airspace
