#include "platform/x11/X11Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quorvia {

namespace {

constexpr double smallestSideMM = 10;
constexpr double largestSideMM = 10000;
// How far the long side over the short side may differ, in millimetres against pixels, as a
// factor. Pixels are about square, so the two agree on a real report. Either may be turned a
// quarter (an output reports its size unrotated), so only the ratio of the sides is compared.
constexpr double largestShapeMismatch = 1.5;

// A reply from Xrandr, freed with the function Xrandr has for it.
template <auto free>
struct Freer {
    template <typename T>
    void operator()(T* p) const { free(p); }
};
template <typename T, auto free>
using XPointer = std::unique_ptr<T, Freer<free>>;

std::string atomName(::Display* display, Atom atom) {
    char* text = XGetAtomName(display, atom);
    if (text == nullptr) return {};
    std::string name(text);
    XFree(text);
    return name;
}

}  // namespace

namespace X11Monitors {

std::vector<X11Monitor> read(::Display* display) {
    std::vector<X11Monitor> list;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (display == nullptr || XRRQueryExtension(display, &eventBase, &errorBase) == False ||
        XRRQueryVersion(display, &major, &minor) == 0 || (major == 1 && minor < 3)) {
        return list;
    }
    const Window root = DefaultRootWindow(display);
    const XPointer<XRRScreenResources, XRRFreeScreenResources> resources(XRRGetScreenResourcesCurrent(display, root));
    if (!resources) return list;
    const auto output = [&](RROutput id) {
        return XPointer<XRROutputInfo, XRRFreeOutputInfo>(XRRGetOutputInfo(display, resources.get(), id));
    };

    if (major > 1 || minor >= 5) {
        int count = 0;
        const XPointer<XRRMonitorInfo, XRRFreeMonitors> monitors(XRRGetMonitors(display, root, True, &count));
        for (int i = 0; monitors && i < count; ++i) {
            const XRRMonitorInfo& m = monitors.get()[i];
            X11Monitor monitor{atomName(display, m.name), {}, m.x, m.y, m.width, m.height, {}};
            // A user's monitor carries the size the user gave; the server's own carries its
            // output's, or one it made up when the output has none.
            SizeMM size{static_cast<double>(m.mwidth), static_cast<double>(m.mheight)};
            if (m.noutput > 0) {
                if (const auto info = output(m.outputs[0])) {
                    monitor.connector.assign(info->name, static_cast<std::size_t>(std::max(info->nameLen, 0)));
                    if (m.automatic != False) {
                        size = {static_cast<double>(info->mm_width), static_cast<double>(info->mm_height)};
                    }
                }
            }
            monitor.sizeMM = believable(size, m.width, m.height);
            list.push_back(std::move(monitor));
        }
        return list;
    }

    for (int i = 0; i < resources->noutput; ++i) {
        const auto info = output(resources->outputs[i]);
        if (!info || info->crtc == 0) continue;
        const XPointer<XRRCrtcInfo, XRRFreeCrtcInfo> crtc(XRRGetCrtcInfo(display, resources.get(), info->crtc));
        if (!crtc) continue;
        const std::string name(info->name, static_cast<std::size_t>(std::max(info->nameLen, 0)));
        const int width = static_cast<int>(crtc->width);
        const int height = static_cast<int>(crtc->height);
        const SizeMM size{static_cast<double>(info->mm_width), static_cast<double>(info->mm_height)};
        list.push_back({name, name, crtc->x, crtc->y, width, height, believable(size, width, height)});
    }
    return list;
}

SizeMM believable(SizeMM reported, int widthPixels, int heightPixels) {
    const double shortMM = std::min(reported.width, reported.height);
    const double longMM = std::max(reported.width, reported.height);
    if (!(shortMM >= smallestSideMM && longMM <= largestSideMM)) return {};
    if (widthPixels > 0 && heightPixels > 0) {
        const double shapeMM = longMM / shortMM;
        const double shapePixels = static_cast<double>(std::max(widthPixels, heightPixels)) /
                                   static_cast<double>(std::min(widthPixels, heightPixels));
        const double mismatch = shapeMM / shapePixels;
        if (mismatch > largestShapeMismatch || mismatch < 1 / largestShapeMismatch) return {};
    }
    return reported;
}

}  // namespace X11Monitors
}  // namespace quorvia
