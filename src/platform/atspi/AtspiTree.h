// The accessibility tree of the desktop's other applications, read over AT-SPI2's D-Bus
// interfaces on the accessibility bus.
//
// The bus is found through the session bus (org.a11y.Bus.GetAddress) on first use and again at
// most every reconnectSeconds while it is missing, so a desktop without it answers "nothing" at
// once. Every call blocks for at most requestTimeoutMs without running the event loop. Positions
// are X11 root pixels on the bus and display points here: the one scale of X11Scale converts.
#pragma once

#include <string>
#include <unordered_map>

#include "probes/AccessibilityTree.h"

class QDBusMessage;
class QVariant;
template <typename T>
class QList;

namespace quorvia {

class AtspiTree final : public AccessibilityTree {
public:
    // The bound of each request to an application (milliseconds).
    static constexpr int requestTimeoutMs = 50;
    // The bound of finding the accessibility bus (milliseconds); it may have to be started.
    static constexpr int findBusTimeoutMs = 250;
    // Seconds between attempts to find an accessibility bus that was not there.
    static constexpr double reconnectSeconds = 5;

    // The bound in use for each request: requestTimeoutMs, unless a test on a loaded machine
    // widens it.
    int requestTimeout = requestTimeoutMs;

    AtspiTree();
    ~AtspiTree() override;
    AtspiTree(const AtspiTree&) = delete;
    AtspiTree& operator=(const AtspiTree&) = delete;

    // Whether the accessibility bus is reached, trying to reach it when an attempt is due.
    bool reachBus();

    double now() override;
    std::vector<Application> applications() override;
    std::optional<AccessibleElement> childAt(const AccessibleElement& e, Point p) override;
    std::optional<AccessibleElement> parent(const AccessibleElement& e) override;
    std::vector<AccessibleElement> children(const AccessibleElement& e) override;
    std::string role(const AccessibleElement& e) override;
    AccessibleStates states(const AccessibleElement& e) override;
    std::optional<Rect> extents(const AccessibleElement& e) override;
    FocusSearch focusedWithin(const AccessibleElement& e) override;
    void exposeFullTree(std::int32_t pid) override;

private:
    // The reply's arguments, or none on an error, a time-out or no bus.
    std::optional<QList<QVariant>> call(const std::string& service, const std::string& path, const char* interface,
                                        const char* method, const QList<QVariant>& arguments);
    std::optional<QList<QVariant>> call(const AccessibleElement& e, const char* interface, const char* method,
                                        const QList<QVariant>& arguments);

    std::string sessionName_;
    std::string busName_;
    bool connected_ = false;
    double lastAttempt_ = -1e300;
    std::unordered_map<std::string, std::int32_t> pids_;  // bus names are never reused
};

}  // namespace quorvia
