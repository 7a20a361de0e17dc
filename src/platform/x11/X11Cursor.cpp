#include "platform/x11/X11Cursor.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace quorvia {

X11Cursor::X11Cursor(X11Connection& connection) : connection_(connection) {}

Cursor::Setup X11Cursor::enableBackgroundHiding() {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Hiding the cursor came with XFixes 4.
    available_ = XFixesQueryExtension(connection_.display(), &eventBase, &errorBase) != 0 &&
                 XFixesQueryVersion(connection_.display(), &major, &minor) != 0 && major >= 4;
    if (!available_) return Setup{Setup::Result::symbolsNotFound, 0};
    return Setup{};
}

void X11Cursor::hideCursor() {
    if (!available_) return;
    XFixesHideCursor(connection_.display(), connection_.rootWindow());
    connection_.flush();
}

void X11Cursor::showCursor() {
    if (!available_) return;
    // An unmatched show is a BadMatch error, which our error handler absorbs.
    XFixesShowCursor(connection_.display(), connection_.rootWindow());
    connection_.flush();
}

}  // namespace quorvia
