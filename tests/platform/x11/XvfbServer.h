// A private Xvfb for one test: its own display number and its framebuffer in a file, so a test
// can see what the screen shows. "-retro" gives the root window the classic cursor, which Xvfb
// draws into the framebuffer, over the classic grey weave.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/Subprocess.h"

namespace quorvia::testing {

class XvfbServer {
public:
    static constexpr const char* program = "/usr/bin/Xvfb";
    static bool installed() { return ::access(program, X_OK) == 0; }

    // `extra` arguments go to the server, e.g. "-extension", "XTEST" to leave an extension out.
    explicit XvfbServer(const std::string& size = "640x480", const std::vector<std::string>& extra = {}) {
        char pattern[] = "/tmp/quorvia-xvfb-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        folder_ = pattern;
        std::vector<std::string> argv{program,  "-displayfd", "1", "-noreset",   "-nolisten", "tcp",
                                      "-retro", "-screen",    "0", size + "x24", "-fbdir",    folder_};
        argv.insert(argv.end(), extra.begin(), extra.end());
        server_ = std::make_unique<Subprocess>(argv);
        if (server_->started() && server_->waitForOut("\n", 15)) {
            name_ = ":" + server_->out().substr(0, server_->out().find('\n'));
        }
    }
    ~XvfbServer() {
        server_.reset();
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    // ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }
    // The framebuffer file, for a reader of whole areas of the screen.
    std::string framebufferPath() const { return folder_ + "/Xvfb_screen0"; }

    // The pixels of the square of `size` around (x, y), read from the framebuffer file (XWD: a
    // big-endian header, a colour map, then 32-bit pixels).
    std::vector<std::uint32_t> pixelsAround(int x, int y, int size = 24) const {
        std::ifstream in(folder_ + "/Xvfb_screen0", std::ios::binary);
        std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto field = [&](int index) -> std::uint32_t {
            const std::size_t at = static_cast<std::size_t>(index) * 4;
            if (file.size() < at + 4) return 0;
            return std::uint32_t{file[at]} << 24 | std::uint32_t{file[at + 1]} << 16 |
                   std::uint32_t{file[at + 2]} << 8 | file[at + 3];
        };
        const std::uint32_t headerSize = field(0);
        const std::uint32_t width = field(4);
        const std::uint32_t height = field(5);
        const std::uint32_t bytesPerLine = field(12);
        const std::uint32_t colours = field(19);
        const std::size_t pixels = headerSize + colours * 12;
        std::vector<std::uint32_t> square;
        for (int row = y - size / 2; row < y + size / 2; ++row) {
            for (int column = x - size / 2; column < x + size / 2; ++column) {
                if (row < 0 || column < 0 || static_cast<std::uint32_t>(row) >= height ||
                    static_cast<std::uint32_t>(column) >= width) {
                    continue;
                }
                const std::size_t at = pixels + static_cast<std::size_t>(row) * bytesPerLine + column * 4u;
                if (at + 3 >= file.size()) continue;
                square.push_back(std::uint32_t{file[at]} << 24 | std::uint32_t{file[at + 1]} << 16 |
                                 std::uint32_t{file[at + 2]} << 8 | file[at + 3]);
            }
        }
        return square;
    }

private:
    std::string folder_;
    std::string name_;
    std::unique_ptr<Subprocess> server_;
};

}  // namespace quorvia::testing
