/*
 * Turns one of two fixed colour sets into a QPalette and reads colours back out of a palette.
 * secondaryText and doneColour answer from the palette they are given, not from the desktop's, so
 * a widget that passes its own palette() gets colours matching its window.
 */
#include "platform/qt/WindowPalette.h"

#include <QGuiApplication>

namespace quorvia {

namespace {

// The two constants below fill this by position, and every member is a QColor, so a changed order
// still compiles and silently swaps colours.
struct Colours {
    QColor window, base, alternate, text, secondary, button, mid, light, dark, accent, accentText;
};

// Near-neutral greys with secondary text at a contrast above 4.5:1 on both the window and the
// grouped boxes, so dimmed text stays readable in either appearance.
const Colours lightColours{QColor(0xf6, 0xf5, 0xf4), QColor(0xff, 0xff, 0xff), QColor(0xfa, 0xfa, 0xfa),
                           QColor(0x1e, 0x1e, 0x1e), QColor(0x5e, 0x5c, 0x64), QColor(0xf0, 0xef, 0xee),
                           QColor(0xd5, 0xd3, 0xcf), QColor(0xff, 0xff, 0xff), QColor(0xa0, 0x9e, 0x9a),
                           QColor(0x1c, 0x71, 0xd8), QColor(0xff, 0xff, 0xff)};
const Colours darkColours{QColor(0x24, 0x24, 0x24), QColor(0x30, 0x30, 0x30), QColor(0x2a, 0x2a, 0x2a),
                          QColor(0xf2, 0xf2, 0xf2), QColor(0xb4, 0xb2, 0xba), QColor(0x3a, 0x3a, 0x3a),
                          QColor(0x46, 0x46, 0x46), QColor(0x50, 0x50, 0x50), QColor(0x18, 0x18, 0x18),
                          QColor(0x35, 0x84, 0xe4), QColor(0xff, 0xff, 0xff)};

}  // namespace

QPalette windowPalette(bool dark) {
    const Colours& c = dark ? darkColours : lightColours;
    QPalette palette;
    // Both groups get the same colours, so a window looks the same when it loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, c.text);
        palette.setColor(group, QPalette::Base, c.base);
        palette.setColor(group, QPalette::AlternateBase, c.alternate);
        palette.setColor(group, QPalette::Text, c.text);
        palette.setColor(group, QPalette::PlaceholderText, c.secondary);
        palette.setColor(group, QPalette::Button, c.button);
        palette.setColor(group, QPalette::ButtonText, c.text);
        // GroupBox draws its border and row hairlines in this role.
        palette.setColor(group, QPalette::Mid, c.mid);
        palette.setColor(group, QPalette::Midlight, c.mid);
        palette.setColor(group, QPalette::Light, c.light);
        palette.setColor(group, QPalette::Dark, c.dark);
        palette.setColor(group, QPalette::Shadow, c.dark);
        palette.setColor(group, QPalette::Highlight, c.accent);
        palette.setColor(group, QPalette::HighlightedText, c.accentText);
        palette.setColor(group, QPalette::Link, c.accent);
        palette.setColor(group, QPalette::ToolTipBase, c.base);
        palette.setColor(group, QPalette::ToolTipText, c.text);
        palette.setColor(group, QPalette::BrightText, c.accentText);
    }
    // Disabled text is the normal text at 40% opacity, so it fades towards whatever lies behind
    // it.
    QColor disabledText = c.text;
    disabledText.setAlphaF(0.4f);
    palette.setColor(QPalette::Disabled, QPalette::Window, c.window);
    // With the window's colour as Base, a disabled field merges into the window around it.
    palette.setColor(QPalette::Disabled, QPalette::Base, c.window);
    palette.setColor(QPalette::Disabled, QPalette::Button, c.button);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    return palette;
}

// Lightness runs from 0 to 255; the window colours above give 245 and 36, well clear of the
// threshold. This reads the application's current palette, so after windowPalette's result is
// installed there it reports that choice instead of the desktop's.
bool desktopIsDark() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

QColor secondaryText(const QPalette& palette) { return palette.color(QPalette::PlaceholderText); }

QColor doneColour(const QPalette& palette) {
    // The same threshold as desktopIsDark, applied to the given palette: the brighter green goes
    // on dark windows.
    return palette.color(QPalette::Window).lightness() < 128 ? QColor(0x33, 0xd1, 0x7a) : QColor(0x26, 0xa2, 0x69);
}

}  // namespace quorvia
