/*
 * Draws the setup and settings windows into PNG files and ends the process. runRenderUi prepares
 * the platform and the folder, fills the two models with sample data, then builds both windows
 * anew for the light and the dark palette and passes them to render. The first file that fails
 * stops the run.
 */
#include "entry/RenderUi.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/qt/QtSettingsWindow.h"
#include "platform/qt/QtSetupWindow.h"
#include "platform/qt/WindowPalette.h"
#include "platform/x11/X11EventOutput.h"
#include "windows/SettingsModel.h"
#include "windows/SetupModel.h"

namespace quorvia {

namespace {

// The window's content as a user sees it, one pixel per point whatever the screen's scale.
bool render(QWidget& window, const std::filesystem::path& file) {
    // The window has to be shown to be laid out at its real size, but this attribute keeps it off
    // the screen. The events that showing it queues are processed before the size is read.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QCoreApplication::processEvents();
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    // A new QImage holds uninitialised pixels, so the background is filled before the window is
    // drawn over it.
    image.fill(window.palette().color(QPalette::Window));
    {
        // The block ends the painter before the image is saved.
        QPainter painter(&image);
        window.render(&painter);
    }
    window.hide();
    return image.save(QString::fromStdString(file.string()), "PNG");
}

}  // namespace

void runRenderUi(const std::string& folder) {
    const bool noDisplay = std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr;
    // This must come before the QApplication is made, as Qt picks its platform then. A platform
    // the user has already set is kept.
    if (noDisplay && std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::filesystem::path dir = std::filesystem::absolute(folder);
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);  // a folder that cannot be made fails at its first file

    int status = 0;
    {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // are static.
        static int argc = 1;
        static char name[] = "quorvia";
        static char* argv[] = {name, nullptr};
        QApplication application(argc, argv);
        // The same style on every desktop, so the images are the windows without a theme's whims.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

        SetupModel setup;
        SetupModel::State sample;
        sample.accessibility = true;
        sample.touchName = "SiS HID Touch Controller";
        sample.displayName = "PLT2336";
        setup.setState(sample);
        SettingsModel settings{Config{}};
        settings.setUnavailable(&Config::rotate, noRotationReason);

        for (const bool dark : {false, true}) {
            const QPalette palette = windowPalette(dark);
            const std::string suffix = dark ? "-dark.png" : ".png";
            QtSetupWindow setupWindow(setup, palette);
            QtSettingsWindow settingsWindow(settings, {}, palette);
            for (const auto& [window, file] : {std::pair<QWidget*, std::string>{&setupWindow, "setup" + suffix},
                                               std::pair<QWidget*, std::string>{&settingsWindow, "settings" + suffix}}) {
                if (!render(*window, dir / file)) {
                    std::cout << "could not write " << (dir / file).string() << '\n';
                    status = 1;
                    break;
                }
            }
            // The break above leaves only the loop over the two windows; this one ends the loop
            // over the palettes.
            if (status != 0) break;
        }
    }
    if (status == 0) std::cout << "rendered to " << dir.string() << '\n';
    std::cout.flush();
    // std::exit does not destroy local objects, so it stands outside the block: the windows,
    // models and application are gone by now.
    std::exit(status);
}

}  // namespace quorvia
