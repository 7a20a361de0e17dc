// Fuzz target for the gesture engine: any frames (any number of contacts, repeated identifiers,
// coordinates far outside 0...4095), any timing, settings switched mid-touch, resets, real-mouse
// use and the display going away, with the virtual scheduler firing every timer on the way. The
// input is
//
//   [settings, 2 bytes: each bit flips one switch of the default settings][setup, 1 byte] step...
//   step = [op] and what the op reads, op % 16:
//     0...9  a frame: [time step][count] then per contact [id][x, 2 bytes][y, 2 bytes]
//     10     silence: [time step] passes with no frame
//     11     reset()            12  realMouseUsed()
//     13     [k] flips switch k % 14 and hands the engine the new settings
//     14     scrollableAt answers the other way from now on
//     15     [k] the display goes away or comes back (k even), or enabled flips (k odd)
//   (see timeStep, contactCount, identifier and coordinate for the encodings). Input that runs out
//   mid-step reads as zeros.
//
// The setup byte chooses where the events go: printed lines, or the in-memory event-output port
// (with or without a launcher), and whether the engine has a pointer port and whether it can be
// read.
//
// When the steps run out come a final empty frame and enough virtual time for every timer; then
// every press must have its release, every scroll, glide and gesture its end, the engine must be
// idle, without palm lock or glide, and with no timer pending. Along the way each report of the touches names every
// identifier once, on the display. A broken rule prints what broke and aborts.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "events/CursorHider.h"
#include "events/DesktopShortcuts.h"
#include "events/EventOutput.h"
#include "events/EventPoster.h"
#include "events/OwnEvent.h"
#include "events/PrintingLauncher.h"
#include "events/PrintingOutput.h"
#include "gestures/GestureEngine.h"
#include "gestures/Pointer.h"
#include "mapping/DisplayMapper.h"
#include "platform/sim/SimCursor.h"
#include "platform/sim/SimEventOutput.h"
#include "platform/sim/SimLauncher.h"
#include "platform/sim/VirtualScheduler.h"
#include "settings/Config.h"
#include "settings/Log.h"
#include "support/EventPairing.h"

namespace quorvia {

// The engine logs a line or two per gesture; thousands of inputs a second would bury the fuzzer's
// own output, so this target's log goes nowhere (the lines are still built).
void log(std::string_view) {}

}  // namespace quorvia

namespace {

using namespace quorvia;

// The settings the input switches, in the order of its bits.
constexpr std::array<bool Config::*, 14> switches = {
    &Config::hideCursorWhileTouching,
    &Config::returnPointerAfterTouch,
    &Config::oneFingerScroll,
    &Config::longPressRightClick,
    &Config::smoothing,
    &Config::momentum,
    &Config::pinchZoom,
    &Config::rotate,
    &Config::systemGestures,
    &Config::edgeSwipes,
    &Config::palmRejection,
    &Config::swapXY,
    &Config::invertX,
    &Config::invertY,
};

// The display: raw units map one to one onto points, as in the gesture tests.
constexpr double displaySize = 4097;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "engine fuzz: %s\n", why.c_str());
    std::abort();
}

class Reader {
public:
    Reader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? bytes_[at_++] : 0; }
    std::uint16_t word() {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8);
    }

    // Seconds: mostly report intervals (0 to 63.5 ms in half milliseconds), then pauses up to
    // about a second (long press, silence release), then up to 7.75 s (glides die out).
    double timeStep() {
        const int b = byte();
        if (b < 0x80) return b * 0.0005;
        if (b < 0xE0) return (b - 0x80) * 0.01;
        return (b - 0xE0) * 0.25;
    }
    // 0 to 12 contacts, and now and then up to 72.
    std::size_t contactCount() {
        const int b = byte();
        return b < 0xF0 ? static_cast<std::size_t>(b % 13) : static_cast<std::size_t>(13 + (b - 0xF0) * 4);
    }
    // Sixteen small identifiers, so that repeats and returning fingers are common, and a few that
    // no device sends.
    std::int64_t identifier() {
        static constexpr std::int64_t odd[16] = {-1,
                                                 -2,
                                                 std::numeric_limits<std::int64_t>::min(),
                                                 std::numeric_limits<std::int64_t>::max(),
                                                 1LL << 32,
                                                 4096,
                                                 65535,
                                                 -65536,
                                                 16,
                                                 17,
                                                 255,
                                                 256,
                                                 1LL << 53,
                                                 -(1LL << 53),
                                                 100,
                                                 1000};
        const int b = byte();
        return b < 0xF0 ? b % 16 : odd[b % 16];
    }
    // Raw units: -2048...6143 mostly (half of it on the screen), far outside now and then, and
    // the extremes.
    std::int64_t coordinate() {
        static constexpr std::int64_t extreme[16] = {std::numeric_limits<std::int64_t>::min(),
                                                     std::numeric_limits<std::int64_t>::max(),
                                                     -1,
                                                     0,
                                                     4095,
                                                     4096,
                                                     1LL << 53,
                                                     (1LL << 53) + 1,
                                                     -(1LL << 62),
                                                     1LL << 62,
                                                     2147483647,
                                                     -2147483648LL,
                                                     4294967295LL,
                                                     1000000007,
                                                     -1000000007,
                                                     2048};
        const std::uint16_t v = word();
        if (v >= 0xFFF0) return extreme[v & 0xF];
        if (v >= 0xC000) return static_cast<std::int64_t>(static_cast<std::int16_t>(v)) * 1000003;
        return static_cast<std::int64_t>(v % 0x2000) - 0x800;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Setup bits.
constexpr int printingOutput = 1 << 0;
constexpr int noLauncher = 1 << 1;
constexpr int noPointerPort = 1 << 2;
constexpr int pointerUnreadable = 1 << 3;

class FuzzPointer final : public Pointer {
public:
    std::optional<Point> where = Point{5, 7};
    std::optional<Point> location() override { return where; }
    void warp(Point p) override {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) fail("pointer returned to a point that is not finite");
        where = p;
    }
};

// What reached the port, in the words of the printed lines, as far as the pairing checker reads
// them.
std::vector<std::string> portWords(const SimEventOutput& output) {
    using Kind = SimEventOutput::Kind;
    std::vector<std::string> words;
    for (const SimEventOutput::Record& r : output.posted) {
        if (!std::isfinite(r.at.x) || !std::isfinite(r.at.y)) fail("an event at a point that is not finite");
        switch (r.kind) {
            case Kind::move:
                words.emplace_back("move");
                break;
            case Kind::press:
                words.emplace_back(r.button == MouseButton::left ? "leftDown" : "rightDown");
                break;
            case Kind::release:
                words.emplace_back(r.button == MouseButton::left ? "leftUp" : "rightUp");
                break;
            case Kind::drag:
                words.emplace_back("drag");
                break;
            case Kind::scroll:
                words.push_back("scroll phase=" + std::string(caseName(r.step.phase)) +
                                " momentum=" + std::string(caseName(r.step.momentum)));
                break;
            case Kind::magnify:
            case Kind::rotate:
                if (r.phase == GesturePhase::began) words.emplace_back("gesture begin");
                words.emplace_back(r.kind == Kind::magnify ? "magnify" : "rotate");
                if (r.phase == GesturePhase::ended || r.phase == GesturePhase::cancelled) {
                    words.emplace_back("gesture end");
                }
                break;
            case Kind::shortcut:
                words.emplace_back("key");
                break;
        }
    }
    return words;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line.starts_with("EVENT ") ? line.substr(6) : line);
    return result;
}

// Seconds after the final frame by which every timer has run: the silence release, the longest
// glide (from the fastest start down to the stopping speed), the pointer return, and a margin.
double settleSeconds(const Config& config) {
    const double decay = std::max(GestureEngine::glideMinDecaySeconds, config.momentumDecaySeconds);
    const double glide = decay * std::log(GestureEngine::glideMaxSpeed / GestureEngine::glideStopSpeed);
    return GestureEngine::silenceSeconds + 2 * GestureEngine::tickSeconds + glide +
           GestureEngine::returnAfterTouchSeconds + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    Reader in(bytes, size);
    Config config;
    config.rawMinX = config.rawMinY = 0;
    config.rawMaxX = config.rawMaxY = displaySize - 1;
    const unsigned flips = in.word();
    for (std::size_t k = 0; k < switches.size(); ++k) {
        if (flips >> k & 1) config.*switches[k] = !(config.*switches[k]);
    }
    const int setup = in.byte();

    VirtualScheduler clock(0.0);
    DisplayMapper mapper(config);
    mapper.useFakeBounds({0, 0, displaySize, displaySize});
    SimEventOutput output;
    SimLauncher launcher;
    launcher.hasDesktopLauncher = !(setup & noLauncher);
    std::ostringstream text;
    PrintingOutput printer(text);
    PrintingLauncher opens(text);
    const bool printing = (setup & printingOutput) != 0;
    OwnEvents records;
    EventPoster poster(clock, printing ? static_cast<EventOutput&>(printer) : output, records,
                       DesktopShortcuts::forDesktop(""), printing ? static_cast<Launcher*>(&opens) : &launcher);
    SimCursor cursorPort;
    CursorHider cursor(&cursorPort);
    FuzzPointer pointer;
    if (setup & pointerUnreadable) pointer.where = std::nullopt;
    GestureEngine engine(config, mapper, poster, cursor, clock, (setup & noPointerPort) ? Pointer::none() : pointer);
    bool scrollable = false;
    engine.scrollableAt = [&scrollable](Point) { return scrollable; };
    engine.onTouches = [](std::span<const GestureEngine::Touch> touches) {
        for (std::size_t k = 0; k < touches.size(); ++k) {
            const Point p = touches[k].point;
            if (!(p.x >= 0 && p.x <= displaySize && p.y >= 0 && p.y <= displaySize)) fail("a touch off the display");
            for (std::size_t j = 0; j < k; ++j) {
                if (touches[j].id == touches[k].id) fail("a touch reported twice in one frame");
            }
        }
    };
    engine.onTap = [](Point p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) fail("a tap at a point that is not finite");
    };

    Frame frame;
    while (!in.empty()) {
        const int op = in.byte() % 16;
        if (op <= 9) {
            clock.advance(in.timeStep());
            frame.clear();
            const std::size_t n = in.contactCount();
            for (std::size_t k = 0; k < n; ++k) {
                const std::int64_t id = in.identifier();
                const std::int64_t x = in.coordinate();
                frame.push_back({id, x, in.coordinate()});
            }
            engine.handle(frame);
        } else if (op == 10) {
            clock.advance(in.timeStep());
        } else if (op == 11) {
            engine.reset();
        } else if (op == 12) {
            engine.realMouseUsed("a fuzzed mouse");
        } else if (op == 13) {
            bool Config::*const flip = switches[in.byte() % switches.size()];
            config.*flip = !(config.*flip);
            engine.setConfig(config);
            mapper.config = config;
        } else if (op == 14) {
            scrollable = !scrollable;
        } else if (in.byte() % 2 == 0) {
            if (mapper.displayID) {
                mapper.displayID.reset();
            } else {
                mapper.useFakeBounds({0, 0, displaySize, displaySize});
            }
        } else {
            engine.enabled = !engine.enabled;
        }
    }
    clock.advance(0.01);
    engine.handle(Frame{});
    clock.advance(settleSeconds(config));

    std::vector<std::string> faults = testing::pairingFaults(printing ? lines(text.str()) : portWords(output));
    if (engine.state() != GestureEngine::State::idle) faults.emplace_back("engine not idle");
    if (engine.palmLocked()) faults.emplace_back("palm lock still on");
    if (engine.gliding()) faults.emplace_back("glide still running");
    if (const std::size_t n = clock.pending(); n != 0) faults.push_back(std::to_string(n) + " timer(s) pending");
    if (!faults.empty()) {
        std::string why;
        for (const std::string& fault : faults) why += "\n  " + fault;
        fail("the touch did not end cleanly:" + why);
    }
    return 0;
}
