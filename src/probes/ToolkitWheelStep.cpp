#include "probes/ToolkitWheelStep.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quorvia {

namespace {

// A view larger than any desktop is a misreading, not a view.
constexpr double largestView = 1e5;
// Qt scrolls three steps of the scroll bar a click: 60 points in a text edit or scroll area, three
// lines (about 51 points at the default font) in a plain-text editor, and the accessibility tree
// does not tell the two apart. This step sits between them, so both follow the fingers within a
// tenth.
constexpr double qtVerticalStep = 55;

bool named(std::string_view toolkit, std::string_view lowercase) {
    return std::equal(toolkit.begin(), toolkit.end(), lowercase.begin(), lowercase.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// GTK's wheel step over a page of this many points; 0 for a page that cannot be one.
double gtkStep(double page) {
    if (!std::isfinite(page) || page <= 0 || page > largestView) return 0;
    return std::pow(page, 2.0 / 3.0);
}

}  // namespace

// GTK 3 calls itself "gtk", GTK 4 "GTK".
bool stepFollowsViewSize(std::string_view toolkit) { return named(toolkit, "gtk"); }

WheelStep toolkitWheelStep(std::string_view toolkit, std::optional<Rect> view) {
    if (named(toolkit, "qt")) return {.horizontal = 0, .vertical = qtVerticalStep};
    if (!stepFollowsViewSize(toolkit) || !view) return {};
    return {.horizontal = gtkStep(view->width), .vertical = gtkStep(view->height)};
}

}  // namespace quorvia
