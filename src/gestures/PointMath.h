// Small vector arithmetic on display points, shared by the gesture steps.
#pragma once

#include <cmath>
#include <numbers>
#include <span>

#include "mapping/Geometry.h"

namespace quorvia::pointmath {

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }

inline double length(Point v) { return std::hypot(v.x, v.y); }
inline double distance(Point a, Point b) { return length(b - a); }
inline Point midpoint(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Angle differences brought into -pi...pi, so a turn across the boundary of atan2 stays small.
inline double wrapAngle(double radians) { return std::remainder(radians, 2 * std::numbers::pi); }

// Mean point of items that carry a `point`; (0, 0) for none.
template <typename T>
Point centroid(std::span<const T> items) {
    if (items.empty()) return {};
    Point sum;
    for (const T& item : items) sum = sum + item.point;
    const auto n = static_cast<double>(items.size());
    return {sum.x / n, sum.y / n};
}

// Mean distance of the items from c; 0 for none.
template <typename T>
double spread(std::span<const T> items, Point c) {
    if (items.empty()) return 0;
    double sum = 0;
    for (const T& item : items) sum += distance(item.point, c);
    return sum / static_cast<double>(items.size());
}

}  // namespace quorvia::pointmath
