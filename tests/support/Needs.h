// A test that needs part of the machine (a display, udevadm, umockdev) skips on a developer's
// machine that lacks it, and fails in CI, where .ci/run installs and starts everything.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#define QUORVIA_NEEDS(available, what)                                                   \
    do {                                                                                 \
        if (!(available)) {                                                              \
            if (std::getenv("CI") != nullptr) FAIL() << "CI must provide " << (what);    \
            GTEST_SKIP() << "needs " << (what);                                          \
        }                                                                                \
    } while (false)
