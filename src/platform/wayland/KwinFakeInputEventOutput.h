// The event-output port on KDE Plasma: KWin's fake input (org_kde_kwin_fake_input) on a Wayland
// connection of the output's own. KWin offers the interface only to programs whose desktop entry
// lists it in X-KDE-Wayland-Interfaces, as ours does.
//
// The pointer moves absolutely, in the compositor's global points (the layout's, pinned to its
// bounds), presses buttons by evdev code and turns the wheel in axis units (7.5 per click, as the
// wlroots output does), by the rules of WheelOutput. Keys go by evdev code (EvdevKeys) through the compositor's own layout, as
// a real keyboard's do: text is typed as on a US layout, Shift held for the upper characters, and
// anything else is skipped and said once in the log.
//
// Requests are flushed, never waited for, so posting never blocks on the compositor. When the
// connection is lost the output says so once and drops everything from then on. Only its end
// waits, briefly, so the compositor reads the releases before the connection closes.
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "events/WheelOutput.h"
#include "mapping/Geometry.h"

struct org_kde_kwin_fake_input;
struct wl_display;
struct wl_registry;
struct wl_registry_listener;

namespace quorvia {

class KwinFakeInputEventOutput final : public WheelOutput {
public:
    // Connects to `displayName` (a socket name or path; WAYLAND_DISPLAY's when empty) with the
    // output layout's bounds in points, and tells the compositor who we are. Nothing, with one log
    // line, when there is no compositor or it does not offer us the interface with absolute motion.
    static std::unique_ptr<KwinFakeInputEventOutput> connect(Rect layout, std::string_view displayName = {});
    // Lets go of every button and key it holds, then closes the connection.
    ~KwinFakeInputEventOutput() override;
    KwinFakeInputEventOutput(const KwinFakeInputEventOutput&) = delete;
    KwinFakeInputEventOutput& operator=(const KwinFakeInputEventOutput&) = delete;

    void move(Point p) override;
    // The compositor counts clicks itself from time and place: `clicks` is not sent.
    void press(MouseButton button, Point p, int clicks) override;
    void release(MouseButton button, Point p, int clicks) override;
    void drag(Point p, int clicks) override;
    void shortcut(const Shortcut& shortcut, bool down) override;
    void key(std::uint32_t keysym, bool down) override;
    void text(std::string_view utf8) override;

    // The displays changed: positions are pinned to the new layout. A button held down goes up
    // first, as the point it was pressed at may be gone.
    void setLayout(Rect layout);

    // False once the compositor has gone: everything is dropped.
    bool connected() const { return !lost_; }
    // Where the pointer was last sent: a Wayland client cannot ask the compositor.
    std::optional<Point> lastPoint() const { return lastPoint_; }

private:
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static const wl_registry_listener registryListener;

    KwinFakeInputEventOutput(wl_display* display, Rect layout);

    // The pointer goes to the step's point first: the compositor scrolls the surface under it.
    void wheel(const ScrollStep& step, const WheelTurn& turn) override;
    void zoom(std::int32_t detents, Point at) override;

    void motion(Point p);
    void button(MouseButton which, bool down);
    void axes(const WheelTurn& turn);
    void keyEvent(std::uint16_t code, bool down);
    // Whether the compositor's fake input has keys (version 4); says once when it has not.
    bool hasKeys();
    void releaseHeld();
    // Sends what is queued and reads what came in, without waiting; notices a lost connection.
    void flush();
    // How long the output's end waits for the compositor, at most.
    static constexpr std::chrono::milliseconds settleLimit{500};
    // Whether a request may be queued now: connected, and the compositor not behind.
    bool ready();
    void deferKeyRelease(std::uint16_t code);

    wl_display* display_;
    Rect layout_;
    std::optional<Point> lastPoint_;
    wl_registry* registry_ = nullptr;
    org_kde_kwin_fake_input* fakeInput_ = nullptr;
    std::uint32_t version_ = 0;  // of the interface as bound

    std::bitset<2> buttonsHeld_;
    std::bitset<768> keysHeld_;       // by evdev code, below the kernel's KEY_CNT
    std::bitset<2> deferredButtons_;  // releases waiting for the compositor to catch up
    std::bitset<768> deferredKeys_;
    bool lost_ = false;
    bool congested_ = false;
    bool congestionLogged_ = false;
    bool noKeysLogged_ = false;
    bool unknownKeyLogged_ = false;
    bool untypableLogged_ = false;
};

}  // namespace quorvia
