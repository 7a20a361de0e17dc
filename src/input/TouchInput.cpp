#include "input/TouchInput.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "hid/HIDDescriptor.h"
#include "input/ModeReport.h"
#include "input/ReportDescriptor.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

constexpr const char* leaveToDesktop = "; leaving it to the desktop";

// The system's words for an error code (an errno value), in place of %s of the format.
std::string withErrorText(const char* format, int code) {
    char text[256];
    std::snprintf(text, sizeof text, format, std::generic_category().message(code).c_str());
    return text;
}

std::string deviceLabel(const std::string& name, int vendor, int product) {
    char ids[32];
    std::snprintf(ids, sizeof ids, " (%04x:%04x)", static_cast<unsigned>(vendor), static_cast<unsigned>(product));
    return name + ids;
}

int integerProperty(const HidManager& manager, HidDevice device, std::string_view key) {
    HidProperty value = manager.property(device, key);
    if (const auto* number = std::get_if<std::int64_t>(&value)) return static_cast<int>(*number);
    return 0;
}

}  // namespace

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

TouchInput::TouchInput(HidManager& manager, Scheduler& scheduler, Brand::AllowList allowList)
    : manager_(manager), scheduler_(scheduler), allowList_(std::move(allowList)) {}

TouchInput::~TouchInput() {
    // The manager outlives us: make sure it never calls into a dead object.
    manager_.setDeviceMatchingCallback({});
    manager_.setDeviceRemovalCallback({});
    manager_.setInputReportCallback({});
}

bool TouchInput::start() {
    HidMatching base;
    base.deviceUsagePage = static_cast<int>(HIDUsage::digitizer);
    base.deviceUsage = static_cast<int>(HIDUsage::touchScreen);
    std::vector<HidMatching> matching;
    if (!allowList_.restricted()) {
        matching.push_back(base);
    } else {
        // A list whose strings are all malformed leaves the matching list empty: nothing matches.
        std::string entries;
        for (const Brand::DeviceEntry& entry : allowList_.entries) {
            HidMatching m = base;
            m.vendorID = entry.vendor;
            m.productID = entry.product;
            matching.push_back(m);
            if (!entries.empty()) entries += ", ";
            entries += Brand::describe(entry);
        }
        log(entries.empty() ? std::string("this build drives no touch screen: its allow-list has no valid entry")
                            : "this build drives only: " + entries);
        for (const std::string& text : allowList_.malformed) {
            log("allow-list entry \"" + text + "\" is malformed; it allows nothing");
        }
    }
    manager_.setDeviceMatching(std::move(matching));
    manager_.setDeviceMatchingCallback([this](HidDevice device) { deviceMatched(device); });
    manager_.setDeviceRemovalCallback([this](HidDevice device) { deviceRemoved(device); });
    manager_.setInputReportCallback(
        [this](HidDevice device, std::span<const std::uint8_t> report) { inputReport(device, report); });

    const int seized = manager_.open(HidOpenOptions::seizeDevice);
    if (seized == 0) {
        log("touch screens opened exclusively");
        return true;
    }
    log(withErrorText("exclusive open refused (%s); sharing the touch screen with the desktop", seized));
    const int shared = manager_.open(HidOpenOptions::none);
    if (shared == 0) return true;
    log(withErrorText("cannot open touch screens: %s (permission to read /dev/hidraw*?)", shared));
    return false;
}

void TouchInput::setSessionActive(bool active) {
    if (active == sessionActive_) return;
    sessionActive_ = active;
    if (active) {
        log("session in front again; taking the touch screens back");
        manager_.resume();
    } else {
        log("session in the background; touch screens released");
        manager_.suspend();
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
        if (screen->device == device) return screen.get();
    }
    return nullptr;
}

void TouchInput::deviceMatched(HidDevice device) {
    HidProperty productName = manager_.property(device, HidKey::product);
    const auto* text = std::get_if<std::string>(&productName);
    const std::string name = text != nullptr ? *text : "touch screen";
    const int vendor = integerProperty(manager_, device, HidKey::vendorID);
    const int product = integerProperty(manager_, device, HidKey::productID);
    const std::string label = deviceLabel(name, vendor, product);

    if (screenOf(device) != nullptr) return;

    if (!Brand::allows(allowList_, vendor, product)) {
        log(label + ": not supported by this build" + leaveToDesktop);
        manager_.close(device);
        return;
    }

    std::optional<TouchLayout> layout;
    if (std::optional<std::vector<std::uint8_t>> descriptor = reportDescriptor(manager_, device)) {
        layout = TouchLayout::from(HIDDescriptor(*descriptor));
    }
    if (!layout) {
        log(label + ": no multi-touch report in its descriptor" + leaveToDesktop);
        manager_.close(device);
        return;
    }

    if (screens_.size() >= maxScreens) {
        log(label + ": too many touch screens" + leaveToDesktop);
        manager_.close(device);
        return;
    }

    log("touch screen connected: " + label + ", " + layout->summary());
    if (layout->deviceMode) setMultiTouchMode(device, *layout->deviceMode);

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
    const int result = manager_.setReport(device, HidReportType::feature, mode.reportID, *report);
    if (result != 0) {
        log(withErrorText("could not set multi-touch mode (%s)", result));
    } else {
        log("multi-touch mode enabled");
    }
}

void TouchInput::deviceRemoved(HidDevice device) {
    Screen* found = screenOf(device);
    if (found == nullptr) return;
    log("touch screen disconnected: " + found->name);
    auto node = screens_.extract(found->key);
    updateRepeatTimer();
    if (onDeviceChange) onDeviceChange(*node.mapped(), false);
}

void TouchInput::inputReport(HidDevice device, std::span<const std::uint8_t> report) {
    Screen* screen = screenOf(device);
    if (screen == nullptr) return;
    const std::optional<FrameView> frame = screen->decoder.decode(report);
    if (onRaw) onRaw(report, frame);
    if (!frame) return;

    // A glitching screen can name one identifier twice in a frame; the engine would take the copy
    // for another finger (a two-finger tap becomes a pinch), so only the first of each goes on.
    // assign() and the swap below reuse the vectors' storage: steady frames allocate nothing.
    Frame& incoming = screen->incoming;
    incoming.assign(frame->begin(), frame->end());
    if (const std::size_t kept = keepFirstOfEachID(incoming, screen->ids); kept != incoming.size()) {
        incoming.resize(kept);
        if (!screen->repeatsIDs) {
            screen->repeatsIDs = true;
            log(screen->name + " sent one contact identifier twice in a frame; keeping the first");
        }
    }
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
        const double age = t - screen->lastFrameTime;
        if (!(age > repeatAfter)) continue;
        if (age > repeatFor) {
            screen->lastFrame.clear();
            continue;
        }
        if (onContacts) onContacts(*screen, screen->lastFrame);
    }
    updateRepeatTimer();
}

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
