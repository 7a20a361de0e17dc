#include "platform/linux/UinputEventOutput.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

#include "events/CodePoints.h"
#include "events/EvdevKeys.h"
#include "settings/Brand.h"
#include "settings/Log.h"

namespace quorvia {

static_assert(KEY_CNT == 768, "keysHeld_ holds one bit per evdev key code");

namespace {

constexpr std::array<std::uint16_t, 2> buttonCodes{BTN_LEFT, BTN_RIGHT};

int buttonIndex(MouseButton button) {
    return button == MouseButton::left ? 0 : 1;
}

// errno as the log writes it: "permission denied".
std::string reason(int error) {
    std::string text = std::generic_category().message(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// The largest axis value for a desktop extent in points: one value per point, at least two.
std::int32_t axisMaximum(double extent) {
    const double points = std::isfinite(extent) ? std::ceil(extent) : 0;
    return static_cast<std::int32_t>(std::clamp(points, 2.0, 1.0e9)) - 1;
}

// A write that never raises SIGPIPE, for descriptors where a reader can go away. SIGPIPE is
// blocked around the write and a SIGPIPE the write raised is taken back, unless one was already
// pending, which then stays for its owner.
ssize_t writeWithoutSigpipe(int fd, const void* data, std::size_t size) {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    ssize_t written = 0;
    do {
        written = ::write(fd, data, size);
    } while (written < 0 && errno == EINTR);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec noWait{};
        while (sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

}  // namespace

// The events of one operation, on the stack: each operation is a handful of events.
class UinputEventOutput::Frames {
public:
    static constexpr std::size_t capacity = 16;

    void add(std::uint16_t type, std::uint16_t code, std::int32_t value) {
        input_event& event = events_[count_++];
        event = input_event{};
        event.type = type;
        event.code = code;
        event.value = value;
    }
    // Ends a frame: the receiver acts on everything since the last one together.
    void report() { add(EV_SYN, SYN_REPORT, 0); }

    bool empty() const { return count_ == 0; }
    bool full() const { return capacity - count_ < 2; }  // room for one event and its report
    const input_event* data() const { return events_.data(); }
    std::size_t size() const { return count_; }
    void clear() { count_ = 0; }

private:
    std::array<input_event, capacity> events_;
    std::size_t count_ = 0;
};

// Sets up and creates the virtual device on `fd` with absolute axes up to the maxima. The name
// of the first request refused (its errno in `failure`), or nothing when the device exists.
const char* UinputEventOutput::createDevice(int fd, std::int32_t maxX, std::int32_t maxY, int& failure) {
    // The first refusal names its request: a node that is no uinput device fails the first one.
    const char* failed = nullptr;
    const auto request = [&](const char* name, unsigned long number, auto argument) {
        if (failed != nullptr) return;
        int result = 0;
        if constexpr (std::is_pointer_v<decltype(argument)>) {
            result = ::ioctl(fd, number, argument);
        } else {
            result = ::ioctl(fd, number, static_cast<unsigned long>(argument));
        }
        if (result < 0) {
            failed = name;
            failure = errno;
        }
    };
    request("UI_SET_EVBIT", UI_SET_EVBIT, EV_KEY);
    request("UI_SET_EVBIT", UI_SET_EVBIT, EV_REL);
    request("UI_SET_EVBIT", UI_SET_EVBIT, EV_ABS);
    for (const std::uint16_t code : buttonCodes) request("UI_SET_KEYBIT", UI_SET_KEYBIT, code);
    for (const std::uint16_t code : evdevKeysInUse()) request("UI_SET_KEYBIT", UI_SET_KEYBIT, code);
    for (const int code : {REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES}) {
        request("UI_SET_RELBIT", UI_SET_RELBIT, code);
    }
    request("UI_SET_ABSBIT", UI_SET_ABSBIT, ABS_X);
    request("UI_SET_ABSBIT", UI_SET_ABSBIT, ABS_Y);

    uinput_setup setup{};
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.version = 1;
    const std::string name = Brand::name() + " touch screen";
    std::memcpy(setup.name, name.data(), std::min(name.size(), sizeof setup.name - 1));
    request("UI_DEV_SETUP", UI_DEV_SETUP, &setup);

    // Absolute axes in whole points, so that X and libinput scale them onto the desktop exactly.
    for (const auto& [code, maximum] : {std::pair{ABS_X, maxX}, std::pair{ABS_Y, maxY}}) {
        uinput_abs_setup abs{};
        abs.code = static_cast<__u16>(code);
        abs.absinfo.minimum = 0;
        abs.absinfo.maximum = maximum;
        request("UI_ABS_SETUP", UI_ABS_SETUP, &abs);
    }
    request("UI_DEV_CREATE", UI_DEV_CREATE, 0);
    return failed;
}

std::unique_ptr<UinputEventOutput> UinputEventOutput::open(Rect desktop,
                                                           const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        log("cannot open " + path + " (" + reason(errno) + ")");
        return nullptr;
    }
    auto output = std::make_unique<UinputEventOutput>(fd, desktop);
    int failure = 0;
    if (const char* failed = createDevice(fd, output->maxX_, output->maxY_, failure)) {
        log("cannot set up a virtual pointer on " + path + " (" + failed + ": " + reason(failure) + ")");
        return nullptr;  // closes the descriptor; nothing was created, nothing is held
    }
    output->created_ = true;
    return output;
}

void UinputEventOutput::setDesktop(Rect desktop) {
    const std::int32_t maxX = axisMaximum(desktop.width);
    const std::int32_t maxY = axisMaximum(desktop.height);
    desktop_ = desktop;
    if (maxX == maxX_ && maxY == maxY_) return;  // moved only: the axes still fit
    maxX_ = maxX;
    maxY_ = maxY;
    // The kernel fixes an axis's range when the device is created, so it is made again; what is
    // held goes up first, as the old device goes away.
    releaseHeld();
    if (!created_) return;
    ::ioctl(fd_, UI_DEV_DESTROY);
    int failure = 0;
    if (const char* failed = createDevice(fd_, maxX_, maxY_, failure)) {
        created_ = false;
        log(std::string("cannot set up the virtual pointer again for the new displays (") + failed + ": " +
            reason(failure) + ")");
    }
}

UinputEventOutput::UinputEventOutput(int fd, Rect desktop)
    : WheelOutput("rotation has no desktop event here; rotate gestures are skipped"),
      fd_(fd),
      desktop_(desktop),
      maxX_(axisMaximum(desktop.width)),
      maxY_(axisMaximum(desktop.height)) {
    // A full receiver must drop events, never hold the main thread.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    struct stat status {};
    guardSigpipe_ = ::fstat(fd_, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

UinputEventOutput::~UinputEventOutput() {
    releaseHeld();
    if (created_) ::ioctl(fd_, UI_DEV_DESTROY);
    ::close(fd_);
}

void UinputEventOutput::releaseHeld() {
    Frames frames;
    const auto releaseAll = [&](auto& held, auto codeOf) {
        for (std::size_t i = 0; i < held.size(); ++i) {
            if (!held.test(i)) continue;
            frames.add(EV_KEY, codeOf(i), 0);
            frames.report();
            if (frames.full()) {
                send(frames);
                frames.clear();
            }
        }
        held.reset();
    };
    releaseAll(buttonsHeld_, [](std::size_t i) { return buttonCodes[i]; });
    releaseAll(keysHeld_, [](std::size_t i) { return static_cast<std::uint16_t>(i); });
    if (!frames.empty()) send(frames);
}

// ---- pointer ----------------------------------------------------------------------------------

std::int32_t UinputEventOutput::axis(double point, double origin, std::int32_t maximum) const {
    const double value = std::floor(point - origin);
    if (!(value >= 0)) return 0;  // also NaN
    return value >= maximum ? maximum : static_cast<std::int32_t>(value);
}

// Moves to p and, with a button (0 left, 1 right), sets it to `value` in the same frame: the
// receiver moves first, then presses, as for a mouse that moves and clicks at once.
void UinputEventOutput::pointer(Point p, int button, int value) {
    Frames frames;
    lastPoint_ = p;
    frames.add(EV_ABS, ABS_X, axis(p.x, desktop_.x, maxX_));
    frames.add(EV_ABS, ABS_Y, axis(p.y, desktop_.y, maxY_));
    if (button >= 0) frames.add(EV_KEY, buttonCodes[static_cast<std::size_t>(button)], value);
    frames.report();
    if (send(frames) && button >= 0) buttonsHeld_.set(static_cast<std::size_t>(button), value != 0);
}

void UinputEventOutput::move(Point p) {
    pointer(p, -1, 0);
}

void UinputEventOutput::press(MouseButton button, Point p, int /*clicks*/) {
    pointer(p, buttonIndex(button), 1);
}

void UinputEventOutput::release(MouseButton button, Point p, int /*clicks*/) {
    pointer(p, buttonIndex(button), 0);
}

void UinputEventOutput::drag(Point p, int /*clicks*/) {
    pointer(p, -1, 0);
}

// ---- wheels -----------------------------------------------------------------------------------

void UinputEventOutput::wheel(const ScrollStep& /*step*/, const WheelTurn& turn) {
    Frames frames;
    if (turn.vertical120 != 0) frames.add(EV_REL, REL_WHEEL_HI_RES, turn.vertical120);
    if (turn.vertical != 0) frames.add(EV_REL, REL_WHEEL, turn.vertical);
    if (turn.horizontal120 != 0) frames.add(EV_REL, REL_HWHEEL_HI_RES, turn.horizontal120);
    if (turn.horizontal != 0) frames.add(EV_REL, REL_HWHEEL, turn.horizontal);
    if (frames.empty()) return;
    frames.report();
    send(frames);
}

// Ctrl goes down and up around each batch, in frames of its own, so the receiver sees it before
// the wheel and no modifier stays down between steps.
void UinputEventOutput::zoom(std::int32_t detents, Point /*at*/) {
    Frames frames;
    frames.add(EV_KEY, KEY_LEFTCTRL, 1);
    frames.report();
    frames.add(EV_REL, REL_WHEEL_HI_RES, detents * hiResPerDetent);
    frames.add(EV_REL, REL_WHEEL, detents);
    frames.report();
    frames.add(EV_KEY, KEY_LEFTCTRL, 0);
    frames.report();
    send(frames);
}

// ---- keys -------------------------------------------------------------------------------------

void UinputEventOutput::shortcut(const Shortcut& shortcut, bool down) {
    const KeyChord& chord = shortcut.keys;
    std::array<std::uint16_t, std::tuple_size_v<decltype(chord.keysyms)>> codes{};
    const std::size_t count = std::min<std::size_t>(chord.count, codes.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<std::uint16_t> code = evdevKey(chord.keysyms[i]);
        if (!code) {
            if (!unknownKeyLogged_) {
                unknownKeyLogged_ = true;
                std::array<char, 8> hex{};
                const auto end = std::to_chars(hex.data(), hex.data() + hex.size(), chord.keysyms[i], 16).ptr;
                log("no evdev key for keysym 0x" + std::string(hex.data(), end) + "; shortcut " +
                    std::string(shortcut.name) + " skipped");
            }
            return;
        }
        codes[i] = *code;
    }
    // Modifiers first on the way down, last on the way up; each key in a frame of its own, as a
    // keyboard reports them.
    Frames frames;
    for (std::size_t i = 0; i < count; ++i) {
        frames.add(EV_KEY, codes[down ? i : count - 1 - i], down ? 1 : 0);
        frames.report();
    }
    if (frames.empty() || !send(frames)) return;
    for (std::size_t i = 0; i < count; ++i) keysHeld_.set(codes[i], down);
}

void UinputEventOutput::key(std::uint32_t keysym, bool down) {
    const std::optional<std::uint16_t> code = evdevKey(keysym);
    if (!code) {
        if (!std::exchange(unknownKeyLogged_, true)) {
            std::array<char, 8> hex{};
            const auto end = std::to_chars(hex.data(), hex.data() + hex.size(), keysym, 16).ptr;
            log("no evdev key for keysym 0x" + std::string(hex.data(), end) + "; the key is skipped");
        }
        return;
    }
    if (keysHeld_.test(*code) == down) return;  // pairs only: nothing goes down twice or up unheld
    Frames frames;
    frames.add(EV_KEY, *code, down ? 1 : 0);
    frames.report();
    if (send(frames)) keysHeld_.set(*code, down);
}

void UinputEventOutput::text(std::string_view utf8) {
    forEachCodePoint(utf8, [&](char32_t cp) {
        const std::optional<std::uint16_t> code = cp < 0x80 ? evdevKey(cp) : std::nullopt;
        if (!code) {
            if (!std::exchange(untypableLogged_, true)) {
                char name[16];
                std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
                log(std::string("the virtual keyboard cannot type ") + name + "; such characters are skipped");
            }
            return;
        }
        const bool shift = evdevNeedsShift(cp);
        Frames frames;
        if (shift) {
            frames.add(EV_KEY, KEY_LEFTSHIFT, 1);
            frames.report();
        }
        frames.add(EV_KEY, *code, 1);
        frames.report();
        frames.add(EV_KEY, *code, 0);
        frames.report();
        if (shift) {
            frames.add(EV_KEY, KEY_LEFTSHIFT, 0);
            frames.report();
        }
        send(frames);
    });
}

// ---- writing ----------------------------------------------------------------------------------

bool UinputEventOutput::send(const Frames& frames) {
    const std::size_t bytes = frames.size() * sizeof(input_event);
    ssize_t written = 0;
    if (guardSigpipe_) {
        written = writeWithoutSigpipe(fd_, frames.data(), bytes);
    } else {
        do {
            written = ::write(fd_, frames.data(), bytes);
        } while (written < 0 && errno == EINTR);
    }
    if (written == static_cast<ssize_t>(bytes)) return true;
    if (!writeFailureLogged_) {
        writeFailureLogged_ = true;
        log("uinput write failed (" + (written < 0 ? reason(errno) : std::string("short write")) +
            "); events are being dropped");
    }
    return false;
}

}  // namespace quorvia
