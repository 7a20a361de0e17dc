// The scroll probe on real text editors from Debian, each with two documents open in tabs: two GTK 3
// editors, whose documents sit in notebooks (GTK's own hit test stops at a notebook), and a Qt one.
// A finger on the text of the document shown must scroll, not select.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/atspi/ProbeDesktop.h"

namespace quorvia {
namespace {

using testing::Subprocess;

class AtspiEditorsProbesTest : public testing::ProbeDesktop {
protected:
    void SetUp() override {
        ProbeDesktop::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        char pattern[] = "/tmp/quorvia-editors-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
        for (const char* name : {"first.txt", "second.txt"}) {
            std::ofstream file(home / name);
            for (int i = 0; i < 500; ++i) file << "line " << i << " of a text longer than any window\n";
        }
    }
    void TearDown() override {
        editor.reset();
        std::error_code ignored;
        if (!home.empty()) std::filesystem::remove_all(home, ignored);
    }

    // Starts an editor on the two documents, with its settings in the test's folder and its output
    // in a file there (a pipe nobody reads would stall it).
    void start(const std::string& program, const std::vector<std::string>& options) {
        QUORVIA_NEEDS(::access(program.c_str(), X_OK) == 0, program);
        std::string command = "exec " + program;
        for (const std::string& option : options) command += " " + option;
        command += " first.txt second.txt >editor.log 2>&1";
        const std::string h = home.string();
        editor = std::make_unique<Subprocess>(std::vector<std::string>{
            "/usr/bin/env", "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_HOME=" + h + "/data",
            "XDG_CACHE_HOME=" + h + "/cache", "/bin/sh", "-c", "cd " + h + " && " + command});
    }

    // The largest showing text view of the editor, read from its tree; none until it has one.
    std::optional<Rect> textView() {
        std::optional<Rect> largest;
        int budget = 3000;  // elements: menus hold hundreds, the text lies a dozen levels down
        std::vector<AccessibleElement> pending;
        for (const AccessibilityTree::Application& app : tree.applications()) {
            if (app.pid == editor->pid()) pending.push_back(app.root);
        }
        while (!pending.empty() && --budget > 0) {
            const AccessibleElement e = pending.back();
            pending.pop_back();
            const std::string role = tree.role(e);
            if (role == "menu bar" || role == "menu" || role == "popup menu") continue;
            if (role != "application" && !tree.states(e).showing) continue;
            if (role == "text") {
                const std::optional<Rect> frame = tree.extents(e);
                if (frame && (!largest || frame->width * frame->height > largest->width * largest->height)) {
                    largest = frame;
                }
                continue;
            }
            for (const AccessibleElement& child : tree.children(e)) pending.push_back(child);
        }
        return largest;
    }

    // Once the editor shows its text, a finger in the middle of it scrolls.
    void expectItsTextScrolls() {
        if (!editor) return;  // the editor is not installed
        std::optional<Rect> text;
        ASSERT_TRUE(settles([&] { return (text = textView()) && text->width > 100 && text->height > 100; }))
            << "no text view on the accessibility bus";
        const Point middle{text->x + text->width / 2, text->y + text->height / 2};
        EXPECT_EQ(probes->appUnder(middle), editor->pid());
        EXPECT_TRUE(settles([&] { return probes->isScrollable(middle); }));
    }

    std::filesystem::path home;
    std::unique_ptr<Subprocess> editor;
};

TEST_F(AtspiEditorsProbesTest, Mousepad) {
    start("/usr/bin/mousepad", {"--disable-server"});
    expectItsTextScrolls();
}

TEST_F(AtspiEditorsProbesTest, Gedit) {
    start("/usr/bin/gedit", {"--standalone"});
    expectItsTextScrolls();
}

TEST_F(AtspiEditorsProbesTest, FeatherPad) {
    start("/usr/bin/featherpad", {});
    expectItsTextScrolls();
}

}  // namespace
}  // namespace quorvia
