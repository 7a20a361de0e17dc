#include "platform/qt/QtDisplays.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "mapping/DisplayMapper.h"
#include "settings/Log.h"

namespace quorvia {
namespace {

// One GUI application for the whole test program, on the offscreen platform with two made-up
// screens: a laptop panel and an external monitor to its right.
QGuiApplication* guiApplication() {
    // Another test of this program may have made the application already; use whatever exists.
    if (QCoreApplication::instance() != nullptr) return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const std::string config = (std::filesystem::temp_directory_path() /
                                ("quorvia-screens-" + std::to_string(::getpid()) + ".json")).string();
    std::ofstream(config) << R"({"screens": [
        {"name": "eDP-1", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 100, "logicalBaseDpi": 100},
        {"name": "HDMI-1", "x": 1440, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 100, "logicalBaseDpi": 100}
    ]})";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    static int argc = 1;
    static char name[] = "quorvia_platform_tests";
    static char* argv[] = {name, nullptr};
    auto* app = new QGuiApplication(argc, argv);  // lives as long as the test program
    std::error_code ignored;
    std::filesystem::remove(config, ignored);  // read while the platform started
    return app;
}

TEST(QtDisplaysTest, RecognisesLaptopPanelsByOutputName) {
    for (const char* name : {"eDP-1", "eDP1", "LVDS-1", "DSI-1", "edp-2"}) EXPECT_TRUE(QtDisplays::isBuiltIn(name)) << name;
    for (const char* name : {"HDMI-1", "DP-1", "DVI-D-0", "VGA-1", "", "ed", "offscreen"})
        EXPECT_FALSE(QtDisplays::isBuiltIn(name)) << name;
}

TEST(QtDisplaysTest, IdentifiersAreStablePerOutputAndNeverZero) {
    EXPECT_EQ(QtDisplays::idFor("HDMI-1"), QtDisplays::idFor("HDMI-1"));
    EXPECT_NE(QtDisplays::idFor("HDMI-1"), QtDisplays::idFor("HDMI-2"));
    EXPECT_NE(QtDisplays::idFor(""), 0u);
}

TEST(QtDisplaysTest, ListsQtScreensInOrderWithGeometryAndSize) {
    QGuiApplication* app = guiApplication();
    if (app == nullptr) GTEST_SKIP() << "another test made a non-GUI application";
    std::vector<Display> list = QtDisplays().displays();
    ASSERT_EQ(list.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QScreen* screen = QGuiApplication::screens()[static_cast<int>(i)];
        EXPECT_EQ(list[i].name, screen->name().toStdString());
        EXPECT_EQ(list[i].id, QtDisplays::idFor(list[i].name));
        EXPECT_EQ(list[i].bounds.x, screen->geometry().x());
        EXPECT_DOUBLE_EQ(list[i].physicalSizeMM.width, screen->physicalSize().width());
        EXPECT_EQ(QtDisplays::screenFor(list[i]), screen);
    }
    // The offscreen platform decides the order itself; look the two screens up by name.
    auto named = [&](const std::string& name) -> const Display* {
        for (const Display& d : list) {
            if (d.name == name) return &d;
        }
        return nullptr;
    };
    const Display* panel = named("eDP-1");
    const Display* monitor = named("HDMI-1");
    if (list.size() != 2 || panel == nullptr || monitor == nullptr) GTEST_SKIP() << "screens not from our configuration";
    EXPECT_TRUE(panel->builtIn);
    EXPECT_FALSE(monitor->builtIn);
    EXPECT_EQ(monitor->bounds, (Rect{1440, 0, 1920, 1080}));
    EXPECT_GT(monitor->physicalSizeMM.width, 0);

    // The mapper skips the panel and lands on the external monitor.
    logToFile = false;
    QtDisplays port;
    DisplayMapper mapper(Config{}, port);
    EXPECT_EQ(mapper.displayID, QtDisplays::idFor("HDMI-1"));
    EXPECT_EQ(mapper.point({0, 4095, 0}), (Point{1440 + 1919, 0}));
}

}  // namespace
}  // namespace quorvia
