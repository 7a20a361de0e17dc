// The setup window: the three steps with their check marks and buttons, which touch screen
// drives which display, and a footer button that reads "Done" once every step is. A dialog, so
// Return presses that button and Escape closes the window like its close box.
#pragma once

#include <QDialog>

#include "windows/SetupModel.h"

class QLabel;
class QPushButton;

namespace quorvia {

class Symbol;

class QtSetupWindow final : public QDialog {
public:
    QtSetupWindow(SetupModel& model, const QPalette& palette, QWidget* parent = nullptr);

    // The window is closed or hidden, however it happened: the model stops polling.
    void done(int result) override;

    QPushButton* footerButton() const { return footer_; }
    // Under "Install Access Rule" after it failed: why, and the command to run instead.
    QLabel* accessAdvice() const { return accessAdvice_; }
    QLabel* accessCommand() const { return accessCommand_; }

private:
    struct Step {
        Symbol* mark = nullptr;
        QWidget* action = nullptr;
    };
    QWidget* step(Step& step, const QString& title, const QString& detail, QWidget* action);
    void showState();

    SetupModel& model_;
    Step accessibility_;
    Step access_;
    Step autoStart_;
    Symbol* statusSymbol_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* footer_ = nullptr;
    QLabel* accessAdvice_ = nullptr;
    QLabel* accessCommand_ = nullptr;
    Subscription subscription_;
};

}  // namespace quorvia
