#pragma once
// Where a drop-down part opens across: at its X (in the owner's
// coordinates), moved left as far as needed to end inside the owner's
// top-level control, never left of that control's edge.
#include <ql/Control.h>

namespace QL {

// Writes the part's X position rule when the place differs from it.
void PlaceDropDownAcross(LControl& owner, LControl& part, double x);

} // namespace QL
