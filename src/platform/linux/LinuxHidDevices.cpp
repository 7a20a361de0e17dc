#include "platform/linux/LinuxHidDevices.h"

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
#include <functional>
#include <utility>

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

std::error_code systemError(int code) { return {code, std::generic_category()}; }

// The system's words for an errno value.
std::string errorText(int code) { return systemError(code).message(); }

// Paths come from udev and are checked to lie under /dev; the caller checks that a character
// device was opened.
int openNode(const std::string& path, int flags) {
    for (;;) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

}  // namespace

struct LinuxHidDevices::Device {
    HidDevice id = HidDevice::none;
    HidrawDevice found;
    int fd = -1;
    std::vector<int> grabbed;  // event nodes held with EVIOCGRAB
    std::unique_ptr<QSocketNotifier> notifier;
};

LinuxHidDevices::LinuxHidDevices() : buffer_(maxReportBytes), alive_(std::make_shared<int>(0)) {}

LinuxHidDevices::~LinuxHidDevices() {
    for (auto& [id, device] : devices_) letGo(*device);
    devices_.clear();
    retired_.clear();
    // The notifier goes before the monitor whose socket it watches.
    monitorNotifier_.reset();
}

int LinuxHidDevices::setUpUdev() {
    if (monitor_) return 0;
    if (!udev_) {
        udev_.reset(udev_new());
        if (!udev_) return errno != 0 ? errno : ENOMEM;
    }
    // Watch before looking, so that a device plugged in meanwhile is not missed; one seen twice
    // is recognised by its path.
    UdevRef<udev_monitor> monitor(udev_monitor_new_from_netlink(udev_.get(), "udev"));
    if (!monitor) return errno != 0 ? errno : ENOMEM;
    int error = udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr);
    if (error >= 0) error = udev_monitor_enable_receiving(monitor.get());
    if (error < 0) return -error;
    monitor_ = std::move(monitor);
    monitorNotifier_ = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor_.get()), QSocketNotifier::Read);
    QObject::connect(monitorNotifier_.get(), &QSocketNotifier::activated, [this] { monitorReadable(); });
    return 0;
}

std::optional<std::vector<std::string>> LinuxHidDevices::presentHidraw() const {
    const UdevRef<udev_enumerate> hidraw(udev_enumerate_new(udev_.get()));
    if (!hidraw) return std::nullopt;
    udev_enumerate_add_match_subsystem(hidraw.get(), "hidraw");
    udev_enumerate_scan_devices(hidraw.get());
    std::vector<std::string> syspaths;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(hidraw.get())) {
        syspaths.emplace_back(udev_list_entry_get_name(entry));
    }
    return syspaths;
}

std::error_code LinuxHidDevices::open(HidAccess access) {
    if (opened_) return {};
    if (const int error = setUpUdev(); error != 0) return systemError(error);
    if (suspended_) {
        // resume() takes the devices in with this access.
        opened_ = access;
        return {};
    }
    const std::optional<std::vector<std::string>> syspaths = presentHidraw();
    if (!syspaths) return systemError(ENOMEM);

    std::vector<std::unique_ptr<Device>> taken;
    std::vector<int> errors;  // of wanted devices that could not be opened
    for (const std::string& syspath : *syspaths) {
        const UdevRef<udev_device> hidraw(udev_device_new_from_syspath(udev_.get(), syspath.c_str()));
        std::optional<HidrawDevice> found = readHidrawDevice(hidraw.get());
        if (!found || released_.count(found->syspath) != 0) continue;
        Opened o = openIfWanted(std::move(*found));
        if (o.error != 0) {
            errors.push_back(o.error);
            continue;
        }
        if (!o.device) continue;
        if (access == HidAccess::exclusive) {
            if (const int error = grab(*o.device); error != 0) {
                letGo(*o.device);
                for (auto& d : taken) letGo(*d);
                return systemError(error);
            }
        }
        taken.push_back(std::move(o.device));
    }
    if (taken.empty() && !errors.empty()) return systemError(errors.front());
    // The caller logs a failure of the whole; a device left out among others is logged here.
    for (int error : errors) {
        log("cannot open touch screens: " + errorText(error) + " (permission to read /dev/hidraw*?)");
    }

    opened_ = access;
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
        for (HidDevice id : present) tellAdded(id);
    });
    return {};
}

LinuxHidDevices::Opened LinuxHidDevices::openIfWanted(HidrawDevice found) {
    Opened result;
    // Without a descriptor in sysfs the node itself is asked, once it is open.
    if (!found.info.descriptor.empty() && !wanted(found.info)) return result;
    int fd = openNode(found.info.path, O_RDWR | O_NONBLOCK);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // Reading is what matters; the device mode switch may then fail and is logged as such.
        fd = openNode(found.info.path, O_RDONLY | O_NONBLOCK);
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
    if (found.info.descriptor.empty()) {
        found.info.descriptor = descriptorFromNode(fd);
        if (!wanted(found.info)) {
            ::close(fd);
            return result;
        }
    }
    result.device = std::make_unique<Device>();
    result.device->id = HidDevice{nextDevice_++};
    result.device->found = std::move(found);
    result.device->fd = fd;
    return result;
}

int LinuxHidDevices::grab(Device& device) {
    for (const std::string& node : eventNodesOf(udev_.get(), device.found.hidSyspath)) {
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
            device.grabbed.clear();
            return error;
        }
        device.grabbed.push_back(fd);
    }
    return 0;
}

void LinuxHidDevices::watch(Device& device) {
    device.notifier = std::make_unique<QSocketNotifier>(device.fd, QSocketNotifier::Read);
    const HidDevice id = device.id;
    QObject::connect(device.notifier.get(), &QSocketNotifier::activated, [this, id] { readable(id); });
}

void LinuxHidDevices::letGo(Device& device) {
    if (device.notifier) {
        device.notifier->setEnabled(false);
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

void LinuxHidDevices::flushRetired() { retired_.clear(); }

LinuxHidDevices::Device* LinuxHidDevices::find(HidDevice id) const {
    auto it = devices_.find(id);
    return it != devices_.end() ? it->second.get() : nullptr;
}

std::error_code LinuxHidDevices::setFeature(HidDevice id, std::uint8_t reportID,
                                            std::span<const std::uint8_t> report) {
    const Device* device = find(id);
    if (device == nullptr) return systemError(ENODEV);
    // hidraw wants the report number first, 0 for a device without report IDs.
    std::vector<std::uint8_t> buffer;
    buffer.reserve(report.size() + 1);
    if (reportID == 0) buffer.push_back(0);
    buffer.insert(buffer.end(), report.begin(), report.end());
    if (buffer.size() > maxFeatureBytes) return systemError(EMSGSIZE);
    if (::ioctl(device->fd, HIDIOCSFEATURE(buffer.size()), buffer.data()) < 0) {
        return systemError(errno != 0 ? errno : EIO);
    }
    return {};
}

void LinuxHidDevices::release(HidDevice id) {
    auto it = devices_.find(id);
    if (it == devices_.end()) return;
    std::unique_ptr<Device> device = std::move(it->second);
    devices_.erase(it);
    released_.insert(device->found.syspath);
    letGo(*device);
}

void LinuxHidDevices::monitorReadable() {
    while (const UdevRef<udev_device> event{udev_monitor_receive_device(monitor_.get())}) {
        const char* action = udev_device_get_action(event.get());
        const char* syspath = udev_device_get_syspath(event.get());
        if (action == nullptr || syspath == nullptr) continue;
        const std::string_view a = action;
        if (a == "add") {
            appeared(event.get());
        } else if (a == "remove") {
            disappeared(syspath);
        }
    }
}

void LinuxHidDevices::suspend() {
    if (suspended_) return;
    suspended_ = true;
    std::vector<HidDevice> ids;
    for (const auto& [id, d] : devices_) ids.push_back(id);
    // Reported as gone, so that the owner ends what the touches were doing; the descriptors and
    // grabs go with them, which the next user's session would otherwise find held.
    for (HidDevice id : ids) gone(id);
}

void LinuxHidDevices::resume() {
    if (!suspended_) return;
    suspended_ = false;
    if (!opened_ || !udev_) return;
    const std::optional<std::vector<std::string>> syspaths = presentHidraw();
    if (!syspaths) return;
    for (const std::string& syspath : *syspaths) {
        const UdevRef<udev_device> hidraw(udev_device_new_from_syspath(udev_.get(), syspath.c_str()));
        if (!hidraw) continue;
        appeared(hidraw.get());
        // A callback of the owner may have suspended the port again.
        if (suspended_) return;
    }
}

void LinuxHidDevices::appeared(udev_device* hidraw) {
    if (!opened_ || suspended_) return;
    std::optional<HidrawDevice> found = readHidrawDevice(hidraw);
    if (!found || released_.count(found->syspath) != 0) return;
    for (const auto& [id, d] : devices_) {
        if (d->found.syspath == found->syspath) return;
    }
    Opened o = openIfWanted(std::move(*found));
    if (o.error != 0) {
        log("cannot open touch screens: " + errorText(o.error) + " (permission to read /dev/hidraw*?)");
        return;
    }
    if (!o.device) return;
    if (*opened_ == HidAccess::exclusive) {
        if (const int error = grab(*o.device); error != 0) {
            log("exclusive open refused (" + errorText(error) + "); sharing the touch screen with the desktop");
        }
    }
    const HidDevice id = o.device->id;
    watch(*o.device);
    devices_.emplace(id, std::move(o.device));
    tellAdded(id);
}

void LinuxHidDevices::tellAdded(HidDevice id) {
    const Device* device = find(id);
    if (device == nullptr || !client_.added) return;
    // A copy: the owner may release the device, and with it this record, while it reads it.
    const DeviceInfo info = device->found.info;
    client_.added(id, info);
}

void LinuxHidDevices::disappeared(const std::string& syspath) {
    released_.erase(syspath);
    for (const auto& [id, d] : devices_) {
        if (d->found.syspath == syspath) {
            gone(id);
            return;
        }
    }
}

void LinuxHidDevices::readable(HidDevice id) {
    Device* device = find(id);
    if (device == nullptr) return;
    // hidraw hands out exactly one report per read.
    const ssize_t n = ::read(device->fd, buffer_.data(), buffer_.size());
    if (n > 0) {
        if (client_.report) {
            client_.report(id, std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(n)));
        }
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // End of file, ENODEV or EIO: the device went away, perhaps before udev says so.
    gone(id);
}

void LinuxHidDevices::gone(HidDevice id) {
    auto it = devices_.find(id);
    if (it == devices_.end()) return;
    std::unique_ptr<Device> device = std::move(it->second);
    devices_.erase(it);
    letGo(*device);
    if (client_.removed) client_.removed(id);
}

}  // namespace quorvia
