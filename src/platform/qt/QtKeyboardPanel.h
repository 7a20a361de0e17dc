// The on-screen keyboard's panel on Qt and X11: frameless, always in front, a dock window that no
// window manager gives the focus, and never activated by Qt either (it does not accept focus and
// shows without activating), so the application being typed into keeps the keyboard. While shown
// it reserves its band of the screen (a strut), so maximised windows end above it and what is
// typed is not hidden behind it.
// Translucent where a compositor runs, a dark opaque panel of the same shape elsewhere. The keys
// are drawn from the keyboard's key views; presses, drags and releases go back to it. Needs a
// QApplication.
#pragma once

#include <memory>

#include "aids/KeyboardPanel.h"

class QWidget;

namespace quorvia {

class QtKeyboardPanel final : public KeyboardPanel {
public:
    QtKeyboardPanel();
    ~QtKeyboardPanel() override;

    void create(const Rect& frame) override;
    void destroy() override;
    void show() override;
    void hide() override;
    bool visible() const override;
    void draw(std::span<const KeyView> keys) override;

    // The panel while it exists, for tests and pictures.
    QWidget* widget() const;

private:
    class View;
    std::unique_ptr<View> view_;
};

}  // namespace quorvia
