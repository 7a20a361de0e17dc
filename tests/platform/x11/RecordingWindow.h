// A plain Qt window that writes down the mouse events Qt hands it, one line each ("press left
// 40,30", "doubleClick left 40,30", "wheel 0,120"), so a test sees what an application sees.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace quorvia::testing {

class RecordingWindow final : public QWidget {
public:
    std::vector<std::string> events;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void record(const char* what, QMouseEvent* event);
};

}  // namespace quorvia::testing
