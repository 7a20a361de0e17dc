// The wheel-step probe: what one wheel click scrolls in the view under a point, learnt from the
// toolkit of the application there and, for a toolkit whose step follows the view's size, from
// the extents of the nearest scroll pane above the element under the point.
//
// The toolkit is asked once per application; the scroll pane is found by the same hit test as the
// scrollability walk, then by walking up, within the probe's own time bound.
#include <algorithm>
#include <string>
#include <string_view>

#include "probes/DesktopProbes.h"
#include "probes/ToolkitWheelStep.h"

namespace quorvia {

namespace {

// The edge of an application's window: a scroll pane above it is no view of the point's.
bool endsTheSearch(std::string_view role) {
    constexpr std::string_view edges[] = {"frame", "window", "dialog", "application", "menu bar"};
    return std::find(std::begin(edges), std::end(edges), role) != std::end(edges);
}

}  // namespace

std::string DesktopProbes::toolkitOf(std::int32_t pid, double deadline) {
    const auto application = [&]() -> const AccessibilityTree::Application* {
        const auto found = std::find_if(applications_.begin(), applications_.end(),
                                        [&](const AccessibilityTree::Application& app) { return app.pid == pid; });
        return found != applications_.end() ? &*found : nullptr;
    };
    const AccessibilityTree::Application* app = application();
    if (app == nullptr && tree_.now() <= deadline) {
        applications_ = tree_.applications();
        app = application();
    }
    if (app == nullptr || tree_.now() > deadline) return {};
    const std::string owner = app->root.owner;
    if (const auto known = toolkits_.find(owner); known != toolkits_.end()) return known->second;
    std::string name = tree_.toolkit(app->root);
    // An application that did not answer is asked again next time.
    if (!name.empty()) {
        if (toolkits_.size() >= remembered) toolkits_.clear();
        toolkits_.emplace(owner, name);
    }
    return name;
}

WheelStep DesktopProbes::wheelStepAt(Point p) {
    const Settle settle{tree_};
    const double deadline = tree_.now() + wheelStepBoundSeconds;
    const std::optional<std::int32_t> pid = appUnder(p);
    // Our own windows are Qt's, whose step is the output's default.
    if (!pid || *pid == ownPid_) return {};
    const std::string toolkit = toolkitOf(*pid, deadline);
    if (!stepFollowsViewSize(toolkit)) return toolkitWheelStep(toolkit, std::nullopt);

    std::optional<AccessibleElement> element = elementAt(*pid, p, deadline);
    for (int depth = 0; element && depth < maxAncestors; ++depth) {
        if (tree_.now() > deadline) return {};
        tree_.expect(*element, readsParent | (knownRole(*element) ? 0u : readsRole));
        const std::string role = roleOf(*element);
        if (role == "scroll pane") {
            const std::optional<Rect> view = tree_.extents(*element);
            if (tree_.now() > deadline) return {};
            return toolkitWheelStep(toolkit, view);
        }
        if (endsTheSearch(role)) break;
        element = tree_.parent(*element);
    }
    return {};
}

}  // namespace quorvia
