// The cursor port on X11: XFixes hides and shows the pointer for the whole screen, counted per
// client, and the server undoes our hides if the program dies.
#pragma once

#include "events/Cursor.h"
#include "platform/x11/X11Connection.h"

namespace quorvia {

class X11Cursor final : public Cursor {
public:
    // The connection must outlive the cursor.
    explicit X11Cursor(X11Connection& connection);

    // Available when the server has XFixes 4 or later, else "symbols not found".
    Setup enableBackgroundHiding() override;
    void hideCursor() override;
    void showCursor() override;

private:
    X11Connection& connection_;
    bool available_ = false;
};

}  // namespace quorvia
