#include "probes/DesktopProbes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quorvia {

namespace {

bool isOneOf(std::string_view role, std::initializer_list<std::string_view> roles) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// At the finger or directly around it, these mean the finger is on a control, not on content.
bool neverScrolls(std::string_view role) { return isOneOf(role, {"slider", "scroll bar", "separator", "spin button"}); }

// The edge of an application's window: nothing above it scrolls the content under the finger.
bool stopsTheWalk(std::string_view role) {
    return isOneOf(role, {"frame", "window", "dialog", "application", "menu bar"});
}

std::string key(const AccessibleElement& e) { return e.owner + '\n' + e.path; }

// Remembers a value, forgetting everything once the memory is full.
template <typename Value>
void remember(std::unordered_map<std::string, Value>& memory, std::string key, Value value) {
    if (memory.size() >= DesktopProbes::remembered && !memory.contains(key)) memory.clear();
    memory.insert_or_assign(std::move(key), std::move(value));
}

bool takesText(std::string_view role) { return isOneOf(role, {"text", "entry", "password text", "terminal"}); }

bool hasRows(std::string_view role) { return isOneOf(role, {"list", "list box", "table", "tree", "tree table"}); }

bool readable(const Rect& r) {
    const std::array<double, 4> values{r.x, r.y, r.width, r.height};
    return std::all_of(values.begin(), values.end(),
                       [](double v) { return std::isfinite(v) && std::abs(v) < DesktopProbes::absurdExtent; }) &&
           r.width > 0 && r.height > 0;
}

}  // namespace

DesktopProbes::DesktopProbes(AccessibilityTree& tree, WindowStack& windows, std::int32_t ownPid,
                             std::function<bool(Point)> ownWindowScrolls)
    : tree_(tree), windows_(windows), ownPid_(ownPid), ownWindowScrolls_(std::move(ownWindowScrolls)) {}

std::optional<std::int32_t> DesktopProbes::appUnder(Point p) {
    for (const StackedWindow& window : windows_.frontToBack()) {
        if (!window.pid || !window.bounds.contains(p)) continue;
        if (seeThroughWindowNumbers.contains(window.id)) continue;
        if (window.alpha && *window.alpha <= invisibleAlpha) continue;
        return window.pid;
    }
    return std::nullopt;
}

bool DesktopProbes::ownWindowScrolls(Point p) { return ownWindowScrolls_ ? ownWindowScrolls_(p) : false; }

std::optional<AccessibleElement> DesktopProbes::elementAt(std::int32_t pid, Point p, double deadline) {
    // The applications met before answer at once; one not among them (started since) has the
    // list read again, and so does one whose windows all went (it may have joined the bus anew).
    std::optional<AccessibleElement> element = windowAt(pid, p, deadline);
    if (!element && tree_.now() <= deadline) {
        applications_ = tree_.applications();
        std::erase_if(knownWindows_, [&](const auto& known) {
            return std::none_of(applications_.begin(), applications_.end(),
                                [&](const auto& app) { return app.root.owner == known.first; });
        });
        element = windowAt(pid, p, deadline);
    }
    if (!element) return std::nullopt;
    for (int depth = 0; depth < maxDescent; ++depth) {
        if (tree_.now() > deadline) return std::nullopt;
        std::optional<AccessibleElement> child = tree_.childAt(*element, p);
        if (!child || *child == *element) child = childHolding(*element, p, deadline);
        if (!child || *child == *element) break;
        // A page tab answers with its page wherever the point lies, on its tab label too: there the
        // finger is on the tab. (The window, met first, is no page tab; its role was not asked.)
        const bool onTab = depth > 0 && roleOf(*element) == "page tab";
        if (onTab) tree_.expect(*child, readsExtents);
        expectDescent(*child, p);
        if (onTab) {
            const std::optional<Rect> page = tree_.extents(*child);
            if (!page || !page->contains(p)) break;
        }
        element = std::move(child);
    }
    return element;
}

void DesktopProbes::expectDescent(const AccessibleElement& e, Point p) {
    tree_.expect(e, readsChildAt, p);
    // What the walk up reads of the element the finger is on, should this be it.
    expectStep(e);
    const auto standIns = standIns_.find(key(e));
    if (standIns == standIns_.end()) return;
    for (const AccessibleElement& child : standIns->second.children) tree_.expect(child, readsStates | readsExtents);
    if (standIns->second.chosen) tree_.expect(*standIns->second.chosen, readsChildAt, p);
}

std::optional<AccessibleElement> DesktopProbes::childHolding(const AccessibleElement& e, Point p, double deadline) {
    const std::string role = roleOf(e);
    // Rows and text are hit-tested by their toolkits cell by cell: a miss there is a real one.
    if (hasRows(role) || takesText(role)) return std::nullopt;
    const std::vector<AccessibleElement> children = tree_.children(e);
    if (children.empty() || children.size() > maxHitTestChildren) return std::nullopt;
    for (const AccessibleElement& child : children) tree_.expect(child, readsStates | readsExtents);
    std::optional<AccessibleElement> chosen;
    std::optional<AccessibleElement> selected;
    for (const AccessibleElement& child : children) {
        if (tree_.now() > deadline) return std::nullopt;
        const AccessibleStates states = tree_.states(child);
        const std::optional<Rect> frame = tree_.extents(child);
        if (states.showing && frame && frame->contains(p)) {
            chosen = child;
            break;
        }
        if (states.selected && !selected) selected = child;
    }
    // A notebook shows its selected page, whether or not its tabs are shown.
    if (!chosen && role == "page tab list") chosen = selected;
    remember(standIns_, key(e), StandIns{children, chosen});
    return chosen;
}

std::optional<AccessibleElement> DesktopProbes::windowAt(std::int32_t pid, Point p, double deadline) {
    std::optional<AccessibleElement> found;
    for (const AccessibilityTree::Application& app : applications_) {
        if (app.pid != pid) continue;
        // The application itself has no place on screen: its showing window under p, the active
        // one when several overlap. The windows it had last time are asked at once, while the
        // list is read again.
        std::vector<AccessibleElement>& windows = knownWindows_[app.root.owner];
        for (const AccessibleElement& window : windows) tree_.expect(window, readsStates | readsExtents | readsChildAt, p);
        windows = tree_.children(app.root);
        for (const AccessibleElement& window : windows) tree_.expect(window, readsStates | readsExtents | readsChildAt, p);
        for (const AccessibleElement& window : windows) {
            if (tree_.now() > deadline) return std::nullopt;
            const AccessibleStates states = tree_.states(window);
            const std::optional<Rect> frame = tree_.extents(window);
            if (!states.showing || !frame || !frame->contains(p)) continue;
            if (!found || states.active) found = window;
            if (states.active) break;
        }
        if (found) break;
    }
    return found;
}

DesktopProbes::ScrollBars DesktopProbes::scrollBars(const AccessibleElement& e, Point p, double deadline,
                                                    std::vector<FollowUp>& reads) {
    const auto lastFew = [](const std::vector<AccessibleElement>& all) {
        return std::span(all).last(std::min(all.size(), scrollBarCandidates));
    };
    const std::vector<AccessibleElement> children = tree_.children(e);
    const auto candidates = lastFew(children);
    const auto announce = [&](const AccessibleElement& other, unsigned what) {
        tree_.expect(other, what);
        reads.push_back({other, what});
    };
    for (const AccessibleElement& child : candidates) announce(child, readsChildren | (knownRole(child) ? 0u : readsRole));
    // Every read of the grandchildren is announced before any is looked at.
    std::vector<std::string> roles;
    std::vector<std::vector<AccessibleElement>> grandchildren(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (tree_.now() > deadline) return ScrollBars::none;
        roles.push_back(roleOf(candidates[i]));
        if (roles[i] == "scroll bar") {
            announce(candidates[i], readsStates | readsExtents);
        } else if (roles[i] != "scroll pane") {
            grandchildren[i] = tree_.children(candidates[i]);
            for (const AccessibleElement& grandchild : lastFew(grandchildren[i])) {
                announce(grandchild, readsStates | readsExtents | (knownRole(grandchild) ? 0u : readsRole));
            }
        }
    }
    ScrollBars found = ScrollBars::none;
    // A bar counts only while it shows; one under p is what the finger is on.
    const auto see = [&](const AccessibleElement& bar) {
        if (!tree_.states(bar).showing) return;
        const std::optional<Rect> frame = tree_.extents(bar);
        found = frame && frame->contains(p) ? ScrollBars::underThePoint : ScrollBars::besideThePoint;
    };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (tree_.now() > deadline) return ScrollBars::none;
        if (roles[i] == "scroll bar") {
            see(candidates[i]);
            if (found == ScrollBars::underThePoint) return found;
            continue;
        }
        // A scroll pane's bars are its own: they do not make the container around it scroll.
        if (roles[i] == "scroll pane") continue;
        for (const AccessibleElement& grandchild : lastFew(grandchildren[i])) {
            if (tree_.now() > deadline) return ScrollBars::none;
            if (roleOf(grandchild) == "scroll bar") see(grandchild);
            if (found == ScrollBars::underThePoint) return found;
        }
    }
    return found;
}

bool DesktopProbes::rowsRunPast(const AccessibleElement& e, std::vector<FollowUp>& reads) {
    const std::vector<AccessibleElement> rows = tree_.children(e);
    if (rows.empty()) return false;
    for (const AccessibleElement& row : {rows.front(), rows.back()}) {
        tree_.expect(row, readsStates);
        reads.push_back({row, readsStates});
    }
    return !tree_.states(rows.front()).showing || !tree_.states(rows.back()).showing;
}

std::optional<std::string> DesktopProbes::knownRole(const AccessibleElement& e) const {
    const auto known = roles_.find(key(e));
    return known != roles_.end() ? std::optional(known->second) : std::nullopt;
}

std::string DesktopProbes::roleOf(const AccessibleElement& e) {
    if (std::optional<std::string> known = knownRole(e)) return *known;
    std::string role = tree_.role(e);
    if (!role.empty()) remember(roles_, key(e), role);
    return role;
}

void DesktopProbes::expectStep(const AccessibleElement& e, int ahead) {
    const std::optional<std::string> role = knownRole(e);
    // A top-level filler ends the walk: its states tell.
    tree_.expect(e, readsChildren | readsParent | (!role ? readsRole | readsStates : role == "filler" ? readsStates : 0u));
    if (const auto reads = followUps_.find(key(e)); reads != followUps_.end()) {
        for (const FollowUp& read : reads->second) tree_.expect(read.element, read.reads);
    }
    if (ahead == 0) return;
    if (const auto parent = parents_.find(key(e)); parent != parents_.end()) expectStep(parent->second, ahead - 1);
}

bool DesktopProbes::isScrollable(Point p) {
    const Settle settle{tree_};
    const double deadline = tree_.now() + scrollBoundSeconds;
    const std::optional<std::int32_t> pid = appUnder(p);
    if (!pid) return false;
    if (*pid == ownPid_) return ownWindowScrolls(p);
    std::optional<AccessibleElement> element = elementAt(*pid, p, deadline);
    if (!element) return false;
    for (int depth = 0; depth < maxAncestors; ++depth) {
        if (tree_.now() > deadline) return false;
        expectStep(*element);
        const std::string role = roleOf(*element);
        if (depth <= 1 && neverScrolls(role)) return false;
        if (role == "document web") return true;
        if (stopsTheWalk(role)) return false;
        if (role == "filler" && tree_.states(*element).active) return false;  // a top-level window
        std::vector<FollowUp> reads;  // of the elements around this one, for the next probe
        const bool pane = role == "scroll pane";
        const bool rows = !pane && hasRows(role) && rowsRunPast(*element, reads);
        const ScrollBars bars = rows ? ScrollBars::none : scrollBars(*element, p, deadline, reads);
        remember(followUps_, key(*element), std::move(reads));
        if (pane) return bars == ScrollBars::besideThePoint;
        if (rows) return true;
        if (bars != ScrollBars::none) return bars == ScrollBars::besideThePoint;
        const std::optional<AccessibleElement> parent = tree_.parent(*element);
        if (!parent) return false;
        remember(parents_, key(*element), *parent);
        element = parent;
    }
    return false;
}

std::optional<AccessibleElement> DesktopProbes::focusedElement() {
    const double deadline = tree_.now() + focusBoundSeconds;
    int budget = maxFocusSearch;
    for (const AccessibilityTree::Application& app : tree_.applications()) {
        // Our own windows would have to answer on this very thread.
        if (app.pid == ownPid_ || app.pid <= 0) continue;
        for (const AccessibleElement& window : tree_.children(app.root)) {
            if (tree_.now() > deadline || --budget < 0) return std::nullopt;
            const AccessibleStates windowStates = tree_.states(window);
            if (!windowStates.active) continue;
            if (windowStates.focused) return window;
            // A toolkit that searches its own tree answers at once, however many rows it holds.
            const AccessibilityTree::FocusSearch search = tree_.focusedWithin(window);
            if (search.searched) {
                if (search.focused) return search.focused;
                continue;
            }
            // Depth first through what is on screen in the window the user works in.
            std::vector<AccessibleElement> pending{window};
            while (!pending.empty()) {
                const AccessibleElement next = std::move(pending.back());
                pending.pop_back();
                std::vector<AccessibleElement> children = tree_.children(next);
                for (auto child = children.rbegin(); child != children.rend(); ++child) {
                    if (tree_.now() > deadline || --budget < 0) return std::nullopt;
                    const AccessibleStates states = tree_.states(*child);
                    if (states.focused) return *child;
                    if (states.showing) pending.push_back(std::move(*child));
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<DesktopProbes::Focus> DesktopProbes::focus() {
    std::optional<AccessibleElement> element = focusedElement();
    if (!element) return std::nullopt;
    Focus found{*element, false, std::nullopt};
    const std::string role = roleOf(*element);
    found.editable = takesText(role);
    if (role == "combo box") {
        for (const AccessibleElement& child : tree_.children(*element)) {
            if (tree_.states(child).editable) found.editable = true;
        }
    }
    // The outermost of the editable ancestors directly above: a web page's editable region
    // rather than the paragraph inside it that holds the caret.
    std::optional<AccessibleElement> above = tree_.parent(*element);
    for (int depth = 1; above && depth < maxAncestors && tree_.states(*above).editable; ++depth) {
        found.editableAncestor = above;
        above = tree_.parent(*above);
    }
    if (found.editableAncestor) found.editable = true;
    return found;
}

bool DesktopProbes::focusedElementIsEditable() {
    const std::optional<Focus> found = focus();
    return found && found->editable;
}

std::optional<Rect> DesktopProbes::focusedEditableFrame() {
    const std::optional<Focus> found = focus();
    if (!found || !found->editable) return std::nullopt;
    const std::optional<Rect> frame = tree_.extents(found->editableAncestor ? *found->editableAncestor : found->element);
    if (!frame || !readable(*frame)) return infiniteRect;
    return frame;
}

void DesktopProbes::enableWebAccessibility(std::int32_t pid) {
    if (pid <= 0) return;
    // Remembered before asking, so an application that refuses is not asked again.
    if (!webAccessibilityAsked_.insert(pid).second) return;
    tree_.exposeFullTree(pid);
}

}  // namespace quorvia
