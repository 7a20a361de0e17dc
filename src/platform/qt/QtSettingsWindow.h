// The settings window: every control of the settings model, grouped by section, bound to the
// model's record. The window keeps no state of its own: each control writes a new record to the
// model, and each change of the model sets every control again.
#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "windows/SettingsModel.h"

class QAbstractButton;
class QScrollArea;

namespace quorvia {

class QtSettingsWindow final : public QWidget {
public:
    struct Actions {
        std::function<void()> calibrate;
        std::function<void()> openLog;
        // Ctrl+Q, as the status menu's "Quit" shows it.
        std::function<void()> quit;
    };

    QtSettingsWindow(SettingsModel& model, Actions actions, const QPalette& palette, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return scroll_; }

private:
    QWidget* section(const SettingsModel::Section& section);
    QWidget* buttonsSection();
    void showConfig();

    SettingsModel& model_;
    Actions actions_;
    QScrollArea* scroll_ = nullptr;
    // Sets one control from the record; runs while `updating_` so the control writes nothing back.
    std::vector<std::function<void(const Config&)>> binders_;
    bool updating_ = false;
    Subscription subscription_;
};

}  // namespace quorvia
