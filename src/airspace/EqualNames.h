#pragma once
// Airspaces of one name: after a file was read into the list, later
// airspaces whose name equals an earlier one's may be renamed.

#include "airspace/Ctr.h"
#include "ui/Ui.h"

namespace logvane::airspace {

// At the first duplicate, asks "Fix name by appending number ?" (caption
// "Equal CTR name(s)", Yes/No) once. With Yes each later airspace named
// as an earlier one A gets "(n)" appended, n counting A's duplicates from
// 1; the name is first cut so that it stays within 50 characters. Gives
// the number of airspaces renamed.
int FixEqualCtrNames(ui::MessageBoxes& ui, CtrList& list);

}  // namespace logvane::airspace
