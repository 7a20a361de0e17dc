// The accessibility tree of the desktop's other applications, read over AT-SPI2's D-Bus
// interfaces on the accessibility bus.
//
// The bus is found through the session bus (org.a11y.Bus.GetAddress), or AT_SPI_BUS_ADDRESS, on
// first use and again at most every reconnectSeconds while it is missing, so a desktop without it
// answers "nothing" at once. A session without a bus is never given one. The tree keeps its own
// connection and waits for replies on the calling thread, without running any event loop: every
// request is bounded by requestTimeoutMs. Requests announced with expect() are sent together, so
// one probe costs a few round trips rather than one per read.
// Positions are pixels on the bus (X11 root pixels) and display points here: the scale given at
// construction converts.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "probes/AccessibilityTree.h"

struct DBusConnection;
struct DBusMessage;
struct DBusPendingCall;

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

    // `pixelsPerPoint`: bus positions are pixels of this many per display point (the X11 root
    // window's one scale; 1 where positions are points already).
    explicit AtspiTree(double pixelsPerPoint = 1.0);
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
    std::string toolkit(const AccessibleElement& application) override;
    void expect(const AccessibleElement& e, unsigned reads, Point at) override;
    void settle() override;

private:
    enum class Method { children, role, states, extents, parent, childAt, focusSearch, toolkit };
    struct Sent {
        AccessibleElement element;
        Method method;
        Point at;
        DBusPendingCall* call;
    };
    struct Reply;

    const double pixelsPerPoint_;

    // The request for one read; none when the element's names would not make a valid message.
    DBusMessage* request(const AccessibleElement& e, Method method, Point at) const;
    void disconnect();
    // The request already sent for this read, or sent_.end().
    std::vector<Sent>::iterator find(const AccessibleElement& e, Method method, Point at);
    // Sends the request for one read, unless one for it is already on its way.
    void send(const AccessibleElement& e, Method method, Point at = {});
    // The reply to the request for this read, sent now when it was not announced; empty on an
    // error, a time-out or no bus.
    Reply answer(const AccessibleElement& e, Method method, Point at = {});
    // Drops the messages the bus sends unasked (signals), so they do not pile up unread; replies
    // still awaited stay with their requests.
    void drain();

    DBusConnection* bus_ = nullptr;
    double lastAttempt_ = -1e300;
    std::vector<Sent> sent_;
    std::unordered_map<std::string, std::int32_t> pids_;  // bus names are never reused
};

}  // namespace quorvia
