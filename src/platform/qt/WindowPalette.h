// The windows' colours, light and dark, on Qt's Fusion style, so the two appearances differ in
// colour only. Secondary (dimmed) text uses the placeholder role.
#pragma once

#include <QColor>
#include <QPalette>

namespace quorvia {

QPalette windowPalette(bool dark);
// True when the desktop's own palette is dark, so the windows follow it.
bool desktopIsDark();
QColor secondaryText(const QPalette& palette);
// The green of a step that is done.
QColor doneColour(const QPalette& palette);

}  // namespace quorvia
