// The tray menu as built: titles, order, check marks, key equivalents, the display submenu, and
// each item reaching its action. Offscreen there is no tray, so show() says so but builds the menu.
#include "platform/qt/QtStatusMenu.h"
#include "platform/qt/OffscreenWidgets.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace quorvia {
namespace {

// Owns the offscreen QApplication that the widgets need. A menu made as a local of the test body
// is destroyed before this member, so no widget outlives the application.
class QtStatusMenuTest : public ::testing::Test {
protected:
    void SetUp() override { application = testing::offscreenWidgets(); }

    static std::vector<std::string> titles(const QMenu& menu) {
        std::vector<std::string> result;
        for (const QAction* action : menu.actions()) {
            // Separators become "---", so one comparison covers both order and grouping.
            // toStdString gives UTF-8, which matches the byte escapes in the expected titles.
            result.push_back(action->isSeparator() ? "---" : action->text().toStdString());
        }
        return result;
    }

    std::unique_ptr<QApplication> application;
};

TEST_F(QtStatusMenuTest, ItemsInOrderWithTheirChecksKeysAndActions) {
    QtStatusMenu menu;
    std::vector<std::string> ran;
    // Only three actions are set; the keyboard item is left without one for the check at the end.
    StatusMenu::Actions actions;
    actions.toggleEnabled = [&] { ran.emplace_back("toggle"); };
    actions.chooseDisplay = [&](const std::string& name) { ran.push_back("display " + name); };
    actions.quit = [&] { ran.emplace_back("quit"); };
    // The result reports whether a tray icon could be shown, not whether the menu exists: the
    // setters and menu() below work on the built menu all the same.
    EXPECT_FALSE(menu.show(actions)) << "no tray offscreen";
    menu.setStatusLine("Elo Panel \xE2\x86\x92 HDMI-1");
    menu.setEnabledChecked(false);
    // The first argument is the check of "Automatic"; each pair is a display's name and its own
    // check.
    menu.setDisplayItems(false, {{"HDMI-1", true}, {"DP-2", false}});

    ASSERT_NE(menu.menu(), nullptr);
    EXPECT_EQ(titles(*menu.menu()),
              (std::vector<std::string>{"Elo Panel \xE2\x86\x92 HDMI-1", "---", "Touch Enabled", "Show/Hide Keyboard",
                                        "Touch Display", "Calibrate Touch Screen\xE2\x80\xA6", "Settings\xE2\x80\xA6",
                                        "Setup\xE2\x80\xA6", "Open Log", "---", "Uninstall Quorvia\xE2\x80\xA6",
                                        "Quit Quorvia"}));
    // Positions count separators too: 2 is "Touch Enabled", 4 is "Touch Display" and 11 is "Quit
    // Quorvia".
    const QList<QAction*> items = menu.menu()->actions();
    EXPECT_FALSE(items[0]->isEnabled()) << "the status line is not an action";
    EXPECT_TRUE(items[2]->isCheckable());
    EXPECT_FALSE(items[2]->isChecked());
    EXPECT_EQ(items[6]->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(items[11]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    QMenu* displays = items[4]->menu();
    ASSERT_NE(displays, nullptr);
    EXPECT_EQ(titles(*displays), (std::vector<std::string>{"Automatic", "---", "HDMI-1", "DP-2"}));
    // The separator takes position 1 here, so the displays start at 2.
    EXPECT_FALSE(displays->actions()[0]->isChecked());
    EXPECT_TRUE(displays->actions()[2]->isChecked());
    EXPECT_FALSE(displays->actions()[3]->isChecked());
    // Radio items: one group, exclusive, holding every display item.
    ASSERT_NE(displays->actions()[0]->actionGroup(), nullptr);
    EXPECT_TRUE(displays->actions()[0]->actionGroup()->isExclusive());
    EXPECT_EQ(displays->actions()[3]->actionGroup(), displays->actions()[0]->actionGroup());
    menu.setDisplayItems(false, {{"HDMI-1", false}, {"DP-2", false}});
    // The submenu and its actions are fetched again after the update, so no pointer from before it
    // is used.
    displays = items[4]->menu();
    // An exclusive group allows at most one checked item, so having none checked is a valid state.
    // Falling back to "Automatic" here would show a choice that is not in force.
    EXPECT_EQ(displays->actions()[0]->actionGroup()->checkedAction(), nullptr) << "a name no display has checks none";

    // trigger() activates an item as a click would, without opening the menu.
    items[2]->trigger();
    displays->actions()[3]->trigger();
    displays->actions()[0]->trigger();
    items[11]->trigger();
    items[3]->trigger();  // no action set: nothing happens
    // "Automatic" reaches chooseDisplay with a name of no characters, so its entry is the bare
    // prefix "display ". The keyboard item was triggered last and adds nothing.
    EXPECT_EQ(ran, (std::vector<std::string>{"toggle", "display DP-2", "display ", "quit"}));
}

}  // namespace
}  // namespace quorvia
