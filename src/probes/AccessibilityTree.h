// The port to the desktop's accessibility tree: the few reads the probes make of other
// applications' user interfaces. Every read may fail (the application is slow, gone or lying);
// a failed read answers empty, none or false, never throws, and takes no longer than the
// implementation's per-request bound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mapping/Geometry.h"

namespace quorvia {

// One element of another application's tree, as the tree's implementation names it (on AT-SPI2
// the application's bus name and the element's object path).
struct AccessibleElement {
    std::string owner;
    std::string path;
    bool operator==(const AccessibleElement&) const = default;
};

// The states the probes read.
struct AccessibleStates {
    bool active = false;    // a top-level window the user works in
    bool editable = false;  // takes text
    bool focused = false;   // has the keyboard focus
    bool selected = false;  // the chosen one among its siblings (the page a notebook shows)
    bool showing = false;   // on screen, not scrolled out or hidden
};

// Reads a probe is about to make of one element, or-ed together (AccessibilityTree::expect).
enum AccessibleReads : unsigned {
    readsRole = 1,
    readsStates = 2,
    readsExtents = 4,
    readsChildren = 8,
    readsParent = 16,
    readsChildAt = 32,  // at the point given
};

class AccessibilityTree {
public:
    struct Application {
        AccessibleElement root;
        std::int32_t pid = 0;
    };
    // What an application's own search for the focused element answered.
    struct FocusSearch {
        bool searched = false;  // false: it offers no such search (or did not answer)
        std::optional<AccessibleElement> focused;
    };

    virtual ~AccessibilityTree() = default;

    // Announces reads the probe will make soon, so that a tree whose requests cross a bus sends
    // them all at once and their round trips overlap; the reads that follow are answered from
    // those replies. A tree that cannot do better ignores it. settle() drops what was announced
    // but not read, so no answer outlives the probe that asked.
    virtual void expect(const AccessibleElement&, unsigned /*reads*/, Point /*at*/ = {}) {}
    virtual void settle() {}

    // Seconds of a monotonic clock, for the probes' time bounds.
    virtual double now() = 0;

    // Every application on the accessibility bus.
    virtual std::vector<Application> applications() = 0;
    // The direct child of e that lies at p (global display points); none when there is none.
    virtual std::optional<AccessibleElement> childAt(const AccessibleElement& e, Point p) = 0;
    virtual std::optional<AccessibleElement> parent(const AccessibleElement& e) = 0;
    virtual std::vector<AccessibleElement> children(const AccessibleElement& e) = 0;
    // The role's name as the desktop's accessibility interface spells it ("scroll pane",
    // "push button"); empty when it cannot be read.
    virtual std::string role(const AccessibleElement& e) = 0;
    virtual AccessibleStates states(const AccessibleElement& e) = 0;
    // The element's frame on the desktop in global display points.
    virtual std::optional<Rect> extents(const AccessibleElement& e) = 0;
    // The element with the keyboard focus among e's descendants, found by e's application in one
    // request where it offers that; one request instead of a read per element.
    virtual FocusSearch focusedWithin(const AccessibleElement& e) = 0;
    // Asks an application to build its whole tree (web content that it leaves out until asked).
    virtual void exposeFullTree(std::int32_t pid) = 0;
};

}  // namespace quorvia
