// The desktop host's boxes: "Open Log" says where the log is when no program opens it, and the
// uninstall question has a title and keeps its command on one line.
#include "platform/qt/QtAppHost.h"
#include "platform/qt/OffscreenWidgets.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/qt/EventLoop.h"
#include "settings/Log.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;

class QtAppHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        application = testing::offscreenWidgets();
        char pattern[] = "/tmp/quorvia-host-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        ::setenv("PATH", dir.c_str(), 1);  // only what the test puts there
    }
    void TearDown() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }

    // An xdg-open that notes it ran and exits with `status`.
    void fakeXdgOpen(int status) const {
        const fs::path program = dir / "xdg-open";
        std::ofstream(program) << "#!/bin/sh\necho \"$1\" > '" << (dir / "opened").string() << "'\nexit " << status
                               << "\n";
        fs::permissions(program, fs::perms::owner_all);
    }

    std::unique_ptr<QApplication> application;
    fs::path dir;
    std::string oldPath;
};

TEST_F(QtAppHostTest, OpenLogWithoutAProgramForTextFilesSaysWhereTheLogIs) {
    struct Row {
        const char* name;
        std::optional<int> xdgOpenStatus;  // none: no xdg-open at all
        bool box;
    };
    for (const Row& row : {Row{"no xdg-open", std::nullopt, true}, Row{"no program for text files", 3, true},
                           Row{"opened", 0, false}}) {
        SCOPED_TRACE(row.name);
        fs::remove(dir / "xdg-open");
        fs::remove(dir / "opened");
        if (row.xdgOpenStatus) fakeXdgOpen(*row.xdgOpenStatus);
        QtAppHost host;
        host.openLog();
        // Until the box shows, or xdg-open has run and a moment passed for a box that should not come.
        EventLoop::runUntil([&] { return host.logBox() != nullptr; }, row.box ? 10 : 2);
        if (row.xdgOpenStatus) {
            EXPECT_TRUE(fs::exists(dir / "opened"));
        }
        ASSERT_EQ(host.logBox() != nullptr, row.box);
        if (!row.box) continue;
        EXPECT_NE(host.logBox()->informativeText().toStdString().find(logPath()), std::string::npos)
            << host.logBox()->informativeText().toStdString();
        host.logBox()->close();
    }
}

TEST_F(QtAppHostTest, UninstallQuestionHasATitleAndItsCommandOnOneLine) {
    const std::string detail =
        "This stops Quorvia starting when a touch screen is plugged in, deletes its settings and log, and removes "
        "its start-on-plug-in entry. Remove the program itself with your package manager:";
    const std::string command = "sudo apt remove quorvia";
    const std::unique_ptr<QMessageBox> box = QtAppHost::uninstallBox("Uninstall Quorvia?", detail, command);
    box->setAttribute(Qt::WA_DontShowOnScreen);
    box->show();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Uninstall Quorvia"));
    EXPECT_GE(box->width(), 460) << "wide enough to read the paragraph in a few lines";
    EXPECT_LE(box->width(), 800);

    const QLabel* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    EXPECT_GE(informative->width(), informative->fontMetrics().horizontalAdvance(QString::fromStdString(command)))
        << "the command fits on one line";
    EXPECT_NE(informative->text().indexOf(QStringLiteral("white-space:pre")), -1) << "and never wraps";

    // A picture of the box for a person to judge, when asked for.
    if (const char* picture = std::getenv("QUORVIA_UNINSTALL_PNG")) box->grab().save(QString::fromUtf8(picture));
    box->close();
}

}  // namespace
}  // namespace quorvia
