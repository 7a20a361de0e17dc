// quorvia-touch-classify SYSPATH: the udev helper. Prints QUORVIA_TOUCHSCREEN=1 (for udev's
// IMPORT{program}) when the hidraw or input event node at SYSPATH belongs to a touch screen that
// this build drives, and nothing otherwise; the status is 0 either way and 2 on bad usage.
//
// It links only the HID parser and the product identity: no Qt, no udev library, no log file.
#include <cstdio>

#include "input/TouchClassifier.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quorvia-touch-classify SYSPATH\n", stderr);
        return 2;
    }
    if (quorvia::TouchClassifier().drives(argv[1])) std::fputs("QUORVIA_TOUCHSCREEN=1\n", stdout);
    return 0;
}
