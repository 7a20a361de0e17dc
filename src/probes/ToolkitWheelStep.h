// What one wheel click scrolls, by the toolkit that draws the view: the knowledge the wheel-step
// probe turns its findings into.
//
// GTK (2, 3 and 4) scrolls pow(page, 2/3) pixels a click, the page being the view's visible
// height (or width, sideways): about 63 points in a 500-point view, 100 in a 1000-point one. Qt
// scrolls three steps of its scroll bar, 51 to 60 points down by the kind of view; sideways, and
// for every toolkit not named here, the X11 output's default stands.
#pragma once

#include <optional>
#include <string_view>

#include "events/WheelStep.h"
#include "mapping/Geometry.h"

namespace quorvia {

// Whether this toolkit's step depends on the size of the view, so the probe must find it.
bool stepFollowsViewSize(std::string_view toolkit);

// The step for a view of this toolkit with these extents (points); 0 on an axis that is not
// known (an unknown toolkit, or a view whose extents are missing or absurd).
WheelStep toolkitWheelStep(std::string_view toolkit, std::optional<Rect> view);

}  // namespace quorvia
