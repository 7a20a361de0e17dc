/*
 * Gives each libudev handle type its own unref call, kept out of the header so that it needs only
 * forward declarations.
 */
#include "platform/linux/Udev.h"

#include <libudev.h>

namespace quorvia {

void UdevUnref::operator()(udev* handle) const { udev_unref(handle); }
void UdevUnref::operator()(udev_device* handle) const { udev_device_unref(handle); }
void UdevUnref::operator()(udev_enumerate* handle) const { udev_enumerate_unref(handle); }
void UdevUnref::operator()(udev_monitor* handle) const { udev_monitor_unref(handle); }

}  // namespace quorvia
