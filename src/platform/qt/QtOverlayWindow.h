// The touch overlay's window on Qt and X11: frameless, override-redirect (a managed window would
// swallow clicks), transparent for input, never activated, translucent. Translucency needs a
// compositor; without one the window is not shown and the log says why once. Needs a QApplication.
#pragma once

#include <memory>

#include "aids/OverlaySurface.h"

class QWidget;

namespace quorvia {

class QtOverlayWindow final : public OverlaySurface {
public:
    QtOverlayWindow();
    ~QtOverlayWindow() override;

    std::optional<std::uint64_t> open(const Rect& display) override;
    void close() override;
    void place(std::uint64_t circle, Point at) override;
    void fadeOut(std::uint64_t circle, double seconds) override;
    void remove(std::uint64_t circle) override;

    // Whether a compositor draws translucent windows on this desktop.
    static bool compositorRunning();
    // The window while open, for tests and pictures.
    QWidget* widget() const;

private:
    class View;
    std::unique_ptr<View> view_;
    bool saidNoCompositor_ = false;
};

}  // namespace quorvia
