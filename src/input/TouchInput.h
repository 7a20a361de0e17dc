// The device manager: finds touch screens through the HID devices port, takes them (exclusively
// when it may), refuses the ones it cannot drive, switches the others into multi-touch mode and
// turns their input reports into frames of contacts, one decoder per screen.
//
// It also makes up for screens that report only changes: while fingers rest on such a screen its
// last frame is repeated every 0.01 s, for at most 30 s.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hid/Contact.h"
#include "hid/TouchDecoder.h"
#include "hid/TouchLayout.h"
#include "input/DeviceInfo.h"
#include "input/HidDevices.h"
#include "mapping/Geometry.h"
#include "settings/Brand.h"
#include "settings/Scheduler.h"

namespace quorvia {

class TouchInput {
public:
    // One connected touch screen.
    struct Screen {
        Screen(int key, HidDevice device, std::string name, TouchLayout layout);

        int key;           // never reused while the program runs
        HidDevice device;
        std::string name;  // the product name, or "touch screen"
        TouchLayout layout;
        TouchDecoder decoder;
        Frame lastFrame;            // the last frame delivered; empty at first
        double lastFrameTime = 0;   // scheduler seconds when lastFrame arrived
        bool repeatsWhileStill = false;  // seen to repeat reports while fingers rest
        bool repeatsIDs = false;         // seen to send one identifier twice in a frame (logged once)
        Frame incoming;                  // the frame being taken in; storage reused
        ContactIDTable ids;              // the identifiers of the frame being taken in

        // The layout's physical size when both dimensions are declared.
        std::optional<SizeMM> sizeMM() const;
    };

    // At most this many touch screens are driven at once.
    static constexpr std::size_t maxScreens = 4;
    // Seconds between ticks of the repeat timer.
    static constexpr double repeatInterval = 0.01;
    // A frame is repeated once it is older than this many seconds...
    static constexpr double repeatAfter = 0.012;
    // ...and no longer once it is older than this many.
    static constexpr double repeatFor = 30.0;

    // The port and the scheduler must outlive this object. The allow-list defaults to the build's.
    TouchInput(HidDevices& devices, Scheduler& scheduler,
               Brand::AllowList allowList = Brand::allowedDevices());
    ~TouchInput();
    TouchInput(const TouchInput&) = delete;
    TouchInput& operator=(const TouchInput&) = delete;

    // Each complete frame, and the repeated ones. The frame is valid only during the call.
    std::function<void(const Screen& screen, FrameView frame)> onContacts;
    // Every input report of a known screen, with the frame that it completed, if any.
    std::function<void(std::span<const std::uint8_t> report, std::optional<FrameView> frame)> onRaw;
    // True when a screen was added, false when it was removed.
    std::function<void(const Screen& screen, bool added)> onDeviceChange;

    // Tells the port which devices it wants and opens it: exclusively if it can, unless `shared`
    // (where nothing can post the touches, the desktop keeps seeing the screen). False only when
    // the port cannot be opened at all. Called once, after the callbacks are set.
    bool start(bool shared = false);

    // The desktop session this program serves went to the background (another user's session is
    // in front at the seat) or came back. While it is away the touch screens are let go, each
    // reported removed, because their nodes belong to the user in front; on its return they are
    // taken again and reported as they are found. Called before start(), start() opens nothing.
    void setSessionActive(bool active);
    bool sessionActive() const { return sessionActive_; }

    bool connected() const { return !screens_.empty(); }
    // The names of all screens in key order, joined with ", ".
    std::string deviceName() const;
    const std::map<int, std::unique_ptr<Screen>>& screens() const { return screens_; }
    int nextKey() const { return nextKey_; }

private:
    // A touch screen this build drives: a touch screen collection, and allowed by the list.
    bool wants(const DeviceInfo& info) const;
    void deviceAdded(HidDevice device, const DeviceInfo& info);
    void deviceRemoved(HidDevice device);
    void inputReport(HidDevice device, std::span<const std::uint8_t> report);
    void setMultiTouchMode(HidDevice device, const HIDField& mode);
    void repeatTick();
    void updateRepeatTimer();
    Screen* screenOf(HidDevice device);

    HidDevices& devices_;
    Scheduler& scheduler_;
    Brand::AllowList allowList_;
    std::map<int, std::unique_ptr<Screen>> screens_;
    int nextKey_ = 1;
    bool sessionActive_ = true;
    // Runs only while some screen has fingers down and does not repeat its own reports.
    Timer repeatTimer_;
};

}  // namespace quorvia
