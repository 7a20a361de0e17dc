// A widget application on Qt's offscreen platform, for tests of windows that need no display.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

namespace quorvia::testing {

// Makes the application when the test program has none yet (each test runs in a process of its
// own under ctest). Nothing, and a failure, when another test made one without widgets.
inline std::unique_ptr<QApplication> offscreenWidgets() {
    if (QCoreApplication::instance() == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "quorvia_platform_tests";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        ADD_FAILURE() << "another test made a non-widget application; run each test on its own";
    }
    return nullptr;
}

}  // namespace quorvia::testing
