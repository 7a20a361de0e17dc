/*
 * Runs a test again in a child process under umockdev-wrapper, and there builds fake HID touch
 * screens with umockdev. The parent forks, waits with a time limit and turns the child's exit
 * status into its own result; an environment variable tells the child to go on with the test body.
 * In the child, a device is described as text and loaded into the testbed, after which reports are
 * written to its node or its ioctls are answered and recorded. Without umockdev at build time, the
 * testbed's methods are empty stubs.
 */
#include "platform/linux/Testbed.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#ifdef QUORVIA_HAVE_UMOCKDEV
#include <umockdev.h>
#endif

#include "support/Needs.h"

namespace quorvia::testing {

namespace {

// Set only in the forked child. Without it the child would fork again instead of running the test
// body.
constexpr const char* childMarker = "QUORVIA_IN_UMOCKDEV";
constexpr std::chrono::seconds childTimeout{120};

std::string selfPath() {
    char path[4096];
    // readlink adds no terminating zero, so one byte is kept free for it. Failure gives an empty
    // string, which the caller asserts against.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = '\0';
    return path;
}

bool wrapperAvailable() { return std::system("command -v umockdev-wrapper >/dev/null 2>&1") == 0; }

std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        // High half first, with leading zeros kept: 0x0D becomes "0D".
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

}  // namespace

bool inTestbedProcess() {
    const char* marker = std::getenv(childMarker);
    return marker != nullptr && std::strcmp(marker, "1") == 0;
}

void runCurrentTestInTestbed() {
#ifndef QUORVIA_HAVE_UMOCKDEV
    QUORVIA_NEEDS(false, "a build with umockdev");
#else
    QUORVIA_NEEDS(wrapperAvailable(), "umockdev-wrapper");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The full name selects just the running test, so the child does not repeat the rest of the
    // suite.
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const std::string self = selfPath();
    ASSERT_FALSE(self.empty());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        ::setenv(childMarker, "1", 1);
#if defined(__SANITIZE_ADDRESS__)
        // The preload library comes before the sanitizer runtime, which it then must not refuse.
        std::string asan = "verify_asan_link_order=0";
        // Options already set are kept and ours goes after them: detect_leaks=0 becomes
        // detect_leaks=0:verify_asan_link_order=0.
        if (const char* old = std::getenv("ASAN_OPTIONS"); old != nullptr && old[0] != '\0') asan = std::string(old) + ":" + asan;
        ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
#endif
        ::execlp("umockdev-wrapper", "umockdev-wrapper", self.c_str(), filter.c_str(), "--gtest_brief=1",
                 static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, and 127 makes the parent's status check fail.
        std::perror("umockdev-wrapper");
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + childTimeout;
    int status = 0;
    for (;;) {
        // Polls instead of blocking, so that a hanging child can be killed at the deadline. The
        // killed child is then waited for too, which leaves no zombie.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the test did not finish in the testbed";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Must come first: the exit code means something only if the process exited rather than died
    // from a signal.
    ASSERT_TRUE(WIFEXITED(status)) << "the test process died, status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the test failed in the testbed (see its output above)";
#endif
}

#ifdef QUORVIA_HAVE_UMOCKDEV

struct Testbed::Impl {
    struct Handler {
        UMockdevIoctlBase* base = nullptr;
        int result = 0;
        int error = 0;
        // Guards `seen`, which onIoctl appends to and ioctls() copies, so a test can read the
        // record while requests still arrive.
        mutable std::mutex mutex;
        std::vector<SeenIoctl> seen;
    };

    UMockdevTestbed* testbed = nullptr;
    int devices = 0;
    // Keyed by device node. Each handler is held by pointer because the ioctl signal keeps its
    // address, which must stay the same.
    std::map<std::string, std::unique_ptr<Handler>> handlers;

    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
        auto* handler = static_cast<Handler*>(data);
        SeenIoctl seen;
        seen.request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        // The argument's data is the word passed to ioctl itself, either a plain value or a
        // pointer; shorter data leaves `value` at 0.
        if (arg != nullptr && arg->data != nullptr && arg->data_len >= static_cast<int>(sizeof(unsigned long))) {
            std::memcpy(&seen.value, arg->data, sizeof(unsigned long));
        }
        // hidraw requests point to a buffer whose size is in the request (_IOC_SIZE); others, such
        // as EVIOCGRAB, pass a plain value even where their declaration says otherwise.
        const bool hidraw = ((seen.request >> 8) & 0xFF) == 'H';
        // A Linux request number holds its type in bits 8 to 15 and its size in bits 16 to 29. For
        // 0x80084803 the type is 0x48, 'H', and the size is 8 bytes.
        const std::size_t size = (seen.request >> 16) & 0x3FFF;
        if (arg != nullptr && hidraw && size > 0) {
            GError* error = nullptr;
            // Follows the pointer to the caller's buffer. If that fails, the request is still
            // recorded, with `bytes` empty.
            UMockdevIoctlData* bytes = umockdev_ioctl_data_resolve(arg, 0, size, &error);
            if (bytes != nullptr) {
                seen.bytes.assign(bytes->data, bytes->data + bytes->data_len);
            } else if (error != nullptr) {
                g_error_free(error);
            }
        }
        {
            std::lock_guard<std::mutex> lock(handler->mutex);
            handler->seen.push_back(std::move(seen));
        }
        // Completed after recording, so once the caller's ioctl returns, its entry is already in
        // `seen`.
        umockdev_ioctl_client_complete(client, handler->result, handler->error);
        return TRUE;
    }
};

Testbed::Testbed() : impl_(std::make_unique<Impl>()) { impl_->testbed = umockdev_testbed_new(); }

Testbed::~Testbed() {
    // Handlers are detached while the testbed still exists. Their own memory goes later, with
    // impl_.
    for (auto& [node, handler] : impl_->handlers) {
        umockdev_testbed_detach_ioctl(impl_->testbed, node.c_str(), nullptr);
        g_object_unref(handler->base);
    }
    g_object_unref(impl_->testbed);
}

FakeDevice Testbed::add(const FakeTouchScreen& screen) {
    // Only ever counts up, so a removed device's paths and numbers are not used again. The first
    // device has n = 1 and becomes hidraw0.
    const int n = ++impl_->devices;
    FakeDevice device;
    const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(n) + "/1-" +
                            std::to_string(n) + ":1.0";
    char hidName[64];
    std::snprintf(hidName, sizeof hidName, "0003:04E7:0022.%04X", n);
    const std::string hid = usb + "/" + hidName;
    const std::string hidraw = "hidraw" + std::to_string(n - 1);
    device.hidSyspath = "/sys" + hid;
    device.hidrawSyspath = "/sys" + hid + "/hidraw/" + hidraw;
    device.devnode = "/dev/" + hidraw;

    // Children first, as umockdev-record writes them; the hidraw device comes last so that its
    // "add" finds the whole device in place.
    // One input device per collection, as the kernel makes them, with its capabilities (64-bit
    // words): hid-multitouch's touch screen, or a keyboard.
    std::string text;
    const auto addInput = [&](int k, const char* abs, const char* key, std::vector<std::string>& nodes) {
        // Each device has a block of eight numbers: the first starts at event18, the second at
        // event26. More than eight nodes on one device would run into the next block.
        const int event = 10 + n * 8 + k;
        const std::string input = hid + "/input/input" + std::to_string(100 + n * 8 + k);
        const std::string node = "input/event" + std::to_string(event);
        nodes.push_back("/dev/" + node);
        // In this format P is the sysfs path, N the node, E a udev property and A a sysfs
        // attribute; a blank line ends each device.
        text += "P: " + input + "/event" + std::to_string(event) + "\nN: " + node + "\nE: DEVNAME=/dev/" + node +
                "\nE: SUBSYSTEM=input\nA: dev=13:" + std::to_string(64 + event) + "\n\n";
        text += "P: " + input + "\nE: SUBSYSTEM=input\nA: capabilities/abs=" + abs + "\nA: capabilities/key=" + key +
                "\nA: capabilities/rel=0\n\n";
    };
    // The abs mask sets bits 0, 1, 47, 53, 54 and 57: X, Y and the multitouch slot, position and
    // tracking ID axes. Key words run from the highest down, so 400 in the sixth is bit 5 * 64 +
    // 10 = 330, BTN_TOUCH.
    for (int k = 0; k < screen.eventNodes; ++k) addInput(k, "260800000000003", "400 0 0 0 0 0", device.eventNodes);
    for (int k = 0; k < screen.keyboardNodes; ++k) {
        // Numbered on from the touch nodes so that their event numbers do not clash.
        addInput(screen.eventNodes + k, "0", "1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe",
                 device.keyboardNodes);
    }
    text += "P: " + hid + "\nE: SUBSYSTEM=hid\nE: DRIVER=hid-multitouch\n";
    // An unset optional leaves the property out altogether, which differs from an empty value.
    if (screen.hidID) text += "E: HID_ID=" + *screen.hidID + "\n";
    if (screen.name) text += "E: HID_NAME=" + *screen.name + "\n";
    if (!screen.descriptor.empty()) text += "H: report_descriptor=" + hex(screen.descriptor) + "\n";
    text += "\n";
    // Without the N line no node is made, yet DEVNAME still names one.
    text += "P: " + hid + "/hidraw/" + hidraw + (screen.node ? "\nN: " + hidraw : std::string()) +
            "\nE: DEVNAME=" + device.devnode +
            "\nE: SUBSYSTEM=hidraw\nA: dev=245:" + std::to_string(n - 1) + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(impl_->testbed, text.c_str(), &error)) {
        ADD_FAILURE() << "testbed refused the device: " << (error != nullptr ? error->message : "?");
        if (error != nullptr) g_error_free(error);
    }
    return device;
}

void Testbed::announceAgain(const FakeDevice& device) {
    umockdev_testbed_uevent(impl_->testbed, device.hidrawSyspath.c_str(), "add");
}

void Testbed::remove(const FakeDevice& device) {
    // Sent first, while the device's sysfs entry is still there.
    umockdev_testbed_uevent(impl_->testbed, device.hidrawSyspath.c_str(), "remove");
    umockdev_testbed_remove_device(impl_->testbed, device.hidrawSyspath.c_str());
}

void Testbed::send(const FakeDevice& device, const std::vector<std::uint8_t>& report) {
    const int fd = umockdev_testbed_get_dev_fd(impl_->testbed, device.devnode.c_str());
    ASSERT_GE(fd, 0) << "no device end for " << device.devnode;
    std::size_t done = 0;
    // A write may take only part of the report or be interrupted; the loop sends the remainder.
    while (done < report.size()) {
        const ssize_t n = ::write(fd, report.data() + done, report.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ASSERT_GT(n, 0) << std::strerror(errno);
        done += static_cast<std::size_t>(n);
    }
}

void Testbed::hangUp(const FakeDevice& device) {
    const int fd = umockdev_testbed_get_dev_fd(impl_->testbed, device.devnode.c_str());
    if (fd >= 0) ::close(fd);
}

void Testbed::handleIoctls(const std::string& devnode, int result, int error) {
    auto handler = std::make_unique<Impl::Handler>();
    handler->result = result;
    handler->error = error;
    handler->base = umockdev_ioctl_base_new();
    // The signal gets the raw address. Moving the unique_ptr into the map below does not change
    // it.
    g_signal_connect(handler->base, "handle-ioctl", G_CALLBACK(Impl::onIoctl), handler.get());
    GError* failure = nullptr;
    if (!umockdev_testbed_attach_ioctl(impl_->testbed, devnode.c_str(), handler->base, &failure)) {
        ADD_FAILURE() << "cannot handle ioctls of " << devnode << ": " << (failure != nullptr ? failure->message : "?");
        if (failure != nullptr) g_error_free(failure);
    }
    impl_->handlers[devnode] = std::move(handler);
}

std::vector<SeenIoctl> Testbed::ioctls(const std::string& devnode) const {
    auto it = impl_->handlers.find(devnode);
    if (it == impl_->handlers.end()) return {};
    // Returns a copy made under the lock, so later requests do not alter the caller's list.
    std::lock_guard<std::mutex> lock(it->second->mutex);
    return it->second->seen;
}

#else

// These let the tests compile and link without umockdev; QUORVIA_IN_TESTBED() makes an ordinary
// run return before reaching them.
struct Testbed::Impl {};
Testbed::Testbed() = default;
Testbed::~Testbed() = default;
FakeDevice Testbed::add(const FakeTouchScreen&) { return {}; }
void Testbed::announceAgain(const FakeDevice&) {}
void Testbed::remove(const FakeDevice&) {}
void Testbed::send(const FakeDevice&, const std::vector<std::uint8_t>&) {}
void Testbed::hangUp(const FakeDevice&) {}
void Testbed::handleIoctls(const std::string&, int, int) {}
std::vector<SeenIoctl> Testbed::ioctls(const std::string&) const { return {}; }

#endif

}  // namespace quorvia::testing
