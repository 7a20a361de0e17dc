// The calibration's full-screen window on Qt: a frameless window in front of everything over the
// touch screen's display, dimming it, with the four targets and the instruction. It takes the
// keyboard so that Escape cancels. Needs a QApplication.
#pragma once

#include <memory>

#include "aids/CalibrationSurface.h"

class QWidget;

namespace quorvia {

class QtCalibrationWindow final : public CalibrationSurface {
public:
    QtCalibrationWindow();
    ~QtCalibrationWindow() override;

    void show(const Rect& screen, std::function<void()> onCancel) override;
    void update(int index, const std::string& message) override;
    void close() override;

    // The window while shown, for tests and pictures.
    QWidget* widget() const;

private:
    class View;
    std::unique_ptr<View> view_;
};

}  // namespace quorvia
