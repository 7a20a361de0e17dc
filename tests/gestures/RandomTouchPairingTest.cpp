// Random touch sequences, fixed seeds: whatever the fingers, timing, settings, resets and real-mouse
// use do, every touch ends with its presses released, its scrolls, glides and gestures ended, the
// engine idle and no timer left running.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "EngineHarness.h"

namespace quorvia::testing {
namespace {

using State = GestureEngine::State;

// Sequences played; sequence k is generated from baseSeed + k alone, so a failure names the one
// seed that replays it.
constexpr int sequenceCount = 400;
constexpr std::uint64_t baseSeed = 0x9a1e'7c40'0000'0000;
// Time let pass after the final lift (seconds): longer than the slowest glide takes to die out.
constexpr double settleSeconds = 4.0;
// Raw contact range, which the harness maps one to one onto display points.
constexpr double rawMax = 4095;

struct Step {
    enum class Kind { frame, reset, realMouse, settings, scrollable };
    Kind kind = Kind::frame;
    double t = 0;
    Frame contacts;    // frame
    Config config;     // settings
    bool yes = false;  // scrollable
};

Step stepAt(Step::Kind kind, double t) {
    Step s;
    s.kind = kind;
    s.t = t;
    return s;
}

struct Sequence {
    Config config;
    bool scrollable = false;
    std::vector<Step> steps;
};

Config randomConfig(std::mt19937_64& rng) {
    std::bernoulli_distribution coin(0.5);
    Config c;
    c.longPressRightClick = coin(rng);
    c.momentum = coin(rng);
    c.pinchZoom = coin(rng);
    c.rotate = coin(rng);
    c.systemGestures = coin(rng);
    c.edgeSwipes = coin(rng);
    c.palmRejection = coin(rng);
    c.oneFingerScroll = coin(rng);
    return c;
}

// A finger moving at a steady speed (raw units, which are points here, per second) that bounces
// off the screen's borders.
struct Finger {
    std::int64_t id = 0;
    double x = 0, y = 0;
    double vx = 0, vy = 0;
};

double uniform(std::mt19937_64& rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

void randomVelocity(std::mt19937_64& rng, Finger& f) {
    // Still, slow, or a flick; often along one axis so that scrolls and edge swipes get decided.
    const double speed = std::discrete_distribution<int>({2, 3, 3})(rng) == 0 ? 0
                         : std::bernoulli_distribution(0.5)(rng)              ? uniform(rng, 20, 300)
                                                                              : uniform(rng, 300, 4000);
    const double angle = std::bernoulli_distribution(0.5)(rng)
                             ? std::uniform_int_distribution<int>(0, 3)(rng) * 1.5707963
                             : uniform(rng, 0, 6.2831853);
    f.vx = speed * std::cos(angle);
    f.vy = speed * std::sin(angle);
}

// Time between two reports (seconds): mostly the report rate of a touch screen; sometimes long
// enough for the long press and the silence release.
double randomGap(std::mt19937_64& rng) {
    return std::bernoulli_distribution(0.9)(rng) ? uniform(rng, 0.005, 0.02) : uniform(rng, 0.02, 0.5);
}

Finger newFinger(std::mt19937_64& rng, std::int64_t id) {
    Finger f{id};
    f.x = uniform(rng, 0, rawMax);
    f.y = uniform(rng, 0, rawMax);
    // A third of the fingers land within a few points of an edge.
    if (std::bernoulli_distribution(1.0 / 3)(rng)) {
        const double inset = uniform(rng, 0, 30);
        const int edge = std::uniform_int_distribution<int>(0, 3)(rng);
        switch (edge) {
            case 0:
                f.x = inset;
                break;
            case 1:
                f.x = rawMax - inset;
                break;
            case 2:
                f.y = inset;
                break;
            default:
                f.y = rawMax - inset;
                break;
        }
        randomVelocity(rng, f);
        // Half of them swipe straight in from that edge.
        if (std::bernoulli_distribution(0.5)(rng)) {
            const double speed = uniform(rng, 200, 2000);
            f.vx = edge == 0 ? speed : edge == 1 ? -speed : 0;
            f.vy = edge == 2 ? speed : edge == 3 ? -speed : 0;
        }
        return f;
    }
    randomVelocity(rng, f);
    return f;
}

// All fingers hold still, spread from or close towards their centre, or turn around it: the
// pinches, twists and holds that random velocities seldom make.
void handShape(std::mt19937_64& rng, std::vector<Finger>& fingers) {
    if (fingers.empty()) return;
    double cx = 0, cy = 0;
    for (const Finger& f : fingers) {
        cx += f.x / static_cast<double>(fingers.size());
        cy += f.y / static_cast<double>(fingers.size());
    }
    const int shape = std::uniform_int_distribution<int>(0, 2)(rng);
    const double rate = uniform(rng, -3, 3);  // per second
    for (Finger& f : fingers) {
        const double dx = f.x - cx, dy = f.y - cy;
        f.vx = shape == 0 ? 0 : shape == 1 ? rate * dx : -rate * dy;
        f.vy = shape == 0 ? 0 : shape == 1 ? rate * dy : rate * dx;
    }
}

void moveFinger(Finger& f, double seconds) {
    auto bounce = [](double& p, double& v, double dt) {
        p += v * dt;
        if (p < 0) {
            p = -p;
            v = -v;
        }
        if (p > rawMax) {
            p = 2 * rawMax - p;
            v = -v;
        }
        p = std::clamp(p, 0.0, rawMax);
    };
    bounce(f.x, f.vx, seconds);
    bounce(f.y, f.vy, seconds);
}

Sequence generate(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    Sequence seq;
    seq.config = randomConfig(rng);
    seq.scrollable = std::bernoulli_distribution(0.5)(rng);

    std::vector<Finger> fingers;
    std::int64_t nextID = 0;
    double t = 0;
    auto frameNow = [&] {
        Step s = stepAt(Step::Kind::frame, t);
        for (const Finger& f : fingers) s.contacts.push_back({f.id, std::lround(f.x), std::lround(f.y)});
        seq.steps.push_back(std::move(s));
    };

    const int steps = std::uniform_int_distribution<int>(3, 100)(rng);
    for (int i = 0; i < steps; ++i) {
        // What happens next: mostly frames, now and then a change of fingers, a lift, or
        // something from outside the touch screen.
        enum { frame, addFinger, liftFinger, liftAll, reset, realMouse, settings, scrollable, turn, shape, hold };
        const int what = std::discrete_distribution<int>({60, 8, 6, 3, 2, 2, 2, 2, 4, 4, 3})(rng);
        const double gap = randomGap(rng);
        switch (what) {
            case addFinger:
                if (fingers.size() < 7) fingers.push_back(newFinger(rng, nextID++));
                [[fallthrough]];
            case frame:
                if (fingers.empty()) fingers.push_back(newFinger(rng, nextID++));
                t += gap;
                for (Finger& f : fingers) moveFinger(f, gap);
                frameNow();
                break;
            case liftFinger:
                if (!fingers.empty()) {
                    fingers.erase(fingers.begin() +
                                  std::uniform_int_distribution<std::ptrdiff_t>(0, std::ssize(fingers) - 1)(rng));
                }
                t += gap;
                for (Finger& f : fingers) moveFinger(f, gap);
                frameNow();
                break;
            case liftAll:
                fingers.clear();
                t += gap;
                frameNow();
                break;
            case reset:
                seq.steps.push_back(stepAt(Step::Kind::reset, t));
                break;
            case realMouse:
                seq.steps.push_back(stepAt(Step::Kind::realMouse, t));
                break;
            case settings:
                seq.steps.push_back(stepAt(Step::Kind::settings, t));
                seq.steps.back().config = randomConfig(rng);
                break;
            case scrollable:
                seq.steps.push_back(stepAt(Step::Kind::scrollable, t));
                seq.steps.back().yes = std::bernoulli_distribution(0.5)(rng);
                break;
            case turn:
                for (Finger& f : fingers) randomVelocity(rng, f);
                break;
            case shape:
                handShape(rng, fingers);
                break;
            case hold: {
                // A steady hold at 100 reports a second, long enough for a long press or not.
                if (fingers.empty()) fingers.push_back(newFinger(rng, nextID++));
                for (Finger& f : fingers) f.vx = f.vy = 0;
                const double until = t + uniform(rng, 0.3, 1.0);
                while (t < until) {
                    t += 0.01;
                    frameNow();
                }
                break;
            }
        }
    }
    t += randomGap(rng);
    seq.steps.push_back(stepAt(Step::Kind::frame, t));  // the final lift
    return seq;
}

std::string describe(const Config& c) {
    std::ostringstream out;
    out << "longPressRightClick=" << c.longPressRightClick << " momentum=" << c.momentum << " pinchZoom=" << c.pinchZoom
        << " rotate=" << c.rotate << " systemGestures=" << c.systemGestures << " edgeSwipes=" << c.edgeSwipes
        << " palmRejection=" << c.palmRejection << " oneFingerScroll=" << c.oneFingerScroll;
    return out.str();
}

std::string describe(const Sequence& seq) {
    std::ostringstream out;
    out << std::setprecision(10);
    out << "  start: " << describe(seq.config) << " scrollable=" << seq.scrollable << "\n";
    for (const Step& s : seq.steps) {
        out << "  t=" << s.t << " ";
        switch (s.kind) {
            case Step::Kind::frame:
                out << "frame";
                for (const Contact& c : s.contacts) out << " {" << c.id << ", " << c.x << ", " << c.y << "}";
                if (s.contacts.empty()) out << " (lift)";
                break;
            case Step::Kind::reset:
                out << "reset()";
                break;
            case Step::Kind::realMouse:
                out << "realMouseUsed";
                break;
            case Step::Kind::settings:
                out << "setConfig " << describe(s.config);
                break;
            case Step::Kind::scrollable:
                out << "scrollable=" << s.yes;
                break;
        }
        out << "\n";
    }
    return out.str();
}

// Plays the sequence and lets it settle; describes every broken invariant (empty when sound).
std::vector<std::string> play(const Sequence& seq) {
    FakePointer pointer;
    EngineHarness h(seq.config, &pointer);
    h.scrollable(seq.scrollable);
    for (const Step& s : seq.steps) {
        h.until(s.t);
        switch (s.kind) {
            case Step::Kind::frame:
                h.frame(s.t, s.contacts);
                break;
            case Step::Kind::reset:
                h.engine().reset();
                break;
            case Step::Kind::realMouse:
                h.engine().realMouseUsed("a test mouse");
                break;
            case Step::Kind::settings:
                h.engine().setConfig(EngineHarness::withExactMapping(s.config));
                break;
            case Step::Kind::scrollable:
                h.scrollable(s.yes);
                break;
        }
    }
    h.until(seq.steps.back().t + settleSeconds);

    std::vector<std::string> faults = pairingFaults(h.events());
    if (h.engine().state() != State::idle) faults.push_back("engine not idle");
    if (h.engine().palmLocked()) faults.push_back("palm lock still on");
    if (h.engine().gliding()) faults.push_back("glide still running");
    if (const std::size_t n = h.clock().pending(); n != 0) faults.push_back(std::to_string(n) + " timer(s) pending");
    return faults;
}

TEST(RandomTouchPairing, EverySequenceEndsReleasedEndedIdleAndWithoutTimers) {
    int failed = 0;
    for (int k = 0; k < sequenceCount && failed < 3; ++k) {
        const std::uint64_t seed = baseSeed + static_cast<std::uint64_t>(k);
        const Sequence seq = generate(seed);
        const std::vector<std::string> faults = play(seq);
        if (faults.empty()) continue;
        ++failed;
        std::ostringstream why;
        for (const std::string& fault : faults) why << "  " << fault << "\n";
        ADD_FAILURE() << "sequence " << k << " (seed 0x" << std::hex << seed << std::dec << ") broke:\n"
                      << why.str() << "replayed by:\n"
                      << describe(seq);
    }
}

}  // namespace
}  // namespace quorvia::testing
