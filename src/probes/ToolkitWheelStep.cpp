#include "probes/ToolkitWheelStep.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quorvia {

namespace {

// A view larger than any desktop is a misreading, not a view.
constexpr double largestView = 1e5;

// GTK's wheel step over a page of this many points; 0 for a page that cannot be one.
double gtkStep(double page) {
    if (!std::isfinite(page) || page <= 0 || page > largestView) return 0;
    return std::pow(page, 2.0 / 3.0);
}

}  // namespace

// GTK 3 calls itself "gtk", GTK 4 "GTK".
bool stepFollowsViewSize(std::string_view toolkit) {
    constexpr std::string_view gtk = "gtk";
    return std::equal(toolkit.begin(), toolkit.end(), gtk.begin(), gtk.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

WheelStep toolkitWheelStep(std::string_view toolkit, std::optional<Rect> view) {
    if (!stepFollowsViewSize(toolkit) || !view) return {};
    return {.horizontal = gtkStep(view->width), .vertical = gtkStep(view->height)};
}

}  // namespace quorvia
