/*
 * Builds a scrolling column of switches and sliders from the settings model's section list and
 * keeps it in step with the model. Building a control does two things: it connects the control's
 * signal to a write into the model, and it appends a binder that sets the control from a config
 * record. A user's change goes from the control to the model, whose observer calls showConfig(),
 * which runs every binder. The updating_ flag breaks that circle. The constructor adds all rows
 * before the first showConfig(), since only controls with a binder by then get filled.
 */
#include "platform/qt/QtSettingsWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/qt/Switch.h"
#include "platform/qt/WindowParts.h"
#include "settings/Brand.h"

namespace quorvia {

namespace {

// Slider positions per range: fine enough that every value text the slider can show is reachable.
constexpr int sliderSteps = 1000;

// A view need not end in a null byte, so its length is passed along with the pointer.
QString text(std::string_view view) { return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())); }

// Maps a value to a position from 0 to sliderSteps, the reverse of the sum in the slider's
// valueChanged handler. In a range of 0.5 to 2.5, the value 1.0 gives the fraction 0.25 and
// position 250. A value outside the range puts the handle at the nearer end.
int sliderPosition(const SettingsModel::Slider& slider, double value) {
    const double fraction = (value - slider.minimum) / (slider.maximum - slider.minimum);
    // A range of zero width divides by zero, and a NaN value stays NaN. Both end here, because
    // lround has no defined result for NaN.
    if (!std::isfinite(fraction)) return 0;
    return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * sliderSteps));
}

// The stretch between title and control takes the spare width, so titles line up on the left and
// controls on the right whatever the title's length. The layout makes all the given widgets
// children of the returned one.
QWidget* row(QWidget* title, QWidget* control, QWidget* value = nullptr) {
    auto* widget = new QWidget;
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(12, 7, 12, 7);
    line->setSpacing(10);
    line->addWidget(title, 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(control, 0, Qt::AlignVCenter);
    if (value != nullptr) line->addWidget(value, 0, Qt::AlignVCenter);
    widget->setMinimumHeight(38);
    return widget;
}

QLabel* header(std::string_view title) {
    QLabel* label = boldLabel(text(title));
    label->setContentsMargins(4, 16, 0, 6);
    return label;
}

}  // namespace

// The model is kept by reference and used by the callbacks, so it must outlive the window. The
// actions may be left empty; each is tested before it is called.
QtSettingsWindow::QtSettingsWindow(SettingsModel& model, Actions actions, const QPalette& palette, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), actions_(std::move(actions)) {
    setWindowTitle(QString::fromStdString(Brand::name() + " Settings"));
    setPalette(palette);
    setAutoFillBackground(true);
    // A fixed size tells the window manager the window cannot be resized.
    setFixedSize(SettingsModel::width, SettingsModel::height);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so rows reach the right edge and no sideways
    // scrolling is needed.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(0);
    for (const SettingsModel::Section& s : SettingsModel::sections()) {
        column->addWidget(header(s.header));
        column->addWidget(section(s));
    }
    column->addWidget(header(SettingsModel::buttonsHeader));
    column->addWidget(buttonsSection());
    QLabel* version = secondaryLabel(QString::fromStdString(SettingsModel::versionLine()), 0.9);
    version->setContentsMargins(4, 8, 0, 0);
    column->addWidget(version);
    // Takes the spare height when the rows are shorter than the viewport, so they stay together at
    // the top.
    column->addStretch(1);
    scroll_->setWidget(content);
    scroll_->viewport()->setAutoFillBackground(false);

    // The keys the status menu shows for Quit, and the desktop's usual one for closing a window.
    auto* quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this);
    QObject::connect(quit, &QShortcut::activated, this, [this] {
        if (actions_.quit) actions_.quit();
    });
    auto* closeKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+W")), this);
    QObject::connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    // Fills the controls from the current record; the subscription then repeats this for each
    // later change.
    showConfig();
    subscription_ = model_.observe([this] { showConfig(); });
}

// Adds one row and one binder per control. The binders keep plain pointers to the widgets made
// here, so a row must not be deleted while the window still shows configs.
QWidget* QtSettingsWindow::section(const SettingsModel::Section& section) {
    auto* group = new GroupBox;
    for (const SettingsModel::Control& control : section.controls) {
        if (const auto* toggle = std::get_if<SettingsModel::Toggle>(&control)) {
            auto* title = new QLabel(text(toggle->title));
            auto* on = new Switch;
            on->setAccessibleName(title->text());
            title->setBuddy(on);
            // The callbacks run long after this function returns, so they hold their own copy
            // instead of a reference into the section.
            const SettingsModel::Toggle bound = *toggle;
            QObject::connect(on, &QAbstractButton::toggled, this, [this, bound](bool checked) {
                // Setting the switch from a binder emits toggled just as a click does; the flag
                // tells the two apart.
                if (!updating_) model_.setToggle(bound, checked);
            });
            // The title, and under it why the switch is greyed when this desktop cannot do it.
            auto* titles = new QWidget;
            auto* stack = new QVBoxLayout(titles);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(1);
            stack->addWidget(title);
            QLabel* why = secondaryLabel(QString(), 0.85);
            stack->addWidget(why);
            binders_.push_back([this, on, title, why, bound](const Config& config) {
                // Asked again on each pass, so a feature that becomes available is enabled at the
                // next change of the model.
                const std::optional<std::string> reason = model_.unavailable(bound.field);
                on->setEnabled(!reason);
                title->setEnabled(!reason);
                // An unavailable feature shows as off even if the record says on. Nothing is
                // written back during the pass, so the stored choice survives and shows again once
                // the feature is available.
                on->setChecked(!reason && config.*bound.field);
                why->setText(reason ? QStringLiteral("Unavailable: ") + QString::fromStdString(*reason) : QString());
                why->setVisible(reason.has_value());
                // Gives a screen reader the same explanation that is shown under the title.
                on->setAccessibleDescription(why->text());
            });
            group->addRow(row(titles, on));
        } else {
            const auto& slider = std::get<SettingsModel::Slider>(control);
            auto* title = new QLabel(text(slider.title));
            auto* bar = new QSlider(Qt::Horizontal);
            bar->setRange(0, sliderSteps);
            // An arrow key moves 10 of 1000 positions, one percent of the range, and a page step
            // moves ten percent.
            bar->setSingleStep(sliderSteps / 100);
            bar->setPageStep(sliderSteps / 10);
            bar->setFixedWidth(SettingsModel::sliderWidth);
            bar->setAccessibleName(title->text());
            title->setBuddy(bar);
            auto* value = new QLabel;
            value->setFixedWidth(SettingsModel::valueWidth);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setForegroundRole(QPalette::PlaceholderText);
            const SettingsModel::Slider bound = slider;
            QObject::connect(bar, &QSlider::valueChanged, this, [this, bound](int position) {
                if (updating_) return;
                // Position 250 in a range of 0.5 to 2.5 gives 0.5 + 2.0 * 250 / 1000 = 1.0. The
                // multiplication comes first, so no integer division cuts the fraction off.
                model_.setSlider(bound, bound.minimum + (bound.maximum - bound.minimum) * position / sliderSteps);
            });
            binders_.push_back([bar, value, bound](const Config& config) {
                const double current = config.*bound.field;
                // During a drag this runs as an answer to the user's own change. Unless the model
                // alters the value, it rounds back to the position it came from, so the handle
                // does not jump. The text beside it is made from the record's value, not from the
                // rounded position.
                bar->setValue(sliderPosition(bound, current));
                value->setText(QString::fromStdString(SettingsModel::valueText(bound, current)));
            });
            group->addRow(row(title, bar, value));
        }
    }
    return group;
}

QWidget* QtSettingsWindow::buttonsSection() {
    auto* group = new GroupBox;
    auto* buttons = new QWidget;
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(8);
    auto* calibrate = new QPushButton(QStringLiteral("Calibrate\u2026"));
    auto* openLog = new QPushButton(QStringLiteral("Open Log"));
    auto* reset = new QPushButton(QStringLiteral("Reset to Defaults"));
    for (QPushButton* button : {calibrate, openLog, reset}) button->setAutoDefault(false);
    QObject::connect(calibrate, &QPushButton::clicked, this, [this] {
        if (actions_.calibrate) actions_.calibrate();
    });
    QObject::connect(openLog, &QPushButton::clicked, this, [this] {
        if (actions_.openLog) actions_.openLog();
    });
    // Touches no control itself: the new record comes back through the observer and showConfig().
    QObject::connect(reset, &QPushButton::clicked, this, [this] { model_.resetToDefaults(); });
    line->addWidget(calibrate);
    line->addWidget(openLog);
    line->addStretch(1);
    line->addWidget(reset);
    group->addRow(buttons);
    return group;
}

// Runs every binder with writing back switched off. The guard works because the controls' signals
// are delivered directly, while the flag is still set; a queued connection would arrive after it
// is cleared and write to the model.
void QtSettingsWindow::showConfig() {
    updating_ = true;
    for (const auto& bind : binders_) bind(model_.config());
    updating_ = false;
}

}  // namespace quorvia
