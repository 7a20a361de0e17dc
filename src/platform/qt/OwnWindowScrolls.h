// Whether a point (global display points) lies on something that scrolls in one of this program's
// own Qt windows: a scroll area's content does, its scroll bars and any slider do not. The
// probes answer this without the accessibility bus, which this thread itself would have to serve.
#pragma once

#include "mapping/Geometry.h"

namespace quorvia {

bool ownWindowScrolls(Point p);

}  // namespace quorvia
