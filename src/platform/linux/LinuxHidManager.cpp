/*
 * Finds hidraw devices through udev, opens and optionally grabs them, and passes their input
 * reports to callbacks from the Qt event loop. Devices present at the start come in through
 * open(), later ones and those found by resume() through appeared(); both paths store them in
 * devices_ under a fresh id. A socket notifier then drives readable() for each report. Unplugging,
 * a failed read and suspend() lead to gone(), which reports the loss, while close() drops a device
 * without a callback. The shared state has no locks, so calls belong on the event loop's thread.
 */
#include "platform/linux/LinuxHidManager.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <utility>
#include <system_error>

#include "input/HidMatching.h"
#include "platform/linux/HidrawDevice.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// Runs `work` on the main event loop after everything posted before it, in posting order.
void postToMainLoop(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// The largest report hidraw hands out in one read (HID_MAX_BUFFER_SIZE); a longer one is cut.
constexpr std::size_t maxReportBytes = 16384;
// The size field of HIDIOCSFEATURE holds 14 bits.
constexpr std::size_t maxFeatureBytes = (1u << 14) - 1;

// The system's words for an error code (an errno value), in place of %s of the format.
std::string withErrorText(const char* format, int code) {
    char text[256];
    // The format must take exactly one string; a text that does not fit is cut at 255 characters.
    std::snprintf(text, sizeof text, format, std::generic_category().message(code).c_str());
    return text;
}

// Paths come from udev and are checked to lie under /dev; the caller checks that a character
// device was opened.
int openNode(const std::string& path, int flags) {
    for (;;) {
        // A grab lasts as long as its open file, so a child process that inherited the descriptor
        // could keep the input from the desktop after this process ends; O_CLOEXEC prevents that.
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

}  // namespace

// Owns its descriptors but has no destructor that closes them: release() must run before a Device
// is dropped, or the descriptors and grabs leak.
struct LinuxHidManager::Device {
    HidDevice id = HidDevice::none;
    // Identifies the device across udev events and in closed_, since the id changes each time it
    // is taken in.
    std::string syspath;
    std::string hidSyspath;
    std::string devnode;
    std::optional<std::string> name;
    std::optional<int> vendorID;
    std::optional<int> productID;
    std::vector<std::uint8_t> descriptor;
    int fd = -1;
    std::vector<int> grabbed;  // event nodes held with EVIOCGRAB
    std::unique_ptr<QSocketNotifier> notifier;
};

// The value behind alive_ is not read: queued work holds a weak_ptr to it and does nothing once
// the manager is gone. buffer_ gets its full size here because read() fills it in place.
LinuxHidManager::LinuxHidManager() : buffer_(maxReportBytes), alive_(std::make_shared<int>(0)) {}

// Does not call the removal callback. Work that release() queues here will find alive_ expired, so
// the retired notifiers are deleted directly. The monitor's notifier goes before the monitor,
// which owns the descriptor it watches.
LinuxHidManager::~LinuxHidManager() {
    for (auto& [id, device] : devices_) release(*device);
    devices_.clear();
    retired_.clear();
    monitorNotifier_.reset();
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    if (udev_ != nullptr) udev_unref(udev_);
}

// Returns 0 or a positive errno value. monitor_ is set only when every step has succeeded, so it
// also marks the set-up as complete; after a failure udev_ is kept and the next call tries the
// monitor again.
int LinuxHidManager::setUpUdev() {
    if (monitor_ != nullptr) return 0;
    if (udev_ == nullptr) {
        udev_ = udev_new();
        if (udev_ == nullptr) return errno != 0 ? errno : ENOMEM;
    }
    // Watch before looking, so that a device plugged in meanwhile is not missed; one seen twice
    // is recognised by its path.
    udev_monitor* monitor = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor == nullptr) return errno != 0 ? errno : ENOMEM;
    int error = udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr);
    if (error >= 0) error = udev_monitor_enable_receiving(monitor);
    if (error < 0) {
        udev_monitor_unref(monitor);
        return -error;
    }
    monitor_ = monitor;
    monitorNotifier_ = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor_), QSocketNotifier::Read);
    QObject::connect(monitorNotifier_.get(), &QSocketNotifier::activated, [this] { monitorReadable(); });
    return 0;
}

// A second call after a success changes nothing, not even the options. opened_ stays empty on
// failure, so open() can be tried again and appeared() ignores events until then. Finding no
// matching device is a success: one plugged in later is taken in with these options.
int LinuxHidManager::open(HidOpenOptions options) {
    if (opened_) return 0;
    if (const int error = setUpUdev(); error != 0) return error;
    if (suspended_) {
        // resume() takes the devices in with these options.
        opened_ = options;
        return 0;
    }
    const bool seize = options == HidOpenOptions::seizeDevice;

    // Kept apart from devices_ until all are in, so that a refused grab can be undone without
    // touching the map.
    std::vector<std::unique_ptr<Device>> taken;
    std::vector<int> errors;  // of matching devices that could not be opened
    udev_enumerate* e = udev_enumerate_new(udev_);
    if (e == nullptr) return ENOMEM;
    udev_enumerate_add_match_subsystem(e, "hidraw");
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
        udev_device* hidraw = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
        std::optional<HidrawDevice> info = readHidrawDevice(hidraw);
        if (hidraw != nullptr) udev_device_unref(hidraw);
        if (!info || closed_.count(info->syspath) != 0) continue;
        Opened o = openIfMatching(*info);
        if (o.error != 0) {
            errors.push_back(o.error);
            continue;
        }
        if (!o.device) continue;
        if (seize) {
            // If the first device was grabbed and the second is refused with EBUSY, both are
            // released and open() returns EBUSY.
            if (const int error = grab(*o.device); error != 0) {
                release(*o.device);
                for (auto& d : taken) release(*d);
                udev_enumerate_unref(e);
                return error;
            }
        }
        taken.push_back(std::move(o.device));
    }
    udev_enumerate_unref(e);
    // One opened device is enough: EACCES on one node and success on another gives 0 and a log
    // line, EACCES alone is returned.
    if (taken.empty() && !errors.empty()) return errors.front();
    // The caller logs a failure of the whole; a device left out among others is logged here.
    for (int error : errors) {
        log(withErrorText("cannot open touch screens: %s (permission to read /dev/hidraw*?)", error));
    }

    opened_ = options;
    // Ids are queued rather than pointers, because a device may be closed or unplugged before the
    // work runs; find() then skips it.
    std::vector<HidDevice> present;
    for (auto& d : taken) {
        present.push_back(d->id);
        watch(*d);
        devices_.emplace(d->id, std::move(d));
    }
    // Reported from the event loop, as hot-plugged devices are, after the caller has finished
    // opening.
    postToMainLoop([this, alive = std::weak_ptr<int>(alive_), present] {
        if (alive.expired()) return;
        for (HidDevice id : present) {
            if (find(id) != nullptr && matched_) matched_(id);
        }
    });
    return 0;
}

// Has three outcomes: a device, an error, or neither when the device does not match. The caller
// must give the returned device to release() in the end.
LinuxHidManager::Opened LinuxHidManager::openIfMatching(const HidrawDevice& info) {
    Opened result;
    // With a known descriptor the match is decided before opening, so other devices are left
    // alone. Without one the node has to be opened first to read it, and the match is decided
    // further down.
    if (!info.descriptor.empty() && !matchesAny(matching_, info.facts())) return result;
    int fd = openNode(info.devnode, O_RDWR | O_NONBLOCK);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // Reading is what matters; the device mode switch may then fail and is logged as such.
        fd = openNode(info.devnode, O_RDONLY | O_NONBLOCK);
    }
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        result.error = ENODEV;
        return result;
    }
    auto device = std::make_unique<Device>();
    device->descriptor = info.descriptor;
    if (device->descriptor.empty()) {
        device->descriptor = descriptorFromNode(fd);
        HidrawDevice withDescriptor = info;
        withDescriptor.descriptor = device->descriptor;
        if (!matchesAny(matching_, withDescriptor.facts())) {
            ::close(fd);
            return result;
        }
    }
    // Ids count up from 1 and are not reused, so a late event for an old id cannot reach a device
    // plugged in afterwards.
    device->id = HidDevice{nextDevice_++};
    device->syspath = info.syspath;
    device->hidSyspath = info.hidSyspath;
    device->devnode = info.devnode;
    device->name = info.name;
    device->vendorID = info.vendorID;
    device->productID = info.productID;
    device->fd = fd;
    result.device = std::move(device);
    return result;
}

// All or nothing: if the third of three nodes is refused, the first two are ungrabbed and closed
// and the errno is returned. The hidraw descriptor stays open, which lets appeared() go on with a
// shared device.
int LinuxHidManager::grab(Device& device) {
    for (const std::string& node : eventNodesOf(udev_, device.hidSyspath)) {
        const int fd = openNode(node, O_RDONLY | O_NONBLOCK);
        int error = 0;
        struct stat st {};
        if (fd < 0) {
            error = errno;
        } else if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
            error = ENODEV;
            ::close(fd);
        } else if (::ioctl(fd, EVIOCGRAB, 1) != 0) {
            error = errno;
            ::close(fd);
        }
        if (error != 0) {
            for (int held : device.grabbed) {
                ::ioctl(held, EVIOCGRAB, 0);
                ::close(held);
            }
            // Emptied so that release() does not close these numbers again, when they may already
            // belong to other files.
            device.grabbed.clear();
            return error;
        }
        device.grabbed.push_back(fd);
    }
    return 0;
}

void LinuxHidManager::watch(Device& device) {
    device.notifier = std::make_unique<QSocketNotifier>(device.fd, QSocketNotifier::Read);
    // The handler captures the id, not the device, so an activation for a dropped device ends in
    // readable() without touching freed memory.
    const HidDevice id = device.id;
    QObject::connect(device.notifier.get(), &QSocketNotifier::activated, [this, id] { readable(id); });
}

// Leaves devices_ to the caller. A second call does nothing, as each field is emptied on the way.
// The notifier is disabled before the descriptor is closed, or Qt could go on polling a number
// that is closed or reused.
void LinuxHidManager::release(Device& device) {
    if (device.notifier) {
        device.notifier->setEnabled(false);
        // This may be running inside the notifier's own signal, through readable() and gone(), so
        // it is parked here and deleted in a later turn of the loop.
        retired_.push_back(std::move(device.notifier));
        postToMainLoop([this, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.expired()) flushRetired();
        });
    }
    for (int fd : device.grabbed) {
        ::ioctl(fd, EVIOCGRAB, 0);
        ::close(fd);
    }
    device.grabbed.clear();
    if (device.fd >= 0) ::close(device.fd);
    device.fd = -1;
}

void LinuxHidManager::flushRetired() { retired_.clear(); }

LinuxHidManager::Device* LinuxHidManager::find(HidDevice id) const {
    auto it = devices_.find(id);
    return it != devices_.end() ? it->second.get() : nullptr;
}

// An unknown device, an unknown key and a value the device lacks all give the same empty property.
HidProperty LinuxHidManager::property(HidDevice id, std::string_view key) const {
    const Device* device = find(id);
    if (device == nullptr) return {};
    if (key == HidKey::product && device->name) return *device->name;
    if (key == HidKey::vendorID && device->vendorID) return std::int64_t{*device->vendorID};
    if (key == HidKey::productID && device->productID) return std::int64_t{*device->productID};
    if (key == HidKey::reportDescriptor && !device->descriptor.empty()) return device->descriptor;
    return {};
}

// For a nonzero reportID the bytes are sent as they are, so the report must already begin with
// that number. With ID 0, a report of 3 bytes is sent as 4.
int LinuxHidManager::setReport(HidDevice id, HidReportType type, std::uint8_t reportID,
                               std::span<const std::uint8_t> report) {
    const Device* device = find(id);
    if (device == nullptr) return ENODEV;
    if (type != HidReportType::feature) return EINVAL;
    // hidraw wants the report number first, 0 for a device without report IDs.
    std::vector<std::uint8_t> buffer;
    buffer.reserve(report.size() + 1);
    if (reportID == 0) buffer.push_back(0);
    buffer.insert(buffer.end(), report.begin(), report.end());
    // The leading 0 counts too: 16383 bytes pass under a nonzero ID but become 16384 under ID 0
    // and are refused. A larger size would spill out of its field in the request number.
    if (buffer.size() > maxFeatureBytes) return EMSGSIZE;
    if (::ioctl(device->fd, HIDIOCSFEATURE(buffer.size()), buffer.data()) < 0) return errno != 0 ? errno : EIO;
    return 0;
}

void LinuxHidManager::close(HidDevice id) {
    auto it = devices_.find(id);
    if (it == devices_.end()) return;
    std::unique_ptr<Device> device = std::move(it->second);
    devices_.erase(it);
    // Keeps appeared() from taking the device in again, also after a suspension, until
    // disappeared() removes the entry.
    closed_.insert(device->syspath);
    release(*device);
}

void LinuxHidManager::monitorReadable() {
    // Reads until no event is left. This goes on during a suspension, so that an unplugged device
    // still leaves closed_.
    while (udev_device* event = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(event);
        const char* syspath = udev_device_get_syspath(event);
        if (action != nullptr && syspath != nullptr) {
            const std::string_view a = action;
            if (a == "add") {
                appeared(event);
            } else if (a == "remove") {
                disappeared(syspath);
            }
        }
        udev_device_unref(event);
    }
}

// opened_ is kept, so that resume() knows the options. suspended_ is set before the removal
// callbacks run, so appeared() takes nothing in meanwhile.
void LinuxHidManager::suspend() {
    if (suspended_) return;
    suspended_ = true;
    std::vector<HidDevice> ids;
    // Copied first, because gone() erases from devices_.
    for (const auto& [id, d] : devices_) ids.push_back(id);
    // Reported as gone, so that the owner ends what the touches were doing; the descriptors and
    // grabs go with them, which the next user's session would otherwise find held.
    for (HidDevice id : ids) gone(id);
}

// Treats each device present as newly plugged in: it gets a new id, and a refused grab only means
// sharing. Before open() this just lifts the suspension.
void LinuxHidManager::resume() {
    if (!suspended_) return;
    suspended_ = false;
    if (!opened_ || udev_ == nullptr) return;
    udev_enumerate* e = udev_enumerate_new(udev_);
    if (e == nullptr) return;
    udev_enumerate_add_match_subsystem(e, "hidraw");
    udev_enumerate_scan_devices(e);
    std::vector<std::string> syspaths;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) syspaths.emplace_back(udev_list_entry_get_name(entry));
    udev_enumerate_unref(e);
    for (const std::string& syspath : syspaths) {
        udev_device* hidraw = udev_device_new_from_syspath(udev_, syspath.c_str());
        if (hidraw == nullptr) continue;
        appeared(hidraw);
        udev_device_unref(hidraw);
        // A callback of the owner may have suspended the manager again.
        if (suspended_) return;
    }
}

void LinuxHidManager::appeared(udev_device* hidraw) {
    if (!opened_ || suspended_) return;
    std::optional<HidrawDevice> info = readHidrawDevice(hidraw);
    if (!info || closed_.count(info->syspath) != 0) return;
    // The monitor starts before open() lists the devices, so one device can arrive both ways; the
    // second arrival is dropped here.
    for (const auto& [id, d] : devices_) {
        if (d->syspath == info->syspath) return;
    }
    Opened o = openIfMatching(*info);
    if (o.error != 0) {
        log(withErrorText("cannot open touch screens: %s (permission to read /dev/hidraw*?)", o.error));
        return;
    }
    if (!o.device) return;
    // Unlike in open(), a refusal does not give the device up, as no caller is waiting for the
    // error.
    if (*opened_ == HidOpenOptions::seizeDevice) {
        if (const int error = grab(*o.device); error != 0) {
            log(withErrorText("exclusive open refused (%s); sharing the touch screen with the desktop", error));
        }
    }
    const HidDevice id = o.device->id;
    watch(*o.device);
    devices_.emplace(id, std::move(o.device));
    // Called last, so that the owner can already query or close the device by its id.
    if (matched_) matched_(id);
}

void LinuxHidManager::disappeared(const std::string& syspath) {
    // Done even when the device is not open: plugged in again, it counts as new.
    closed_.erase(syspath);
    for (const auto& [id, d] : devices_) {
        if (d->syspath == syspath) {
            // Erases the entry the loop stands on, so the loop must end here.
            gone(id);
            return;
        }
    }
}

void LinuxHidManager::readable(HidDevice id) {
    Device* device = find(id);
    if (device == nullptr) return;
    // hidraw hands out exactly one report per read.
    const ssize_t n = ::read(device->fd, buffer_.data(), buffer_.size());
    if (n > 0) {
        // All devices share buffer_, so the bytes hold only during the callback; an owner that
        // needs them longer must copy them.
        if (report_) report_(id, std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(n)));
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // End of file, ENODEV or EIO: the device went away, perhaps before udev says so.
    gone(id);
}

// The entry leaves devices_ before the callback, so a nested close() or gone() for the same id
// finds nothing. The id is taken by value because disappeared() passes the key of the entry erased
// here.
void LinuxHidManager::gone(HidDevice id) {
    auto it = devices_.find(id);
    if (it == devices_.end()) return;
    std::unique_ptr<Device> device = std::move(it->second);
    devices_.erase(it);
    release(*device);
    if (removed_) removed_(id);
}

}  // namespace quorvia
