// The listen-only tap on X11: XInput 2 raw events on the root window, which report every pointer
// motion and button of every device, whichever window is under the pointer.
//
// Each raw event names its source device. The XTest slaves ("Virtual core XTEST pointer" and
// "... keyboard") carry what programs post, ours and others' (remote desktops) alike, so those
// events go through the marker-and-timing rule; every other device is a physical one.
#pragma once

#include <set>

#include "events/EventTap.h"
#include "platform/x11/X11Connection.h"

namespace quorvia {

class X11EventTap final : public EventTap {
public:
    // The connection must outlive the tap.
    explicit X11EventTap(X11Connection& connection);

    // False, with a log line, when the server has no XInput 2.
    bool create(std::uint64_t mask, Callback callback) override;
    // Raw events cannot be switched off by the server: nothing to do.
    void enable() override {}
    std::int64_t processId() const override;

private:
    void handle(XEvent& event);
    void findPostingDevices();

    X11Connection& connection_;
    std::uint64_t mask_ = 0;
    Callback callback_;
    int opcode_ = -1;
    std::set<int> postingDevices_;  // the XTest slaves' ids
};

}  // namespace quorvia
