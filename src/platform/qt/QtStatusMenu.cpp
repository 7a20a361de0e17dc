/*
 * Builds a tray icon's menu in show() and lets the setters change its status line, check mark and
 * display list afterwards. Clicks go through the stored actions, looked up at the moment of the
 * click. Until show() has run, the item pointers are null and the setters do nothing, so what they
 * are given then is not kept.
 */
#include "platform/qt/QtStatusMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/qt/HandIcon.h"
#include "settings/Brand.h"

namespace quorvia {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// Runs an action when it is set; the menu may be shown before every action is wired.
void run(const std::function<void()>& action) {
    if (action) action();
}

}  // namespace

// Defined here, where QMenu and QSystemTrayIcon are complete types; the header only declares them,
// and deleting them through unique_ptr needs the full definitions.
QtStatusMenu::QtStatusMenu() = default;
QtStatusMenu::~QtStatusMenu() = default;

bool QtStatusMenu::show(Actions actions) {
    actions_ = std::move(actions);
    menu_ = std::make_unique<QMenu>();
    statusLine_ = menu_->addAction(QString());
    // Disabled, so the line serves as a label that cannot be picked.
    statusLine_->setEnabled(false);
    menu_->addSeparator();
    enabled_ = menu_->addAction(QStringLiteral("Touch Enabled"), [this] { run(actions_.toggleEnabled); });
    enabled_->setCheckable(true);
    enabled_->setChecked(true);
    menu_->addAction(QStringLiteral("Show/Hide Keyboard"), [this] { run(actions_.toggleKeyboard); });
    displayMenu_ = menu_->addMenu(QStringLiteral("Touch Display"));
    menu_->addAction(QStringLiteral("Calibrate Touch Screen\u2026"), [this] { run(actions_.calibrate); });
    QAction* settings = menu_->addAction(QStringLiteral("Settings\u2026"), [this] { run(actions_.openSettings); });
    settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    menu_->addAction(QStringLiteral("Setup\u2026"), [this] { run(actions_.openSetup); });
    menu_->addAction(QStringLiteral("Open Log"), [this] { run(actions_.openLog); });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Uninstall ") + text(Brand::name()) + QStringLiteral("\u2026"),
                     [this] { run(actions_.uninstall); });
    QAction* quit = menu_->addAction(QStringLiteral("Quit ") + text(Brand::name()), [this] { run(actions_.quit); });
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));

    tray_ = std::make_unique<QSystemTrayIcon>(handIcon());
    tray_->setToolTip(text(Brand::name()));
    // The icon does not own the menu. tray_ is declared after menu_, so it is destroyed first and
    // never points to a deleted menu.
    tray_->setContextMenu(menu_.get());
    // Without a tray the menu is still built, so the setters and menu() keep working; the result
    // only tells the caller that no icon is shown.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    tray_->show();
    return true;
}

void QtStatusMenu::setStatusLine(const std::string& line) {
    if (statusLine_ != nullptr) statusLine_->setText(text(line));
}

void QtStatusMenu::setEnabledChecked(bool on) {
    // The item's action hangs on triggered, which a click emits but setChecked() does not. Setting
    // the mark from here therefore never runs toggleEnabled.
    if (enabled_ != nullptr) enabled_->setChecked(on);
}

// Rebuilds the whole list on each call, so the arguments must describe all displays and the
// current choice.
void QtStatusMenu::setDisplayItems(bool automatic, const std::vector<DisplayItem>& displays) {
    if (displayMenu_ == nullptr) return;
    displayMenu_->clear();
    // One display at a time: radio items. A name that matches no display checks none, which an
    // exclusive group allows until the user picks one.
    delete displayGroup_;
    displayGroup_ = new QActionGroup(displayMenu_);
    displayGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    const auto addItem = [this](const QString& title, const std::string& name, bool checked) {
        // The name is captured by value, because the caller's list may be gone when the item is
        // picked.
        QAction* item = displayMenu_->addAction(title, [this, name] { actions_.chooseDisplay(name); });
        item->setCheckable(true);
        item->setChecked(checked);
        displayGroup_->addAction(item);
    };
    addItem(QStringLiteral("Automatic"), std::string(), automatic);
    displayMenu_->addSeparator();
    // A display's title is also the name passed on: picking "HDMI-1" calls chooseDisplay with
    // "HDMI-1".
    for (const DisplayItem& display : displays) addItem(text(display.title), display.title, display.checked);
}

}  // namespace quorvia
