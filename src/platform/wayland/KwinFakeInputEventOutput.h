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

#include <cstdint>
#include <memory>
#include <string_view>

#include "mapping/Geometry.h"
#include "platform/wayland/WaylandInputOutput.h"

struct org_kde_kwin_fake_input;
struct wl_display;
struct wl_registry;
struct wl_registry_listener;

namespace quorvia {

class KwinFakeInputEventOutput final : public WaylandInputOutput {
public:
    // Connects to `displayName` (a socket name or path; WAYLAND_DISPLAY's when empty) with the
    // output layout's bounds in points, and tells the compositor who we are. Nothing, with one log
    // line, when there is no compositor or it does not offer us the interface with absolute motion.
    static std::unique_ptr<KwinFakeInputEventOutput> connect(Rect layout, std::string_view displayName = {});
    // Lets go of every button and key it holds, then closes the connection.
    ~KwinFakeInputEventOutput() override;
    KwinFakeInputEventOutput(const KwinFakeInputEventOutput&) = delete;
    KwinFakeInputEventOutput& operator=(const KwinFakeInputEventOutput&) = delete;

    void shortcut(const Shortcut& shortcut, bool down) override;
    void key(std::uint32_t keysym, bool down) override;
    void text(std::string_view utf8) override;

private:
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static const wl_registry_listener registryListener;

    KwinFakeInputEventOutput(wl_display* display, Rect layout);

    void zoom(std::int32_t detents, Point at) override;

    void sendMotion(Point p) override;
    void sendButton(MouseButton which, bool down) override;
    void sendKey(std::uint16_t code, bool down) override;
    void sendAxes(const WheelTurn& turn) override;
    // Whether the compositor's fake input has keys (version 4); says once when it has not.
    bool hasKeys();

    wl_registry* registry_ = nullptr;
    org_kde_kwin_fake_input* fakeInput_ = nullptr;
    std::uint32_t version_ = 0;  // of the interface as bound
    bool noKeysLogged_ = false;
    bool unknownKeyLogged_ = false;
    bool untypableLogged_ = false;
};

}  // namespace quorvia
