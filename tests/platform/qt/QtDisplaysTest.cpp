#include "platform/qt/QtDisplays.h"

#include "entry/SessionDisplays.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "events/LogCapture.h"
#include "mapping/DisplayMapper.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Pointer.h"
#include "platform/x11/X11Scale.h"
#include "platform/x11/XvfbServer.h"
#include "platform/x11/Xrandr.h"
#include "settings/Log.h"
#include "support/Needs.h"

// Xlib last: its macros (Status, Bool) break Qt's headers and ours.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace quorvia {
namespace {

const DesktopSession x11Session{DesktopSession::Kind::x11, {}};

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

const Display* named(const std::vector<Display>& list, const std::string& name) {
    for (const Display& d : list) {
        if (d.name == name) return &d;
    }
    return nullptr;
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

TEST(QtDisplaysTest, ListsQtScreensInOrderWithGeometry) {
    QGuiApplication* app = guiApplication();
    if (app == nullptr) GTEST_SKIP() << "another test made a non-GUI application";
    std::vector<Display> list = QtDisplays().displays();
    ASSERT_EQ(list.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QScreen* screen = QGuiApplication::screens()[static_cast<int>(i)];
        EXPECT_EQ(list[i].name, screen->name().toStdString());
        EXPECT_EQ(list[i].id, QtDisplays::idFor(list[i].name));
        EXPECT_EQ(list[i].bounds.x, screen->geometry().x());
        // Off X11 Qt's size cannot be told from the one it makes up from the DPI.
        EXPECT_GT(screen->physicalSize().width(), 0);
        EXPECT_EQ(list[i].physicalSizeMM, SizeMM{});
        EXPECT_EQ(QtDisplays::screenFor(list[i]), screen);
    }
    // The offscreen platform decides the order itself; look the two screens up by name.
    const Display* panel = named(list, "eDP-1");
    const Display* monitor = named(list, "HDMI-1");
    if (list.size() != 2 || panel == nullptr || monitor == nullptr) GTEST_SKIP() << "screens not from our configuration";
    EXPECT_TRUE(panel->builtIn);
    EXPECT_FALSE(monitor->builtIn);
    EXPECT_EQ(monitor->bounds, (Rect{1440, 0, 1920, 1080}));

    // The mapper skips the panel and lands on the external monitor.
    logToFile = false;
    QtDisplays port;
    DisplayMapper mapper(Config{}, port);
    EXPECT_EQ(mapper.displayID, QtDisplays::idFor("HDMI-1"));
    EXPECT_EQ(mapper.point({0, 4095, 0}), (Point{1440 + 1919, 0}));
}

// Qt on a private Xvfb of 3840 x 1080 pixels, whose one output ("screen") reports no physical
// size. Qt shows windows on one display per application, so each test makes its own; a test
// program whose other tests already made an application skips.
class QtDisplaysOnX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        QUORVIA_NEEDS(testing::XvfbServer::installed(), "Xvfb");
        ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
        if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "another test made the application";
    }

    // Starts Qt on the server, at `scale` device pixels per device-independent pixel.
    void startQt(const char* scale = "1") {
        arguments = {"quorvia_platform_tests", "-platform", "xcb", "-display", server.name()};
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        argc = static_cast<int>(arguments.size());
        ::setenv("QT_SCALE_FACTOR", scale, 1);
        application = std::make_unique<QGuiApplication>(argc, argv.data());
        ::unsetenv("QT_SCALE_FACTOR");
    }

    // The mapper's choice on this server, for a touch screen of `touchSizeMM`.
    std::string choice(const Config& config, std::optional<SizeMM> touchSizeMM) {
        QtDisplays port = sessionDisplays(x11Session);
        DisplayMapper mapper(config, port);
        mapper.touchSizeMM = touchSizeMM;
        logs.lines.clear();
        mapper.refresh();
        return logs.lines.empty() ? std::string() : logs.lines.back();
    }

    test::LogCapture logs;
    testing::XvfbServer server{"3840x1080"};
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    int argc = 0;  // Qt keeps a reference to it
    std::unique_ptr<QGuiApplication> application;
};

TEST_F(QtDisplaysOnX11Test, SizeQtMakesUpFromTheDpiCountsAsUnknown) {
    startQt();
    const std::vector<Display> list = sessionDisplays(x11Session).displays();
    ASSERT_EQ(list.size(), 1u);
    const QSizeF madeUp = QGuiApplication::primaryScreen()->physicalSize();
    EXPECT_GT(madeUp.width(), 0) << "Qt makes a size up";
    EXPECT_EQ(list[0], (Display{QtDisplays::idFor("screen"), "screen", false, {}, {0, 0, 3840, 1080}}));

    // A touch screen of exactly the made-up size still finds no size match.
    EXPECT_EQ(choice(Config{}, SizeMM{madeUp.width(), madeUp.height()}),
              "touch display: screen (only external display) id=" + std::to_string(list[0].id) +
                  " bounds=(0.0, 0.0, 3840.0, 1080.0)");
}

TEST_F(QtDisplaysOnX11Test, MonitorsCarryTheirOwnSizesAndPointBoundsFromMapperToRootWindow) {
    QUORVIA_NEEDS(testing::Xrandr::installed(), "xrandr (x11-xserver-utils)");
    ASSERT_TRUE(testing::Xrandr::setMonitor(server.name(), "OTHER", 1920, 600, 1080, 340, 0, 0));
    ASSERT_TRUE(testing::Xrandr::setMonitor(server.name(), "TOUCH", 1920, 527, 1080, 296, 1920, 0));
    ASSERT_TRUE(testing::Xrandr::setMonitor(server.name(), "SQUASHED", 1920, 527, 1080, 100, 0, 0));
    startQt("2");
    EXPECT_EQ(X11Scale::pixelsPerPoint(), 2);

    const std::vector<Display> list = sessionDisplays(x11Session).displays();
    const Display* other = named(list, "OTHER");
    const Display* touch = named(list, "TOUCH");
    const Display* squashed = named(list, "SQUASHED");
    ASSERT_TRUE(other != nullptr && touch != nullptr && squashed != nullptr);
    EXPECT_EQ(other->physicalSizeMM, (SizeMM{600, 340}));
    EXPECT_EQ(touch->physicalSizeMM, (SizeMM{527, 296}));
    EXPECT_EQ(squashed->physicalSizeMM, SizeMM{}) << "a size far from the picture's shape is not believed";
    // Points: the root window's pixels halved, the corner included (Qt keeps that in pixels).
    EXPECT_EQ(other->bounds, (Rect{0, 0, 960, 540}));
    EXPECT_EQ(touch->bounds, (Rect{960, 0, 960, 540}));

    // The touch screen's size picks its monitor over the one first in line; its far corner lands
    // on the monitor's last pixel through a pointer at the desktop's scale.
    QtDisplays port = sessionDisplays(x11Session);
    DisplayMapper mapper(Config{}, port);
    mapper.touchSizeMM = SizeMM{527, 296};
    mapper.refresh();
    ASSERT_EQ(mapper.displayID, touch->id);
    const std::optional<Point> corner = mapper.point({0, 4095, 4095});
    ASSERT_TRUE(corner);
    EXPECT_EQ(*corner, (Point{960 + 959, 539}));
    const std::unique_ptr<X11Connection> connection = X11Connection::open(server.name());
    ASSERT_NE(connection, nullptr);
    X11Pointer(*connection).warp(*corner);
    connection->sync();
    EXPECT_EQ(X11Pointer(*connection, 1).location(), (Point{1920 + 1918, 1078}));
}

// An EDID of 128 bytes whose only descriptor is the monitor's name.
std::array<unsigned char, 128> edidNaming(const std::string& model) {
    std::array<unsigned char, 128> edid{0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    edid[18] = 1;  // version 1.4
    edid[19] = 4;
    const std::array<unsigned char, 10> srgb{0xee, 0x91, 0xa3, 0x54, 0x4c, 0x99, 0x26, 0x0f, 0x50, 0x54};
    std::copy(srgb.begin(), srgb.end(), &edid[25]);  // colour primaries, which Qt reads too
    unsigned char* descriptor = &edid[72];
    descriptor[3] = 0xfc;  // display product name: up to 13 characters, a line feed after a shorter one
    std::fill(descriptor + 5, descriptor + 18, ' ');
    std::copy(model.begin(), model.end(), descriptor + 5);
    if (model.size() < 13) descriptor[5 + model.size()] = '\n';
    unsigned sum = 0;
    for (std::size_t i = 0; i < 127; ++i) sum += edid[i];
    edid[127] = static_cast<unsigned char>(256 - sum % 256);
    return edid;
}

TEST_F(QtDisplaysOnX11Test, DisplayIsNamedAfterTheModelItsMonitorGives) {
    {
        const std::unique_ptr<::Display, decltype(&XCloseDisplay)> x(XOpenDisplay(server.name().c_str()), &XCloseDisplay);
        ASSERT_NE(x, nullptr);
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x.get(), DefaultRootWindow(x.get()));
        ASSERT_TRUE(resources != nullptr && resources->noutput == 1);
        const std::array<unsigned char, 128> edid = edidNaming("QV Touch 24");
        XRRChangeOutputProperty(x.get(), resources->outputs[0], XInternAtom(x.get(), "EDID", False), XA_INTEGER, 8,
                                PropModeReplace, edid.data(), static_cast<int>(edid.size()));
        XRRFreeScreenResources(resources);
        XSync(x.get(), False);
    }
    startQt();
    const std::vector<Display> list = sessionDisplays(x11Session).displays();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "QV Touch 24");
    EXPECT_EQ(list[0].id, QtDisplays::idFor("screen")) << "the identifier stays with the connector";

    Config config;
    config.displayName = "qv touch";
    EXPECT_EQ(choice(config, std::nullopt), "touch display: QV Touch 24 (chosen in settings) id=" +
                                                std::to_string(list[0].id) + " bounds=(0.0, 0.0, 3840.0, 1080.0)");
}

}  // namespace
}  // namespace quorvia
