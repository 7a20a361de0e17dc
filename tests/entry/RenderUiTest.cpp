// --render-ui run as a user runs it, without a display: four PNGs of the windows' sizes, light
// before dark, with real glyphs and the sample data drawn; an unwritable folder is a failure.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <optional>
#include <string>

#include "entry/EntryTestSupport.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;
using testing::runQuorvia;
using testing::TempDir;

// Runs without a display, as on a build server.
class RenderUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }

    // The bounding box of the pixels of one colour, and how many there are.
    static std::pair<QRect, int> pixelsOf(const QImage& image, QColor colour) {
        QRect box;
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).rgb() != colour.rgb()) continue;
                box |= QRect(x, y, 1, 1);
                ++count;
            }
        }
        return {box, count};
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(RenderUiTest, WritesFourImagesLightBeforeDarkIntoAFolderItMakes) {
    TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "not" / "yet";
    const auto result = runQuorvia({"--render-ui", folder.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "rendered to " + folder.string() + "\n");
    // Qt says so on standard error when it finds no font and draws boxes.
    EXPECT_EQ(result.err.find("font"), std::string::npos) << result.err;

    const char* names[] = {"setup.png", "settings.png", "setup-dark.png", "settings-dark.png"};
    std::optional<fs::file_time_type> previous;
    QSize setupSize;
    for (const char* name : names) {
        const fs::path file = folder / name;
        ASSERT_TRUE(fs::exists(file)) << name;
        if (previous) {
            EXPECT_LE(*previous, fs::last_write_time(file)) << name << " written out of order";
        }
        previous = fs::last_write_time(file);
        const QImage image(QString::fromStdString(file.string()));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.width(), 520) << name;
        if (std::string(name).starts_with("settings")) {
            EXPECT_EQ(image.height(), 720) << name;
        } else if (setupSize.isEmpty()) {
            setupSize = image.size();
            EXPECT_GT(image.height(), 300);
        } else {
            EXPECT_EQ(image.size(), setupSize) << "dark differs from light in colour only";
        }
    }
}

TEST_F(RenderUiTest, SetupImageShowsTheSampleWithAccessibilityDoneAndAScreenConnected) {
    TempDir dir;
    ASSERT_EQ(runQuorvia({"--render-ui", dir.path()}).status, 0);
    struct Row {
        const char* file;
        QColor done;
        QColor accent;
    };
    for (const Row& row : {Row{"setup.png", QColor(0x26, 0xa2, 0x69), QColor(0x1c, 0x71, 0xd8)},
                           Row{"setup-dark.png", QColor(0x33, 0xd1, 0x7a), QColor(0x35, 0x84, 0xe4)}}) {
        const QImage image(QString::fromStdString(dir.path() + "/" + row.file));
        ASSERT_FALSE(image.isNull()) << row.file;
        // One ticked step: a single green disc of 22 points near the top, not three.
        const auto [tick, tickPixels] = pixelsOf(image, row.done);
        EXPECT_GT(tickPixels, 200) << row.file;
        EXPECT_LE(tick.width(), 22) << row.file;
        EXPECT_LE(tick.height(), 22) << row.file;
        // The touch screen's hand in the accent colour, low in the window (the cable would be grey).
        const auto [hand, handPixels] = pixelsOf(image, row.accent);
        EXPECT_GT(handPixels, 40) << row.file;
        EXPECT_GT(hand.top(), image.height() / 2) << row.file;
    }
}

TEST_F(RenderUiTest, AFolderThatCannotBeWrittenFailsNamingTheFile) {
    TempDir dir;
    const fs::path blocked = fs::path(dir.path()) / "a-file";
    std::ofstream(blocked) << "not a folder";
    const auto result = runQuorvia({"--render-ui", (blocked / "out").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "could not write " + (blocked / "out" / "setup.png").string() + "\n");
}

}  // namespace
}  // namespace quorvia
