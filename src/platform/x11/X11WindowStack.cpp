#include "platform/x11/X11WindowStack.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Scale.h"

namespace quorvia {

namespace {

// A reply owned until read (xcb hands replies allocated with malloc).
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> own(T* reply) {
    return Reply<T>(reply, &std::free);
}

// The reply to a request; an error (a window gone meanwhile) is dropped here rather than left to
// reach the connection's error handler.
template <typename ReplyFunction, typename Cookie>
auto take(xcb_connection_t* c, ReplyFunction reply, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    auto* answer = reply(c, cookie, &error);
    std::free(error);
    return own(answer);
}

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    const auto reply = take(c, xcb_intern_atom_reply,
                            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_get_property_cookie_t askCardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    return xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 1);
}

std::optional<std::uint32_t> cardinal(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    const auto reply = take(c, xcb_get_property_reply, cookie);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4) {
        return std::nullopt;
    }
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

}  // namespace

std::vector<StackedWindow> X11WindowStack::frontToBack() {
    std::vector<StackedWindow> stack;
    ::Display* display = connection_.display();
    if (display == nullptr) return stack;
    xcb_connection_t* c = XGetXCBConnection(display);
    if (c == nullptr || xcb_connection_has_error(c)) return stack;
    if (pidAtom_ == 0) pidAtom_ = intern(c, "_NET_WM_PID");
    if (opacityAtom_ == 0) opacityAtom_ = intern(c, "_NET_WM_WINDOW_OPACITY");

    const auto tree = take(c, xcb_query_tree_reply, xcb_query_tree(c, connection_.rootWindow()));
    if (!tree) return stack;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());

    // Every question about every window goes out at once: one round trip, however many windows
    // the desktop has.
    struct Asked {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_get_property_cookie_t pid;
        xcb_get_property_cookie_t opacity;
    };
    std::vector<Asked> asked;
    asked.reserve(static_cast<std::size_t>(count));
    for (int i = count; i-- > 0;) {  // the tree lists the bottom first
        const xcb_window_t w = children[i];
        asked.push_back({w, xcb_get_window_attributes(c, w), xcb_get_geometry(c, w), askCardinal(c, w, pidAtom_),
                         askCardinal(c, w, opacityAtom_)});
    }
    // A window without an owner may be a window manager's frame: its client is the first child
    // that names one. Those children are asked, again all at once.
    struct Frame {
        std::size_t index;
        xcb_query_tree_cookie_t tree;
    };
    std::vector<Frame> frames;
    const double scale = X11Scale::pixelsPerPoint();
    for (const Asked& a : asked) {
        const auto attributes = take(c, xcb_get_window_attributes_reply, a.attributes);
        const auto geometry = take(c, xcb_get_geometry_reply, a.geometry);
        const std::optional<std::uint32_t> pid = cardinal(c, a.pid);
        const std::optional<std::uint32_t> opacity = cardinal(c, a.opacity);
        // Gone meanwhile, or not shown.
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        StackedWindow window;
        window.id = a.window;
        window.bounds = {geometry->x / scale, geometry->y / scale, geometry->width / scale, geometry->height / scale};
        if (pid) {
            window.pid = static_cast<std::int32_t>(*pid);
            if (opacity) window.alpha = static_cast<double>(*opacity) / 0xffffffffU;
        } else {
            frames.push_back({stack.size(), xcb_query_tree(c, a.window)});
        }
        stack.push_back(window);
    }

    struct Client {
        std::size_t index;
        std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> children;  // pid, opacity
    };
    std::vector<Client> clients;
    for (const Frame& frame : frames) {
        const auto inside = take(c, xcb_query_tree_reply, frame.tree);
        if (!inside) continue;
        Client client{frame.index, {}};
        const xcb_window_t* windows = xcb_query_tree_children(inside.get());
        for (int i = 0; i < xcb_query_tree_children_length(inside.get()); ++i) {
            client.children.emplace_back(askCardinal(c, windows[i], pidAtom_), askCardinal(c, windows[i], opacityAtom_));
        }
        clients.push_back(std::move(client));
    }
    for (const Client& client : clients) {
        bool found = false;
        for (const auto& [pidCookie, opacityCookie] : client.children) {
            // Every reply is collected, also after the client is found, so none is left queued.
            const std::optional<std::uint32_t> pid = cardinal(c, pidCookie);
            const std::optional<std::uint32_t> opacity = cardinal(c, opacityCookie);
            if (found || !pid) continue;
            found = true;
            stack[client.index].pid = static_cast<std::int32_t>(*pid);
            if (opacity) stack[client.index].alpha = static_cast<double>(*opacity) / 0xffffffffU;
        }
    }
    return stack;
}

}  // namespace quorvia
