/*
 * Builds the setup dialog once, then redraws its changeable parts from the setup model's state.
 * The step buttons only call the model; its observer runs showState(), which sets the marks, hides
 * the actions of finished steps, updates advice and status, and fits the height. Each Step has to
 * be filled by step() before showState() first runs, since that follows its pointers without a
 * test. Closing passes through done(), which tells the model.
 */
#include "platform/qt/QtSetupWindow.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/HandIcon.h"
#include "platform/qt/Symbol.h"
#include "platform/qt/WindowParts.h"
#include "settings/Brand.h"

namespace quorvia {

namespace {

constexpr int inset = 24;
constexpr int spacing = 20;

// Clicks stop reaching the action once `context` is destroyed, so an action that captures the
// window is tied to the window's life.
QPushButton* button(const QString& title, QObject* context, std::function<void()> action) {
    auto* pushButton = new QPushButton(title);
    // Inside a dialog a push button is auto-default, and Return would press whichever one has the
    // focus. Switching that off leaves Return to the footer button.
    pushButton->setAutoDefault(false);
    QObject::connect(pushButton, &QPushButton::clicked, context, std::move(action));
    return pushButton;
}

// A button alone at the leading edge, as a step's action.
QWidget* leading(QWidget* content) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 2, 0, 0);
    line->addWidget(content);
    line->addStretch(1);
    return holder;
}

}  // namespace

// The model is kept by reference and used by every button, so it must outlive the window.
QtSetupWindow::QtSetupWindow(SetupModel& model, const QPalette& palette, QWidget* parent)
    : QDialog(parent), model_(model) {
    const QString name = QString::fromStdString(Brand::name());
    setWindowTitle(name + QStringLiteral(" Setup"));
    setPalette(palette);
    setAutoFillBackground(true);
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(spacing);

    // Header: the icon beside the welcome.
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    auto* icon = new QLabel;
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = handIcon().pixmap(qRound(56 * ratio), qRound(56 * ratio));
    pixmap.setDevicePixelRatio(ratio);
    icon->setPixmap(pixmap);
    icon->setFixedSize(56, 56);
    auto* welcome = new QVBoxLayout;
    welcome->setSpacing(2);
    welcome->addStretch(1);
    welcome->addWidget(boldLabel(QStringLiteral("Welcome to ") + name, 1.45));
    welcome->addWidget(
        secondaryLabel(QStringLiteral("Three quick steps and your touch screen works like a tablet.")));
    welcome->addStretch(1);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    header->addLayout(welcome, 1);
    column->addLayout(header);

    column->addWidget(step(accessibility_, QStringLiteral("1. Turn on accessibility"),
                           QStringLiteral("Lets ") + name +
                               QStringLiteral(" see what lies under your finger, so one-finger swipes scroll and "
                                              "the keyboard appears in text fields."),
                           leading(button(QStringLiteral("Turn On Accessibility"), this,
                                          [this] { model_.turnOnAccessibility(); }))));
    // Under the button, when it could not install the rule: why, and the command to run instead.
    auto* accessAction = new QWidget;
    // The button, the advice and the command share one widget, which becomes the step's action.
    // Finishing the step therefore hides all three at once.
    auto* accessColumn = new QVBoxLayout(accessAction);
    accessColumn->setContentsMargins(0, 0, 0, 0);
    accessColumn->setSpacing(6);
    accessColumn->addWidget(
        leading(button(QStringLiteral("Install Access Rule"), this, [this] { model_.installAccessRule(); })));
    accessAdvice_ = new QLabel;
    accessAdvice_->setWordWrap(true);
    accessColumn->addWidget(accessAdvice_);
    accessCommand_ = new QLabel;
    accessCommand_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Lets the user select the command and copy it into a terminal.
    accessCommand_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Shows the command literally; with automatic detection, characters that look like markup
    // would be interpreted.
    accessCommand_->setTextFormat(Qt::PlainText);
    accessColumn->addWidget(accessCommand_);
    column->addWidget(step(access_, QStringLiteral("2. Allow touch screen access"),
                           QStringLiteral("Lets ") + name +
                               QStringLiteral(" read the touch screen and notice when you use a real mouse."),
                           accessAction));
    column->addWidget(step(autoStart_, QStringLiteral("3. Start when a touch screen is plugged in"),
                           name + QStringLiteral(" runs only while a touch screen is connected."),
                           leading(button(QStringLiteral("Turn On"), this, [this] { model_.turnOnAutoStart(); }))));

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    statusSymbol_ = new Symbol(Symbol::Kind::cable, 20);
    status_ = new QLabel;
    status_->setWordWrap(true);
    statusRow->addWidget(statusSymbol_, 0, Qt::AlignVCenter);
    statusRow->addWidget(status_, 1, Qt::AlignVCenter);
    column->addLayout(statusRow);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(12);
    QLabel* later =
        secondaryLabel(QStringLiteral("You can change everything later from the hand icon in the system tray."), 0.85);
    later->setWordWrap(true);  // a larger desktop font wraps it rather than pushing the button out
    footer->addWidget(later, 1, Qt::AlignVCenter);
    footer_ = new QPushButton;
    // Return presses this button, whichever of its two texts it shows.
    footer_->setDefault(true);
    footer_->setMinimumWidth(80);
    // Closing a visible dialog goes through reject() to done(), so this button takes the same path
    // as Escape and the close box.
    QObject::connect(footer_, &QPushButton::clicked, this, [this] { close(); });
    footer->addWidget(footer_, 0, Qt::AlignVCenter);
    column->addLayout(footer);

    // The content is exactly this wide, the inset included; wrapped texts take the height they need.
    for (QLayout* inner : {static_cast<QLayout*>(header), static_cast<QLayout*>(statusRow),
                           static_cast<QLayout*>(footer)}) {
        inner->setContentsMargins(0, 0, 0, 0);
    }
    setFixedWidth(SetupModel::width);
    // Stays below the building code: the marks, actions, labels and footer button that showState()
    // uses all exist only from here on.
    showState();
    subscription_ = model_.observe([this] { showState(); });
}

// Builds one row and stores its mark and action in `step`, through which showState() later changes
// them. The layout takes `action` into the row, so the caller does not delete it. The open mark is
// only a start value until the first showState().
QWidget* QtSetupWindow::step(Step& step, const QString& title, const QString& detail, QWidget* action) {
    auto* widget = new QWidget;
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    step.mark = new Symbol(Symbol::Kind::open, 22);
    line->addWidget(step.mark, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(boldLabel(title));
    QLabel* detailLabel = secondaryLabel(detail);
    // Wrapping makes the row's height depend on its width, which is why showState() computes the
    // window's height from a given width.
    detailLabel->setWordWrap(true);
    text->addWidget(detailLabel);
    text->addWidget(action);
    step.action = action;
    line->addLayout(text, 1);
    return widget;
}

// Sets everything that depends on the state, not just what changed, so it can run after any change
// and as often as needed.
void QtSetupWindow::showState() {
    const SetupModel::State& state = model_.state();
    // Pairs each step with its flag. The list holds pointers because its pairs are copies, and the
    // changes must reach the members.
    for (const auto& [step, done] : {std::pair{&accessibility_, state.accessibility},
                                     std::pair{&access_, state.inputMonitoring}, std::pair{&autoStart_, state.autoStart}}) {
        step->mark->setKind(done ? Symbol::Kind::done : Symbol::Kind::open);
        // Works in both directions: a step that comes undone gets its button back.
        step->action->setVisible(!done);
    }
    // With at least one text empty, joining them gives the other one, or nothing when both are.
    // Only two real texts get a line break between them: "A" and "B" become two lines, while "A"
    // alone has no blank line after it.
    const std::string advice = state.postingAdvice.empty() || state.accessRuleAdvice.empty()
                                   ? state.postingAdvice + state.accessRuleAdvice
                                   : state.postingAdvice + "\n" + state.accessRuleAdvice;
    accessAdvice_->setText(QString::fromStdString(advice));
    // An empty label would still take up a line and its spacing, so it is hidden. Once the access
    // step is done, its parent is hidden and this has no visible effect.
    accessAdvice_->setVisible(!advice.empty());
    accessCommand_->setText(QString::fromStdString(state.accessRuleCommand));
    accessCommand_->setVisible(!state.accessRuleCommand.empty());
    // The touch screen's name decides between the two forms of the status row. A screen without a
    // display still counts as connected and reads as its name, the arrow and "no display found".
    if (state.touchName) {
        statusSymbol_->setKind(Symbol::Kind::touch);
        status_->setForegroundRole(QPalette::WindowText);
        status_->setText(QString::fromStdString(*state.touchName) + QStringLiteral(" \u2192 ") +
                         QString::fromStdString(state.displayName.value_or("no display found")));
    } else {
        statusSymbol_->setKind(Symbol::Kind::cable);
        status_->setForegroundRole(QPalette::PlaceholderText);
        status_->setText(QStringLiteral("No touch screen connected. Plug in its USB cable."));
    }
    footer_->setText(state.allDone() ? QStringLiteral("Done") : QStringLiteral("Later"));
    // The window's height is its content's at its fixed width: a step done takes its button away.
    layout()->invalidate();
    // Wrapped labels need more lines in a narrower window, so the height is asked for at this
    // exact width. The layout's cached sizes must be dropped first, or the answer could predate
    // the texts and visibility set above.
    setFixedHeight(layout()->totalHeightForWidth(SetupModel::width));
}

// The base class hides the dialog and reports the result before the model hears that the window is
// closed.
void QtSetupWindow::done(int result) {
    QDialog::done(result);
    model_.windowClosed();
}

}  // namespace quorvia
