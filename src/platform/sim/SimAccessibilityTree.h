// An in-memory accessibility tree for the probes' tests, on a virtual clock: every read costs
// secondsPerRead, and a read of an application in `silent` costs a whole request's time-out and
// answers nothing, as an application that never answers does. A child is at a point when it shows
// and its extents hold the point, as in the toolkits' own hit tests.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "probes/AccessibilityTree.h"

namespace quorvia {

class SimAccessibilityTree final : public AccessibilityTree {
public:
    static constexpr AccessibleStates shown{.showing = true};

    double clock = 0;
    double secondsPerRead = 0.0005;
    double silentSeconds = 0.05;
    std::set<std::string> silent;      // owners that never answer
    std::set<std::string> searchable;  // owners that search their own tree for the focus
    int reads = 0;
    std::vector<std::int32_t> exposed;  // the pids asked to expose their whole tree
    std::map<std::string, std::string> toolkits;  // by owner; none: the application does not say

    AccessibleElement addApplication(std::int32_t pid) {
        const AccessibleElement app{"app" + std::to_string(pid), "/root"};
        apps_.push_back({app, pid});
        nodes_[key(app)] = Node{"application", {}, std::nullopt, std::nullopt, {}, HitTest::byExtents};
        return app;
    }

    AccessibleElement add(const AccessibleElement& parent, std::string role, std::optional<Rect> extents,
                          AccessibleStates states = shown) {
        const AccessibleElement e{parent.owner, "/" + std::to_string(nodes_.size())};
        nodes_[key(e)] = Node{std::move(role), states, extents, parent, {}, HitTest::byExtents};
        nodes_[key(parent)].children.push_back(e);
        return e;
    }
    // Points e's parent elsewhere without making it a child there, as a tree with a cycle does.
    void setParent(const AccessibleElement& e, const AccessibleElement& parent) { nodes_[key(e)].parent = parent; }
    void setStates(const AccessibleElement& e, AccessibleStates states) { nodes_[key(e)].states = states; }
    // e's own hit test answers nothing, whatever its children hold.
    void blindHitTest(const AccessibleElement& e) { nodes_[key(e)].hitTest = HitTest::blind; }
    // e's own hit test answers its first showing child wherever the point lies, as a GTK
    // notebook's page tab answers with its page.
    void hitTestAnswersAnywhere(const AccessibleElement& e) { nodes_[key(e)].hitTest = HitTest::anywhere; }

    double now() override { return clock; }
    std::vector<Application> applications() override {
        clock += secondsPerRead;
        ++reads;
        return apps_;
    }
    std::optional<AccessibleElement> childAt(const AccessibleElement& e, Point p) override {
        const Node* node = read(e);
        if (node == nullptr || node->hitTest == HitTest::blind) return std::nullopt;
        for (const AccessibleElement& child : node->children) {
            const Node& c = nodes_.at(key(child));
            if (c.states.showing && node->hitTest == HitTest::anywhere) return child;
            if (c.states.showing && c.extents && c.extents->contains(p)) return child;
        }
        return std::nullopt;
    }
    std::optional<AccessibleElement> parent(const AccessibleElement& e) override {
        const Node* node = read(e);
        return node != nullptr ? node->parent : std::nullopt;
    }
    std::vector<AccessibleElement> children(const AccessibleElement& e) override {
        const Node* node = read(e);
        return node != nullptr ? node->children : std::vector<AccessibleElement>{};
    }
    std::string role(const AccessibleElement& e) override {
        const Node* node = read(e);
        return node != nullptr ? node->role : std::string{};
    }
    AccessibleStates states(const AccessibleElement& e) override {
        const Node* node = read(e);
        return node != nullptr ? node->states : AccessibleStates{};
    }
    std::optional<Rect> extents(const AccessibleElement& e) override {
        const Node* node = read(e);
        return node != nullptr ? node->extents : std::nullopt;
    }
    FocusSearch focusedWithin(const AccessibleElement& e) override {
        if (read(e) == nullptr || !searchable.contains(e.owner)) return {};
        std::vector<AccessibleElement> pending = nodes_.at(key(e)).children;
        while (!pending.empty()) {
            const AccessibleElement next = pending.back();
            pending.pop_back();
            const Node& node = nodes_.at(key(next));
            if (node.states.focused) return {true, next};
            pending.insert(pending.end(), node.children.begin(), node.children.end());
        }
        return {true, std::nullopt};
    }
    void exposeFullTree(std::int32_t pid) override { exposed.push_back(pid); }
    std::string toolkit(const AccessibleElement& application) override {
        if (read(application) == nullptr) return {};
        const auto found = toolkits.find(application.owner);
        return found != toolkits.end() ? found->second : std::string{};
    }

private:
    enum class HitTest { byExtents, blind, anywhere };
    struct Node {
        std::string role;
        AccessibleStates states;
        std::optional<Rect> extents;
        std::optional<AccessibleElement> parent;
        std::vector<AccessibleElement> children;
        HitTest hitTest = HitTest::byExtents;
    };
    static std::string key(const AccessibleElement& e) { return e.owner + e.path; }
    const Node* read(const AccessibleElement& e) {
        ++reads;
        if (silent.contains(e.owner)) {
            clock += silentSeconds;
            return nullptr;
        }
        clock += secondsPerRead;
        const auto found = nodes_.find(key(e));
        return found != nodes_.end() ? &found->second : nullptr;
    }

    std::vector<Application> apps_;
    std::map<std::string, Node> nodes_;
};

}  // namespace quorvia
