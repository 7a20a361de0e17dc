// The Plasma output against a stand-in for KWin: a compositor made here with libwayland-server,
// on its own thread, that offers the fake input interface and writes down every request it gets.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-server.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "events/DesktopShortcuts.h"
#include "events/LogCapture.h"
#include "events/Shortcut.h"
#include "fake-input-server-protocol.h"
#include "platform/wayland/KwinFakeInputEventOutput.h"
#include "settings/Brand.h"
#include "support/ScrollSteps.h"

namespace quorvia {
namespace {

using Requests = std::vector<std::string>;

constexpr Rect layout{0, 0, 1920, 1080};
// A point no test posts at: the stand-in has read everything before it once it sees it.
constexpr Point marker{1.25, 1.75};

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A compositor that offers org_kde_kwin_fake_input at `version` (none at 0) and nothing else.
class StandInCompositor {
public:
    explicit StandInCompositor(std::uint32_t version) : display_(wl_display_create()) {
        char pattern[] = "/tmp/quorvia-kwin-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        folder_ = pattern;
        socket_ = folder_ + "/wayland-0";
        if (version > 0)
            wl_global_create(display_, &org_kde_kwin_fake_input_interface, static_cast<int>(version), this, bind);
        // Our own listening socket, so the test's environment stays as it is.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_.c_str());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
            wl_display_add_socket_fd(display_, fd) != 0) {
            ::close(fd);
            socket_.clear();
            return;
        }
        // Written to stall the compositor, as one that stops reading its clients.
        stallFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        stallSource_ =
            wl_event_loop_add_fd(wl_display_get_event_loop(display_), stallFd_, WL_EVENT_READABLE, onStall, this);
        // Wakes the loop to see that it is to end.
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        wakeSource_ =
            wl_event_loop_add_fd(wl_display_get_event_loop(display_), wakeFd_, WL_EVENT_READABLE, onWake, this);
        thread_ = std::thread([this] {
            while (running_) {
                wl_display_flush_clients(display_);
                wl_event_loop_dispatch(wl_display_get_event_loop(display_), -1);
            }
        });
    }
    ~StandInCompositor() {
        stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    StandInCompositor(const StandInCompositor&) = delete;
    StandInCompositor& operator=(const StandInCompositor&) = delete;

    const std::string& socket() const { return socket_; }

    // Ends, as a compositor that dies: every client's connection closes.
    void stop() {
        if (display_ == nullptr) return;
        resume();
        running_ = false;
        const std::uint64_t one = 1;
        if (thread_.joinable() && ::write(wakeFd_, &one, sizeof one) == sizeof one) thread_.join();
        wl_display_destroy_clients(display_);
        // The loop frees only the sources it is told to remove.
        for (wl_event_source* source : {stallSource_, wakeSource_}) {
            if (source != nullptr) wl_event_source_remove(source);
        }
        wl_display_destroy(display_);
        display_ = nullptr;
        for (const int fd : {stallFd_, wakeFd_}) {
            if (fd >= 0) ::close(fd);
        }
    }
    // Stops reading the clients' requests until resume().
    void stall() {
        const std::uint64_t one = 1;
        std::unique_lock lock(mutex_);
        stalled_ = true;
        if (::write(stallFd_, &one, sizeof one) != sizeof one) return;
        changed_.wait(lock, [&] { return inStall_; });
    }
    void resume() {
        std::lock_guard lock(mutex_);
        stalled_ = false;
        changed_.notify_all();
    }

    // Waits, a few seconds at most, until a request satisfies `done`; all requests so far.
    template <typename Done>
    Requests waitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return done(requests_); });
        return requests_;
    }
    // What the output sent since the last call, once the stand-in has read it: a move to the
    // marker follows it and is left out.
    Requests takeSent(KwinFakeInputEventOutput& output) {
        const std::string line = "motion " + number(marker.x) + " " + number(marker.y);
        output.move(marker);
        std::unique_lock lock(mutex_);
        const auto seen = [&] { return std::find(requests_.begin(), requests_.end(), line) != requests_.end(); };
        changed_.wait_for(lock, std::chrono::seconds(5), seen);
        const auto at = std::find(requests_.begin(), requests_.end(), line);
        Requests sent(requests_.begin(), at);
        requests_.erase(requests_.begin(), at == requests_.end() ? at : at + 1);
        return sent;
    }

private:
    static void bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        wl_resource* resource =
            wl_resource_create(client, &org_kde_kwin_fake_input_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &implementation, data, nullptr);
    }
    static void record(wl_resource* resource, std::string line) {
        auto& self = *static_cast<StandInCompositor*>(wl_resource_get_user_data(resource));
        std::lock_guard lock(self.mutex_);
        self.requests_.push_back(std::move(line));
        self.changed_.notify_all();
    }
    static int onWake(int fd, std::uint32_t, void*) {
        std::uint64_t count = 0;
        return ::read(fd, &count, sizeof count) < 0 ? 0 : 0;
    }
    static int onStall(int fd, std::uint32_t, void* data) {
        auto& self = *static_cast<StandInCompositor*>(data);
        std::uint64_t count = 0;
        if (::read(fd, &count, sizeof count) < 0) return 0;
        std::unique_lock lock(self.mutex_);
        self.inStall_ = true;
        self.changed_.notify_all();
        self.changed_.wait(lock, [&] { return !self.stalled_; });
        self.inStall_ = false;
        return 0;
    }

    static const struct org_kde_kwin_fake_input_interface implementation;

    wl_display* display_;
    std::string folder_;
    std::string socket_;
    int stallFd_ = -1;
    int wakeFd_ = -1;
    wl_event_source* stallSource_ = nullptr;
    wl_event_source* wakeSource_ = nullptr;
    std::atomic<bool> running_{true};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Requests requests_;
    bool stalled_ = false;
    bool inStall_ = false;
};

const struct org_kde_kwin_fake_input_interface StandInCompositor::implementation = {
    [](wl_client*, wl_resource* r, const char* application, const char* reason) {
        record(r, std::string("authenticate ") + application + (reason[0] != '\0' ? "" : " without a reason"));
    },
    [](wl_client*, wl_resource* r, wl_fixed_t dx, wl_fixed_t dy) {
        record(r, "relative " + number(wl_fixed_to_double(dx)) + " " + number(wl_fixed_to_double(dy)));
    },
    [](wl_client*, wl_resource* r, std::uint32_t button, std::uint32_t state) {
        record(r, "button " + std::to_string(button) + " " + std::to_string(state));
    },
    [](wl_client*, wl_resource* r, std::uint32_t axis, wl_fixed_t value) {
        record(r, "axis " + std::to_string(axis) + " " + number(wl_fixed_to_double(value)));
    },
    [](wl_client*, wl_resource* r, std::uint32_t, wl_fixed_t, wl_fixed_t) { record(r, "touch_down"); },
    [](wl_client*, wl_resource* r, std::uint32_t, wl_fixed_t, wl_fixed_t) { record(r, "touch_motion"); },
    [](wl_client*, wl_resource* r, std::uint32_t) { record(r, "touch_up"); },
    [](wl_client*, wl_resource* r) { record(r, "touch_cancel"); },
    [](wl_client*, wl_resource* r) { record(r, "touch_frame"); },
    [](wl_client*, wl_resource* r, wl_fixed_t x, wl_fixed_t y) {
        record(r, "motion " + number(wl_fixed_to_double(x)) + " " + number(wl_fixed_to_double(y)));
    },
    [](wl_client*, wl_resource* r, std::uint32_t key, std::uint32_t state) {
        record(r, "key " + std::to_string(key) + " " + std::to_string(state));
    },
};

Shortcut chord(std::string_view text) {
    Shortcut shortcut;
    shortcut.name = text;
    shortcut.keys = DesktopShortcuts::parseChord(text).value();
    return shortcut;
}

class KwinFakeInputEventOutputTest : public ::testing::Test {
protected:
    void connect(std::uint32_t version = 4, Rect bounds = layout) {
        output_.reset();
        compositor_ = std::make_unique<StandInCompositor>(version);
        ASSERT_FALSE(compositor_->socket().empty());
        output_ = KwinFakeInputEventOutput::connect(bounds, compositor_->socket());
        ASSERT_NE(output_, nullptr) << ::testing::PrintToString(log_.lines);
        ASSERT_EQ(sent(), Requests{"authenticate " + Brand::name()});
    }
    Requests sent() { return compositor_->takeSent(*output_); }

    test::LogCapture log_;
    std::unique_ptr<StandInCompositor> compositor_;
    std::unique_ptr<KwinFakeInputEventOutput> output_;
};

// Positions are the compositor's global points, pinned to the layout, wherever its origin is.
TEST_F(KwinFakeInputEventOutputTest, ClicksLandAtTheirPointsWithEvdevButtons) {
    struct Row {
        Rect bounds;
        MouseButton button;
        Point at;
        Requests requests;
    };
    const Row rows[] = {
        {layout,
         MouseButton::left,
         {300.5, 200},
         {"motion 300.5 200", "button 272 1", "motion 300.5 200", "button 272 0"}},
        {layout,
         MouseButton::right,
         {1500, 900},
         {"motion 1500 900", "button 273 1", "motion 1500 900", "button 273 0"}},
        {{-1280, -200, 3200, 1280},
         MouseButton::left,
         {-1000, -50},
         {"motion -1000 -50", "button 272 1", "motion -1000 -50", "button 272 0"}},
        {layout,
         MouseButton::left,
         {-5, 2000},
         {"motion 0 1079.996094", "button 272 1", "motion 0 1079.996094", "button 272 0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.requests));
        ASSERT_NO_FATAL_FAILURE(connect(4, row.bounds));
        output_->press(row.button, row.at, 1);
        output_->release(row.button, row.at, 1);
        EXPECT_EQ(sent(), row.requests);
    }
    output_->press(MouseButton::left, {100, 100}, 1);
    output_->drag({400, 500}, 1);
    output_->release(MouseButton::left, {400, 500}, 1);
    EXPECT_EQ(sent(), (Requests{"motion 100 100", "button 272 1", "motion 400 500", "motion 400 500", "button 272 0"}));
    EXPECT_TRUE(log_.lines.empty()) << ::testing::PrintToString(log_.lines);
}

TEST_F(KwinFakeInputEventOutputTest, ScrollStepsAndAPinchTurnTheWheelInAxisUnits) {
    ASSERT_NO_FATAL_FAILURE(connect());
    struct Row {
        int dx;
        int dy;
        Requests requests;
    };
    // A detent's worth of finger travel each way: the content follows the fingers, so fingers
    // moving down turn the wheel up, which Wayland counts as negative.
    // A click is half a mouse's 15 units, as on wlroots: GTK scrolls a tenth of its page-sized
    // step per unit.
    const Row rows[] = {{0, 60, {"motion 200 150", "axis 0 -7.5"}},
                        {0, -60, {"motion 200 150", "axis 0 7.5"}},
                        {-60, 0, {"motion 200 150", "axis 1 7.5"}},
                        {60, 0, {"motion 200 150", "axis 1 -7.5"}}};
    for (const Row& row : rows) {
        for (const ScrollStep& s : testing::slowScroll(row.dx, row.dy, 1)) output_->scroll(s);
        EXPECT_EQ(sent(), row.requests) << row.dx << "," << row.dy;
    }
    // Two detents in: Control (evdev 29) held around the wheel only.
    output_->magnify(0.25, GesturePhase::began, {700, 400});
    output_->magnify(0, GesturePhase::ended, {700, 400});
    EXPECT_EQ(sent(), (Requests{"motion 700 400", "key 29 1", "axis 0 -15", "key 29 0"}));
}

TEST_F(KwinFakeInputEventOutputTest, ChordsKeysAndTextGoByEvdevCode) {
    ASSERT_NO_FATAL_FAILURE(connect());
    const Shortcut next = chord("Ctrl+Alt+Right");
    output_->shortcut(next, true);
    output_->shortcut(next, false);
    output_->key(keysym::backSpace, true);
    output_->key(keysym::backSpace, false);
    EXPECT_EQ(sent(), (Requests{"key 29 1", "key 56 1", "key 106 1", "key 106 0", "key 56 0", "key 29 0", "key 14 1",
                                "key 14 0"}));
    // Upper characters with Shift (42); what a US layout has no key for is skipped, said once.
    output_->text("aB\xc3\xa9!\xf0\x9f\x98\x80");
    EXPECT_EQ(sent(), (Requests{"key 30 1", "key 30 0", "key 42 1", "key 48 1", "key 48 0", "key 42 0", "key 42 1",
                                "key 2 1", "key 2 0", "key 42 0"}));
    EXPECT_EQ(log_.lines, Requests{"the virtual keyboard cannot type U+00E9; such characters are skipped"});
}

TEST_F(KwinFakeInputEventOutputTest, LetsGoOfWhatItHoldsWhenTheDisplaysChangeAndWhenItEnds) {
    ASSERT_NO_FATAL_FAILURE(connect());
    output_->press(MouseButton::left, {500, 500}, 1);
    output_->drag({520, 500}, 1);
    output_->setLayout(layout);  // the same displays: the drag goes on
    output_->setLayout({0, 0, 1920, 1200});
    output_->release(MouseButton::left, {530, 500}, 1);  // nothing left to let go
    EXPECT_EQ(sent(), (Requests{"motion 500 500", "button 272 1", "motion 520 500", "button 272 0", "motion 530 500"}));

    output_->press(MouseButton::right, {600, 600}, 1);
    output_->shortcut(chord("Ctrl+Alt+Left"), true);
    EXPECT_EQ(sent(), (Requests{"motion 600 600", "button 273 1", "key 29 1", "key 56 1", "key 105 1"}));
    output_.reset();
    // The end waited for the stand-in to read everything.
    EXPECT_EQ(compositor_->waitFor([](const Requests&) { return true; }),
              (Requests{"button 273 0", "key 105 0", "key 56 0", "key 29 0"}));
}

TEST_F(KwinFakeInputEventOutputTest, ACompositorThatGoesAwayIsLoggedOnceAndEventsAreDropped) {
    ASSERT_NO_FATAL_FAILURE(connect());
    output_->press(MouseButton::left, {10, 10}, 1);
    output_->shortcut(chord("Ctrl+Alt+Right"), true);
    compositor_->stop();
    output_->move({20, 20});
    output_->release(MouseButton::left, {20, 20}, 1);
    for (const ScrollStep& s : testing::slowScroll(0, 60, 2)) output_->scroll(s);
    output_->magnify(0.25, GesturePhase::began, {700, 400});
    output_->shortcut(chord("Ctrl+Alt+Right"), false);
    output_->text("x\xc3\xa9");
    output_->setLayout({0, 0, 800, 600});
    EXPECT_FALSE(output_->connected());
    output_.reset();
    ASSERT_EQ(log_.lines.size(), 1u) << ::testing::PrintToString(log_.lines);
    EXPECT_EQ(log_.lines[0].rfind("lost the connection to the Wayland compositor (", 0), 0u) << log_.lines[0];
}

TEST_F(KwinFakeInputEventOutputTest, AReleaseDuringAStallArrivesOnceTheCompositorCatchesUp) {
    ASSERT_NO_FATAL_FAILURE(connect());
    output_->press(MouseButton::left, {800, 800}, 1);
    output_->shortcut(chord("Ctrl+Alt+Right"), true);
    EXPECT_EQ(sent().size(), 5u);
    compositor_->stall();
    // Moves until the socket is full: the output drops them rather than end the connection.
    for (int i = 0; i < 200000 && log_.lines.empty(); ++i) output_->drag({800.0 + i % 100, 800}, 1);
    ASSERT_EQ(log_.lines, Requests{"the Wayland compositor is not keeping up; events are dropped until it does"});
    output_->release(MouseButton::left, {800, 800}, 1);
    output_->shortcut(chord("Ctrl+Alt+Right"), false);
    output_->press(MouseButton::right, {900, 900}, 1);  // dropped, and so is its release
    output_->release(MouseButton::right, {900, 900}, 1);
    compositor_->resume();
    // The drags that went out before the stall are read now; the releases come after them.
    const auto caughtUp = [&] {
        output_->move({100, 100});
        const Requests seen = compositor_->waitFor(
            [](const Requests& r) { return std::find(r.begin(), r.end(), "motion 100 100") != r.end(); },
            std::chrono::milliseconds(100));
        return std::find(seen.begin(), seen.end(), "motion 100 100") != seen.end();
    };
    bool caught = false;
    for (int i = 0; i < 50 && !caught; ++i) caught = caughtUp();
    ASSERT_TRUE(caught);
    Requests held;
    for (const std::string& line : sent()) {
        if (line.rfind("motion", 0) != 0) held.push_back(line);
    }
    EXPECT_EQ(held, (Requests{"button 272 0", "key 106 0", "key 56 0", "key 29 0"}));
    EXPECT_TRUE(output_->connected());
}

// Version 3 has absolute motion but no keys: the pointer works, keys are skipped, said once.
TEST_F(KwinFakeInputEventOutputTest, AnInterfaceWithoutKeysStillPoints) {
    ASSERT_NO_FATAL_FAILURE(connect(3));
    output_->shortcut(chord("Ctrl+Alt+Right"), true);
    output_->shortcut(chord("Ctrl+Alt+Right"), false);
    output_->key(keysym::backSpace, true);
    output_->text("a");
    output_->magnify(0.25, GesturePhase::began, {700, 400});
    output_->magnify(0, GesturePhase::ended, {700, 400});
    output_->press(MouseButton::left, {10, 20}, 1);
    output_->release(MouseButton::left, {10, 20}, 1);
    EXPECT_EQ(sent(), (Requests{"motion 10 20", "button 272 1", "motion 10 20", "button 272 0"}));
    EXPECT_EQ(log_.lines, Requests{"the Wayland compositor's fake input has no keys (version 3); shortcuts, keys, "
                                   "text and zoom are skipped"});
}

TEST(KwinFakeInputEventOutputWithout, ACompositorOrTheInterfaceGivesNoOutputAndOneLine) {
    struct Row {
        std::uint32_t version;  // of the interface offered; none at 0
        bool compositor;
        std::string line;
    };
    const Row rows[] = {
        {0, false, "cannot connect to the Wayland compositor (No such file or directory)"},
        {0, true, "the Wayland compositor offers us no fake input (org_kde_kwin_fake_input); Plasma output is off"},
        {2, true, "the Wayland compositor's fake input has no absolute motion (version 2); Plasma output is off"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        StandInCompositor compositor(row.version);
        ASSERT_FALSE(compositor.socket().empty());
        test::LogCapture log;
        const std::string socket = row.compositor ? compositor.socket() : compositor.socket() + "-absent";
        EXPECT_EQ(KwinFakeInputEventOutput::connect(layout, socket), nullptr);
        EXPECT_EQ(log.lines, Requests{row.line});
        // Not even our name reaches a compositor that does not offer the interface.
        EXPECT_EQ(compositor.waitFor([](const Requests&) { return true; }), Requests{});
    }
}

}  // namespace
}  // namespace quorvia
