// The probes on a desktop: which application lies under a point (the window stack), whether what
// lies there scrolls, and which text input has the keyboard focus (the accessibility tree).
//
// The descent from a window to the element under a finger asks each element for its child at the
// point. Where an element answers nothing although it has children, they are read in its place: a
// GTK notebook gives its page tabs the extents of their tab labels, so its own hit test never
// meets the page it shows; the descent goes into the page tab that holds the point, or else the
// selected one, and on below it. A page tab in turn answers with its page even at its tab label,
// where the descent stops on the tab.
//
// The walk from the element under a finger up to its window follows the desktop's accessibility
// roles: a scroll pane, or any element with a showing scroll bar among its children or
// grandchildren, scrolls; so does a web document, and a list, table or tree whose first or last
// row is scrolled out of sight (toolkits that hide their views' scroll bars from the tree).
// Sliders, scroll bars, separators and spin buttons at the finger or directly around it never
// scroll, nor does a showing scroll bar under the finger that the tree puts beside the content
// rather than above it (toolkits that draw their scroll bars over the content's edge). The walk
// stops at the first frame, window, dialog, application, menu bar or active top-level filler.
//
// The focus search asks the active window's application to search its own tree where it can (one
// request however many rows it holds), and otherwise reads what is on screen element by element.
//
// Every probe is bounded in time on the tree's clock and in the number of elements it reads, so
// an application that never answers, or a tree with a cycle, ends in "not scrollable" or "no
// text input" within the bound.
//
// Each request to another application is a round trip, so the probes announce the reads of a
// step before making them (the tree sends them together), and remember what earlier probes met:
// the applications and their windows, roles, parents, the rows and scroll bars a step read, and the
// children read where a hit test answered nothing.
// With that the reads of the next step go out a round early. Only roles, which an element keeps
// all its life, are taken from memory; every other answer is read afresh.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "probes/AccessibilityTree.h"
#include "probes/Probes.h"
#include "probes/WindowStack.h"

namespace quorvia {

class DesktopProbes final : public Probes {
public:
    // Seconds one isScrollable may take in all.
    static constexpr double scrollProbeSeconds = 0.1;
    // Seconds one wheelStepAt may take in all.
    static constexpr double wheelStepProbeSeconds = 0.1;
    // Seconds the focus search may take in all.
    static constexpr double focusProbeSeconds = 0.1;
    // Elements examined on the way up: the one under the point and 79 ancestors.
    static constexpr int maxAncestors = 80;
    // Levels descended from a window to the element under a point.
    static constexpr int maxDescent = 80;
    // Children of a container whose own hit test answered nothing that are read in its place; a
    // container with more is a list of rows, whose hit test is right.
    static constexpr std::size_t maxHitTestChildren = 64;
    // Elements the focus search reads before it gives up.
    static constexpr int maxFocusSearch = 400;
    // Only the last few children of a container are searched for scroll bars: both toolkits put
    // them after the content, and a list of thousands of rows must not cost thousands of reads.
    static constexpr std::size_t scrollBarCandidates = 4;
    // Roles and parents remembered from earlier probes; the memory is cleared when it is full.
    static constexpr std::size_t remembered = 4096;
    // A window this transparent (0...1) or more is looked through.
    static constexpr double invisibleAlpha = 0.01;
    // Extents beyond this many points from the origin are taken as unreadable.
    static constexpr double absurdExtent = 1e6;

    // The ports must outlive the probes. ownWindowScrolls answers for this process's own windows,
    // which the probes never ask over the accessibility bus (this thread would have to answer).
    DesktopProbes(AccessibilityTree& tree, WindowStack& windows, std::int32_t ownPid,
                  std::function<bool(Point)> ownWindowScrolls = {});

    // The time bounds in use: the constants above, unless a test on a loaded machine, where the
    // bus itself is slow, widens them (the bounds are tested on the in-memory tree).
    double scrollBoundSeconds = scrollProbeSeconds;
    double focusBoundSeconds = focusProbeSeconds;
    double wheelStepBoundSeconds = wheelStepProbeSeconds;

    bool isScrollable(Point p) override;
    // From the toolkit of the application under p and, where that toolkit's step depends on it,
    // the size of the scroll pane under p (DesktopWheelStep.cpp).
    WheelStep wheelStepAt(Point p) override;
    std::optional<std::int32_t> appUnder(Point p) override;
    bool ownWindowScrolls(Point p) override;
    bool focusedElementIsEditable() override;
    std::optional<Rect> focusedEditableFrame() override;
    void enableWebAccessibility(std::int32_t pid) override;

private:
    // A read of another element (a row, a scroll bar) that a step of the walk made.
    struct FollowUp {
        AccessibleElement element;
        unsigned reads = 0;
    };
    struct Focus {
        AccessibleElement element;
        bool editable = false;
        std::optional<AccessibleElement> editableAncestor;
    };
    // The deepest element at p in the application with this pid; none when p is outside its
    // windows or the deadline passes.
    std::optional<AccessibleElement> elementAt(std::int32_t pid, Point p, double deadline);
    // The child of e at p when e's own hit test answered nothing: the first showing child whose
    // extents hold p, or in a page tab list the selected page tab; none when there is none.
    std::optional<AccessibleElement> childHolding(const AccessibleElement& e, Point p, double deadline);
    // The showing window at p of the application with this pid, among the applications known.
    std::optional<AccessibleElement> windowAt(std::int32_t pid, Point p, double deadline);
    // Where the showing scroll bars among e's last children or their last children lie.
    enum class ScrollBars { none, besideThePoint, underThePoint };
    // The reads it makes of other elements are added to `reads`.
    ScrollBars scrollBars(const AccessibleElement& e, Point p, double deadline, std::vector<FollowUp>& reads);
    // Whether the first or the last row of a list, table or tree is out of sight.
    bool rowsRunPast(const AccessibleElement& e, std::vector<FollowUp>& reads);
    // The role of e as remembered, or none without asking.
    std::optional<std::string> knownRole(const AccessibleElement& e) const;
    // The role of e, asked only the first time: an element keeps its role all its life.
    std::string roleOf(const AccessibleElement& e);
    // Announces the reads one step of the walk up makes of e and of the elements around it, and
    // those of the next `ahead` steps above it, on the word of earlier probes.
    void expectStep(const AccessibleElement& e, int ahead = 1);
    // The toolkit of the application with this pid, asked once per application; empty when unknown.
    std::string toolkitOf(std::int32_t pid, double deadline);
    // Announces what the descent reads at e, on the word of earlier probes where its hit test
    // answered nothing.
    void expectDescent(const AccessibleElement& e, Point p);
    std::optional<AccessibleElement> focusedElement();
    std::optional<Focus> focus();

    // Drops the reads a probe announced but did not make, however the probe ends.
    struct Settle {
        AccessibilityTree& tree;
        ~Settle() { tree.settle(); }
    };

    AccessibilityTree& tree_;
    WindowStack& windows_;
    std::int32_t ownPid_;
    std::function<bool(Point)> ownWindowScrolls_;
    std::unordered_set<std::int32_t> webAccessibilityAsked_;
    // The applications on the accessibility bus when last read, and the windows each had when
    // last probed (by the application's bus name).
    std::vector<AccessibilityTree::Application> applications_;
    std::unordered_map<std::string, std::vector<AccessibleElement>> knownWindows_;
    // What earlier probes learnt of the trees, by element. A remembered parent only tells which
    // reads to announce early: the walk still reads each parent afresh.
    std::unordered_map<std::string, std::string> roles_;
    std::unordered_map<std::string, AccessibleElement> parents_;
    // The reads of other elements that the last step at an element made.
    std::unordered_map<std::string, std::vector<FollowUp>> followUps_;
    // The toolkit of each application met, by its bus name: it never changes.
    std::unordered_map<std::string, std::string> toolkits_;
    // Where an element's own hit test answered nothing: the children read in its place, and the
    // one the descent went into.
    struct StandIns {
        std::vector<AccessibleElement> children;
        std::optional<AccessibleElement> chosen;
    };
    std::unordered_map<std::string, StandIns> standIns_;
};

}  // namespace quorvia
