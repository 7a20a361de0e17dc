// Ownership of libudev's reference-counted handles: each is unreferenced when its owner goes, on
// every path out.
#pragma once

#include <memory>

struct udev;
struct udev_device;
struct udev_enumerate;
struct udev_monitor;

namespace quorvia {

struct UdevUnref {
    void operator()(udev* handle) const;
    void operator()(udev_device* handle) const;
    void operator()(udev_enumerate* handle) const;
    void operator()(udev_monitor* handle) const;
};

template <class Handle>
using UdevRef = std::unique_ptr<Handle, UdevUnref>;

}  // namespace quorvia
