/*
 * Writes points as text, guarding first the conversion to integers and then the buffer's length.
 */
#include "events/PointText.h"

#include <cmath>
#include <cstdio>

namespace quorvia {

long long truncatedCoordinate(double value) {
    // NaN fails both range checks below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    // 2^63 as a double; anything at or beyond it cannot be converted.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) return 9223372036854775807LL;
    if (value <= -limit) return -9223372036854775807LL - 1;
    return static_cast<long long>(value);
}

std::size_t formatPoint(char* buffer, std::size_t size, Point p) {
    if (size == 0) return 0;
    const int n = std::snprintf(buffer, size, "%lld,%lld", truncatedCoordinate(p.x), truncatedCoordinate(p.y));
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // snprintf returns the untruncated length: "12,34" in 4 bytes gives 5, so 3 is returned.
    return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

std::string pointText(Point p) {
    // Two 20-character numbers, comma and terminator need 42.
    char buffer[48];
    const std::size_t n = formatPoint(buffer, sizeof buffer, p);
    return std::string(buffer, n);
}

}  // namespace quorvia
