// The cursor port: hides and shows the pointer on the desktop, counted.
//
// Hiding is counted: every hideCursor() must be matched by a showCursor() before the pointer is
// visible again.
#pragma once

#include <cstdint>

namespace quorvia {

class Cursor {
public:
    // Outcome of preparing to hide the pointer while another application is active.
    struct Setup {
        enum class Result {
            available,        // hiding works
            symbolsNotFound,  // the platform facility is missing
            refused,          // the facility said no; `error` holds its code
        };
        Result result = Result::available;
        std::int32_t error = 0;
    };

    virtual ~Cursor() = default;

    // Lets a background program hide the pointer. Called once, before any hide.
    virtual Setup enableBackgroundHiding() = 0;
    virtual void hideCursor() = 0;
    virtual void showCursor() = 0;
};

}  // namespace quorvia
