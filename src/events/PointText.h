// Points as log and dry-run lines write them: "X,Y", each truncated toward zero.
#pragma once

#include <cstddef>
#include <string>

#include "mapping/Geometry.h"

namespace quorvia {

// A coordinate truncated toward zero; NaN gives 0 and values beyond the 64-bit range are clamped.
long long truncatedCoordinate(double value);

// Writes "X,Y" into buffer (always terminated); returns the number of characters written.
std::size_t formatPoint(char* buffer, std::size_t size, Point p);

std::string pointText(Point p);

}  // namespace quorvia
