/*
 * Hands four callbacks to the HID port and keeps one Screen for each device it accepts, so that
 * after start() the work is driven by the port, the repeat timer and session changes. A device is
 * first judged by wants(); deviceAdded() then either releases it back to the port or stores it in
 * screens_ under a new key. Its reports go through that screen's decoder, lose repeated
 * identifiers and become its lastFrame, which onContacts receives. The lastFrame and
 * repeatsWhileStill of all screens together decide whether the timer runs, so updateRepeatTimer()
 * has to follow a change to either.
 */
#include "input/TouchInput.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "hid/HIDDescriptor.h"
#include "input/HidMatching.h"
#include "input/ModeReport.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

constexpr const char* leaveToDesktop = "; leaving it to the desktop";

// The application collection that makes a device a touch screen.
constexpr HidUsagePair touchScreenCollection{static_cast<int>(HIDUsage::digitizer),
                                             static_cast<int>(HIDUsage::touchScreen)};

std::string deviceLabel(const std::string& name, int vendor, int product) {
    // Two ids of at most eight hex digits each, with the punctuation, need 20 characters and the
    // terminator, so 32 bytes hold any pair.
    char ids[32];
    std::snprintf(ids, sizeof ids, " (%04x:%04x)", static_cast<unsigned>(vendor), static_cast<unsigned>(product));
    return name + ids;
}

}  // namespace

// The decoder is built from this->layout because the parameter of the same name has already been
// moved from; this relies on layout being declared before decoder in the struct.
TouchInput::Screen::Screen(int key, HidDevice device, std::string name, TouchLayout layout)
    : key(key), device(device), name(std::move(name)), layout(std::move(layout)), decoder(this->layout) {
    // Both frames take turns holding the latest one; sized once for the largest, neither grows.
    const std::size_t largest = std::max<std::size_t>(this->layout.slots.size(), 64);
    lastFrame.reserve(largest);
    incoming.reserve(largest);
}

std::optional<SizeMM> TouchInput::Screen::sizeMM() const {
    if (!layout.physicalWidthMM || !layout.physicalHeightMM) return std::nullopt;
    return SizeMM{*layout.physicalWidthMM, *layout.physicalHeightMM};
}

TouchInput::TouchInput(HidDevices& devices, Scheduler& scheduler, Brand::AllowList allowList)
    : devices_(devices), scheduler_(scheduler), allowList_(std::move(allowList)) {}

TouchInput::~TouchInput() {
    // The port outlives us: make sure it never calls into a dead object.
    devices_.setClient({});
}

bool TouchInput::start(bool shared) {
    if (allowList_.restricted()) {
        // A list whose strings are all malformed allows nothing: no device is wanted.
        std::string entries;
        for (const Brand::DeviceEntry& entry : allowList_.entries) {
            if (!entries.empty()) entries += ", ";
            entries += Brand::describe(entry);
        }
        // With a restricted list, no entries here means that no text in it could be parsed, which
        // is logged differently from a list that names devices.
        log(entries.empty() ? std::string("this build drives no touch screen: its allow-list has no valid entry")
                            : "this build drives only: " + entries);
        for (const std::string& text : allowList_.malformed) {
            log("allow-list entry \"" + text + "\" is malformed; it allows nothing");
        }
    }
    devices_.setClient(HidDevices::Client{
        .wants = [this](const DeviceInfo& info) { return wants(info); },
        .added = [this](HidDevice device, const DeviceInfo& info) { deviceAdded(device, info); },
        .removed = [this](HidDevice device) { deviceRemoved(device); },
        .report = [this](HidDevice device, std::span<const std::uint8_t> report) { inputReport(device, report); },
    });

    if (!shared) {
        // A non-zero error code means refusal, which is not fatal here: control falls through to
        // the shared open below, and only a failure of that one makes start() return false.
        const std::error_code seized = devices_.open(HidAccess::exclusive);
        if (!seized) {
            log("touch screens opened exclusively");
            return true;
        }
        log("exclusive open refused (" + seized.message() + "); sharing the touch screen with the desktop");
    }
    const std::error_code opened = devices_.open(HidAccess::shared);
    if (!opened) return true;
    log("cannot open touch screens: " + opened.message() + " (permission to read /dev/hidraw*?)");
    return false;
}

bool TouchInput::wants(const DeviceInfo& info) const {
    // Checked before the port opens the device, so that no other device is ever taken from the
    // desktop; deviceAdded() checks the allow-list again in case a port is less careful.
    if (allowList_.restricted()) {
        // Under a restricted list a device that does not report both ids is refused, since there
        // is nothing to compare; without a restriction the ids are not looked at and the
        // descriptor alone decides.
        if (!info.vendor || !info.product || !Brand::allows(allowList_, *info.vendor, *info.product)) return false;
    }
    const std::vector<HidUsagePair> usages = applicationCollections(info.descriptor);
    return std::find(usages.begin(), usages.end(), touchScreenCollection) != usages.end();
}

void TouchInput::setSessionActive(bool active) {
    // Only a real change reaches the port, so suspend() and resume() alternate. The flag starts as
    // true, so a first call with true does nothing.
    if (active == sessionActive_) return;
    sessionActive_ = active;
    if (active) {
        log("session in front again; taking the touch screens back");
        devices_.resume();
    } else {
        log("session in the background; touch screens released");
        devices_.suspend();
    }
}

std::string TouchInput::deviceName() const {
    std::string names;
    for (const auto& [key, screen] : screens_) {
        if (!names.empty()) names += ", ";
        names += screen->name;
    }
    return names;
}

TouchInput::Screen* TouchInput::screenOf(HidDevice device) {
    if (device == HidDevice::none) return nullptr;
    for (auto& [key, screen] : screens_) {
        // The map owns each Screen through a pointer, so the address returned stays good while
        // other screens come and go, until this one is removed.
        if (screen->device == device) return screen.get();
    }
    return nullptr;
}

void TouchInput::deviceAdded(HidDevice device, const DeviceInfo& info) {
    const std::string name = info.name.value_or("touch screen");
    const int vendor = info.vendor.value_or(0);
    const int product = info.product.value_or(0);
    const std::string label = deviceLabel(name, vendor, product);

    // A second announcement of a known device is ignored without release(), which would let go of
    // the handle that the existing screen is using.
    if (screenOf(device) != nullptr) return;

    if (!Brand::allows(allowList_, vendor, product)) {
        log(label + ": not supported by this build" + leaveToDesktop);
        devices_.release(device);
        return;
    }

    std::optional<TouchLayout> layout = TouchLayout::from(HIDDescriptor(info.descriptor));
    if (!layout) {
        log(label + ": no multi-touch report in its descriptor" + leaveToDesktop);
        devices_.release(device);
        return;
    }

    if (screens_.size() >= maxScreens) {
        log(label + ": too many touch screens" + leaveToDesktop);
        devices_.release(device);
        return;
    }

    log("touch screen connected: " + label + ", " + layout->summary());
    // Must come before the layout is moved into the Screen below. A failure is only logged, and
    // the screen is added all the same.
    if (layout->deviceMode) setMultiTouchMode(device, *layout->deviceMode);

    // Refused devices have returned by now and use up no key: if the first device is refused and
    // the next accepted, that one gets key 1.
    const int key = nextKey_++;
    auto screen = std::make_unique<Screen>(key, device, name, std::move(*layout));
    Screen& added = *screen;
    screens_.emplace(key, std::move(screen));
    if (onDeviceChange) onDeviceChange(added, true);
}

void TouchInput::setMultiTouchMode(HidDevice device, const HIDField& mode) {
    const std::optional<std::vector<std::uint8_t>> report = multiTouchModeReport(mode);
    if (!report) {
        log("could not set multi-touch mode (its feature report is too long)");
        return;
    }
    if (const std::error_code error = devices_.setFeature(device, mode.reportID, *report)) {
        log("could not set multi-touch mode (" + error.message() + ")");
    } else {
        log("multi-touch mode enabled");
    }
}

void TouchInput::deviceRemoved(HidDevice device) {
    Screen* found = screenOf(device);
    if (found == nullptr) return;
    log("touch screen disconnected: " + found->name);
    // extract() takes the screen out of the map but keeps it alive in the node, so onDeviceChange
    // gets a valid Screen while connected() and deviceName() no longer count it.
    auto node = screens_.extract(found->key);
    updateRepeatTimer();
    if (onDeviceChange) onDeviceChange(*node.mapped(), false);
}

void TouchInput::inputReport(HidDevice device, std::span<const std::uint8_t> report) {
    Screen* screen = screenOf(device);
    if (screen == nullptr) return;
    const std::optional<FrameView> frame = screen->decoder.decode(report);
    // Called ahead of the filtering below, so it sees reports that complete no frame, and frames
    // with their repeated identifiers still in them.
    if (onRaw) onRaw(report, frame);
    if (!frame) return;

    // A glitching screen can name one identifier twice in a frame; the engine would take the copy
    // for another finger (a two-finger tap becomes a pinch), so only the first of each goes on.
    // assign() and the swap below reuse the vectors' storage: steady frames allocate nothing.
    Frame& incoming = screen->incoming;
    incoming.assign(frame->begin(), frame->end());
    // With identifiers 3, 5, 3 the count kept is 2, and the resize cuts the frame to those two
    // contacts.
    if (const std::size_t kept = keepFirstOfEachID(incoming, screen->ids); kept != incoming.size()) {
        incoming.resize(kept);
        if (!screen->repeatsIDs) {
            screen->repeatsIDs = true;
            log(screen->name + " sent one contact identifier twice in a frame; keeping the first");
        }
    }
    // An unchanged frame with fingers down shows that the screen repeats by itself; the flag then
    // stays set until it is disconnected and ends our own repeats for it. Empty frames prove
    // nothing and are left out. The comparison has to precede the swap, which replaces lastFrame.
    if (!incoming.empty() && incoming == screen->lastFrame) {
        if (!screen->repeatsWhileStill) {
            screen->repeatsWhileStill = true;
            log(screen->name + " repeats reports while fingers rest");
        }
    }
    std::swap(screen->lastFrame, incoming);
    screen->lastFrameTime = scheduler_.now();
    updateRepeatTimer();
    if (onContacts) onContacts(*screen, screen->lastFrame);
}

void TouchInput::repeatTick() {
    const double t = scheduler_.now();
    for (auto& [key, screen] : screens_) {
        if (screen->repeatsWhileStill || screen->lastFrame.empty()) continue;
        // Repeats do not update lastFrameTime, so the age runs from the last real report and the
        // limit of repeatFor is reached. For a frame arriving at a tick, the next tick finds an
        // age of 0.01 s and skips it; the one after finds 0.02 s, above 0.012, and repeats it.
        const double age = t - screen->lastFrameTime;
        if (!(age > repeatAfter)) continue;
        if (age > repeatFor) {
            // An empty lastFrame takes the screen out of the repeats until a report brings
            // contacts again.
            screen->lastFrame.clear();
            continue;
        }
        if (onContacts) onContacts(*screen, screen->lastFrame);
    }
    // Runs after the loop because clearing the last held frame can leave the timer with nothing to
    // do.
    updateRepeatTimer();
}

// Brings the timer into line with the screens' state and may be called at any time. A timer
// already running is left alone rather than restarted, so frequent reports do not keep pushing its
// next tick back.
void TouchInput::updateRepeatTimer() {
    const bool needed = std::any_of(screens_.begin(), screens_.end(), [](const auto& entry) {
        return !entry.second->repeatsWhileStill && !entry.second->lastFrame.empty();
    });
    if (needed && !repeatTimer_.active()) {
        repeatTimer_ = scheduler_.every(repeatInterval, [this] { repeatTick(); });
    } else if (!needed && repeatTimer_.active()) {
        repeatTimer_.cancel();
    }
}

}  // namespace quorvia
