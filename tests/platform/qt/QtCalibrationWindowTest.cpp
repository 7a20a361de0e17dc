// The calibration window as drawn: the dimmed screen, the current target in orange, the others
// faint, the instruction; Escape cancels.
#include "platform/qt/QtCalibrationWindow.h"
#include "platform/qt/OffscreenWidgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <memory>

namespace quorvia {
namespace {

// Renders the calibration window into an image without a display, samples single pixels to tell
// the target states apart, then sends key events straight to the widget. The fixture holds the
// application, so it outlives the window each test makes.
class QtCalibrationWindowTest : public ::testing::Test {
protected:
    void SetUp() override { application = testing::offscreenWidgets(); }
    // Null when the test program already had an application; the window then uses that one.
    std::unique_ptr<QApplication> application;
};

TEST_F(QtCalibrationWindowTest, DrawsTheCurrentTargetInOrangeOverTheDimmedScreenAndEscapeCancels) {
    QtCalibrationWindow window;
    int cancels = 0;
    window.show({0, 0, 800, 600}, [&] { ++cancels; });
    window.update(1, "Tap the centre of the orange target (2 of 4)\nPress Esc to cancel");
    ASSERT_NE(window.widget(), nullptr);
    EXPECT_EQ(window.widget()->geometry(), QRect(0, 0, 800, 600));
    const QImage image = window.widget()->grab().toImage();
    // Saved before the colour checks, so a failing run still leaves its picture.
    if (const char* keep = std::getenv("QUORVIA_KEEP_PICTURE")) image.save(keep);

    const auto at = [&](double x, double y) { return image.pixelColor(static_cast<int>(x), static_cast<int>(y)); };
    // On each target's cross, away from the circle: current (1) orange, done (0) and to come (2) grey.
    const QColor current = at(0.9 * 800 + 30, 0.1 * 600);
    EXPECT_GT(current.red(), 200);
    EXPECT_LT(current.blue(), 80);
    EXPECT_GT(current.green(), 90);
    EXPECT_LT(current.green(), 180);
    const QColor done = at(0.1 * 800 + 30, 0.1 * 600);
    const QColor toCome = at(0.9 * 800 + 30, 0.9 * 600);
    EXPECT_EQ(done.red(), done.blue());
    EXPECT_GT(done.alpha(), toCome.alpha()) << "a target done is brighter than one to come";
    const QColor background = at(200, 450);
    // The mask drops the alpha byte, which is checked separately below.
    EXPECT_EQ(background.rgb() & 0xffffff, 0u);
    EXPECT_NEAR(background.alphaF(), 0.82, 0.01);

    // Sent first, so a count of one at the end also proves that an ordinary key does not cancel.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(window.widget(), &other);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window.widget(), &escape);
    EXPECT_EQ(cancels, 1);
    window.close();
    EXPECT_FALSE(window.widget()->isVisible());
}

}  // namespace
}  // namespace quorvia
