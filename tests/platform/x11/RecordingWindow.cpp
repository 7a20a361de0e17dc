/*
 * Turns each mouse or wheel event into one line of text appended to events, in the order Qt
 * delivers them.
 */
#include "platform/x11/RecordingWindow.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace quorvia::testing {

void RecordingWindow::record(const char* what, QMouseEvent* event) {
    const char* button = event->button() == Qt::LeftButton ? "left" : event->button() == Qt::RightButton ? "right" : "other";
    // Relative to this window's top left corner and rounded to whole pixels: 40.6 becomes 41.
    const QPoint at = event->position().toPoint();
    events.push_back(std::string(what) + " " + button + " " + std::to_string(at.x()) + "," + std::to_string(at.y()));
}

void RecordingWindow::mousePressEvent(QMouseEvent* event) { record("press", event); }
// Qt sends this in place of the second press, so a double click normally reads press, release,
// doubleClick, release.
void RecordingWindow::mouseDoubleClickEvent(QMouseEvent* event) { record("doubleClick", event); }
void RecordingWindow::mouseReleaseEvent(QMouseEvent* event) { record("release", event); }

void RecordingWindow::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    events.push_back("wheel " + std::to_string(delta.x()) + "," + std::to_string(delta.y()));
}

}  // namespace quorvia::testing
