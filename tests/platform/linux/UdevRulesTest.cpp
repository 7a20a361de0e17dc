#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "hid/TextNotation.h"
#include "platform/linux/Subprocess.h"
#include "settings/Brand.h"
#include "support/Needs.h"
#include "support/TestData.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The rules as the build generated them, for the installed helper.
std::string rulesText() { return testing::readFile(QUORVIA_UDEV_RULES); }

std::vector<std::string> ruleLines() {
    std::istringstream text(rulesText());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// The helper that the rules run, taken from their IMPORT{program} lines.
std::vector<std::string> helperPaths() {
    std::vector<std::string> paths;
    const std::regex import(R"re(IMPORT\{program\}="(\S+) %S%p")re");
    for (const std::string& line : ruleLines()) {
        std::smatch m;
        if (std::regex_search(line, m, import)) paths.push_back(m[1]);
    }
    return paths;
}

TEST(UdevRulesTest, SeatUserGetsOnlyTheNodesTheHelperNamesThroughUaccess) {
    const std::vector<std::string> lines = ruleLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(rulesText().find("uaccess"), std::string::npos);  // the header explains the tag
    int uaccess = 0;
    int agent = 0;
    bool hidraw = false;
    bool events = false;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // No mode, owner or group: nothing is opened to other users.
        EXPECT_EQ(line.find("MODE"), std::string::npos);
        EXPECT_EQ(line.find("GROUP"), std::string::npos);
        EXPECT_EQ(line.find("OWNER"), std::string::npos);
        // Neither udev's guess at touch screens nor one kernel driver or bus decides.
        EXPECT_EQ(line.find("ID_INPUT_TOUCHSCREEN"), std::string::npos);
        EXPECT_EQ(line.find("DRIVERS"), std::string::npos);
        EXPECT_EQ(line.find("KERNELS"), std::string::npos);
        if (line.find("uaccess") != std::string::npos) {
            ++uaccess;
            EXPECT_EQ(line, "ENV{QUORVIA_TOUCHSCREEN}==\"1\", TAG+=\"uaccess\"");
        }
        // The user's service manager starts the agent's unit, once per touch screen.
        if (line.find("SYSTEMD") != std::string::npos) {
            ++agent;
            EXPECT_EQ(line, "SUBSYSTEM==\"hidraw\", ENV{QUORVIA_TOUCHSCREEN}==\"1\", TAG+=\"systemd\", "
                            "ENV{SYSTEMD_USER_WANTS}+=\"" + Brand::id() + ".service\"");
        }
        if (line.find("TAG") != std::string::npos) {
            EXPECT_NE(line.find("ENV{QUORVIA_TOUCHSCREEN}==\"1\""), std::string::npos);
        }
        if (line.find("IMPORT{program}") != std::string::npos) {
            hidraw |= line.starts_with("SUBSYSTEM==\"hidraw\",");
            events |= line.starts_with("SUBSYSTEM==\"input\", KERNEL==\"event*\", SUBSYSTEMS==\"hid\",");
        }
    }
    EXPECT_EQ(uaccess, 1);
    EXPECT_EQ(agent, 1);
    EXPECT_TRUE(hidraw);
    EXPECT_TRUE(events);
    // The installed helper, by its full path: udev runs nothing from the build tree.
    const std::vector<std::string> paths = helperPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], paths[1]);
    EXPECT_TRUE(paths[0].starts_with("/")) << paths[0];
    EXPECT_TRUE(paths[0].ends_with("/quorvia/quorvia-touch-classify")) << paths[0];
}

// A plain boot-protocol keyboard, as every USB keyboard offers.
const Bytes keyboard = hexBytes(
    "05 01 09 06 a1 01 05 07 19 e0 29 e7 15 00 25 01 75 01 95 08 81 02 95 01 75 08 81 01"
    "95 05 75 01 05 08 19 01 29 05 91 02 95 01 75 03 91 01 95 06 75 08 15 00 25 65 05 07"
    "19 00 29 65 81 00 c0");

// A sysfs tree in a temporary folder as udev sees one: devices with uevent files and subsystem
// links, HID devices with a report_descriptor, a hidraw node and an input event node.
class FakeSysfs : public ::testing::Test {
protected:
    struct Nodes {
        std::string hidraw;  // sysfs paths as udev names them, under /sys
        std::string event;   // of the first input device, a touch screen collection's
        std::string device;  // the HID device
    };

    // Capabilities of an input device as sysfs lists them (64-bit words).
    struct Capabilities {
        const char* abs;
        const char* key;
        const char* rel;
    };
    // hid-multitouch's touch screen collection, and a keyboard collection.
    static constexpr Capabilities touchCaps{"260800000000003\n", "400 0 0 0 0 0\n", "0\n"};
    static constexpr Capabilities keyboardCaps{
        "0\n", "1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe\n", "0\n"};

    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "quorvia-udev-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* dir : {"sys/bus/hid", "sys/class/hidraw", "sys/class/input"}) fs::create_directories(root + "/" + dir);
    }
    void TearDown() override { fs::remove_all(root); }

    // A HID device `name` ("BBBB:VVVV:PPPP.NNNN") under `parent` (below /sys/devices), driven by
    // the kernel driver `driver`.
    Nodes addHid(const std::string& parent, const std::string& name, const std::string& driver, const Bytes& descriptor) {
        const int n = ++count;
        const std::string device = "/sys/devices/" + parent + "/" + name;
        addDevice(device, "bus/hid", "DRIVER=" + driver + "\nHID_NAME=Fake " + std::to_string(n) + "\n");
        std::ofstream(root + device + "/report_descriptor", std::ios::binary)
            .write(reinterpret_cast<const char*>(descriptor.data()), static_cast<std::streamsize>(descriptor.size()));
        Nodes nodes;
        nodes.device = device;
        nodes.hidraw = device + "/hidraw/hidraw" + std::to_string(n);
        addNode(nodes.hidraw, "class/hidraw", 240, n, "hidraw" + std::to_string(n));
        nodes.event = addInput(device, touchCaps);
        return nodes;
    }

    // Another input device of the HID device at `device`, as the kernel makes one per
    // application collection; gives its event node.
    std::string addInput(const std::string& device, const Capabilities& caps) {
        const int n = ++count;
        const std::string input = device + "/input/input" + std::to_string(n);
        addDevice(input, "class/input", "NAME=\"Fake " + std::to_string(n) + "\"\n");
        fs::create_directories(root + input + "/capabilities");
        std::ofstream(root + input + "/capabilities/abs") << caps.abs;
        std::ofstream(root + input + "/capabilities/key") << caps.key;
        std::ofstream(root + input + "/capabilities/rel") << caps.rel;
        const std::string event = input + "/event" + std::to_string(n);
        addNode(event, "class/input", 13, 64 + n, "input/event" + std::to_string(n));
        return event;
    }

    // An input event node of a device that is not HID (a virtual one, or a serial touch screen).
    std::string addPlainEventNode() {
        const int n = ++count;
        const std::string input = "/sys/devices/virtual/input/input" + std::to_string(n);
        addDevice(input, "class/input", "NAME=\"Plain\"\n");
        addNode(input + "/event" + std::to_string(n), "class/input", 13, 64 + n, "input/event" + std::to_string(n));
        return input + "/event" + std::to_string(n);
    }

    std::string root;

private:
    void addDevice(const std::string& syspath, const std::string& subsystem, const std::string& uevent) {
        const fs::path dir = root + syspath;
        fs::create_directories(dir);
        std::ofstream(dir / "uevent") << uevent;
        fs::create_directory_symlink(fs::relative(root + "/sys/" + subsystem, dir), dir / "subsystem");
    }
    void addNode(const std::string& syspath, const std::string& subsystem, int major, int minor, const std::string& name) {
        const std::string number = std::to_string(major) + ":" + std::to_string(minor);
        addDevice(syspath, subsystem,
                  "MAJOR=" + std::to_string(major) + "\nMINOR=" + std::to_string(minor) + "\nDEVNAME=" + name + "\n");
        std::ofstream(root + syspath + "/dev") << number << '\n';
    }

    int count = 0;
};

using UdevHelperTest = FakeSysfs;

TEST_F(UdevHelperTest, PrintsTheVerdictForImportAndEndsWithStatus0) {
    const Nodes touch = addHid("platform/i2c-1", "0018:04E7:0022.0001", "hid-generic",
                               testing::fixtureBytes("elo_04e7_0022.rdesc.hex"));
    const Nodes keys = addHid("platform/i2c-1", "0018:04E7:0023.0002", "hid-generic", keyboard);
    const std::string touchKeyboard = addInput(touch.device, keyboardCaps);
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        int status;
    } rows[] = {
        {"touch screen hidraw", {root + touch.hidraw}, "QUORVIA_TOUCHSCREEN=1\n", 0},
        {"touch screen event node", {root + touch.event}, "QUORVIA_TOUCHSCREEN=1\n", 0},
        {"keyboard", {root + keys.hidraw}, "", 0},
        {"keyboard collection of the touch screen", {root + touchKeyboard}, "", 0},
        {"nothing there", {root + "/sys/devices/none/0003:0001:0001.0009/hidraw/hidraw9"}, "", 0},
        {"no argument", {}, "", 2},
        {"two arguments", {root + touch.hidraw, root + touch.event}, "", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> argv{QUORVIA_TOUCH_CLASSIFY};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        testing::Subprocess helper(argv);
        ASSERT_TRUE(helper.started());
        const int status = helper.wait(10);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), row.status);
        EXPECT_EQ(helper.out(), row.out);
    }
}

// udev itself reads the rules and runs the helper on fake devices: `udevadm test` in a private
// mount namespace where the fake tree is /sys, the rules under test are the only local rules,
// and /run and /dev are scratch space, so nothing of this machine is read or changed.
class UdevadmTest : public FakeSysfs {
protected:
    // udevadm test's output for each node, ending with its status line, by node.
    std::map<std::string, std::string> runUdevadm(const std::vector<std::string>& nodes) {
        // The helper in the build tree stands in for the installed one.
        std::string rules = rulesText();
        const std::string installed = helperPaths().at(0);
        for (std::size_t at; (at = rules.find(installed)) != std::string::npos;) {
            rules.replace(at, installed.size(), QUORVIA_TOUCH_CLASSIFY);
        }
        fs::create_directories(root + "/rules");
        fs::create_directories(root + "/dev");
        std::ofstream(root + "/rules/70-quorvia-touchscreen.rules") << rules;
        std::ofstream(root + "/dev/null");

        const char* script = R"sh(
            root=$1; shift
            mount --bind /dev/null "$root/dev/null" && mount --rbind "$root/dev" /dev &&
            mount --bind "$root/sys" /sys && mount --bind "$root/rules" /etc/udev/rules.d &&
            mount -t tmpfs tmpfs /run || exit 3
            # sysfs here is a plain folder; udev checks the file system type unless told not to.
            export SYSTEMD_DEVICE_VERIFY_SYSFS=0
            for node; do
                echo "== $node"
                udevadm test --action=add "$node" 2>&1
                echo "== status $?"
            done
        )sh";
        std::vector<std::string> argv{"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                                      script, "sh", root};
        argv.insert(argv.end(), nodes.begin(), nodes.end());
        testing::Subprocess run(argv);
        const int status = run.wait(60);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.out() << run.err();

        std::map<std::string, std::string> outputs;
        std::istringstream text(run.out());
        std::string node;
        for (std::string line; std::getline(text, line);) {
            if (line.starts_with("== ") && !line.starts_with("== status ")) {
                node = line.substr(3);
            } else {
                outputs[node] += line + "\n";
            }
        }
        return outputs;
    }

    static bool canRun() {
        if (::geteuid() != 0 || ::access("/usr/bin/udevadm", X_OK) != 0 || ::access("/usr/bin/unshare", X_OK) != 0) {
            return false;
        }
        testing::Subprocess probe({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/true"});
        const int status = probe.wait(10);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

TEST_F(UdevadmTest, TagsTheNodesOfTouchScreensOnAnyBusAndNothingElse) {
    QUORVIA_NEEDS(canRun(), "udevadm, root and a private mount namespace");
    struct Row {
        const char* name;
        Nodes nodes;
        bool tagged;
    } rows[] = {
        {"USB touch screen on hid-multitouch",
         addHid("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0", "0003:04E7:0022.0001", "hid-multitouch",
                testing::fixtureBytes("elo_04e7_0022.rdesc.hex")),
         true},
        {"I2C touch screen on hid-generic",
         addHid("pci0000:00/0000:00:15.1/i2c_designware.1/i2c-1/i2c-ELAN0001:00", "0018:04F3:2A3B.0002", "hid-generic",
                testing::fixtureBytes("ilitek_222a_0015.rdesc.hex")),
         true},
        {"Bluetooth touch screen",
         addHid("virtual/misc/uhid", "0005:0EEF:C066.0003", "hid-multitouch",
                testing::fixtureBytes("egalax_0eef_c066_panasonic_cf20.rdesc.hex")),
         true},
        {"built-in touchpad",
         addHid("pci0000:00/0000:00:15.1/i2c_designware.1/i2c-1/i2c-DLL075B:01", "0018:06CB:76AF.0004", "hid-multitouch",
                testing::fixtureBytes("neg_touchpad_xps9360.rdesc.hex")),
         false},
        {"pen display",
         addHid("pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0", "0003:28BD:093A.0005", "hid-generic",
                testing::fixtureBytes("neg_pen_xppen_artist24.rdesc.hex")),
         false},
        {"keyboard", addHid("pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0", "0003:046D:C31C.0006", "hid-generic", keyboard),
         false},
    };
    // A touch screen that is also a keyboard: only the touch collection's node is the driver's.
    const Nodes mixed = addHid("pci0000:00/0000:00:14.0/usb1/1-5/1-5:1.0", "0003:04E7:0022.0007", "hid-multitouch",
                               testing::fixtureBytes("elo_04e7_0022.rdesc.hex"));
    const std::string mixedKeyboard = addInput(mixed.device, keyboardCaps);
    const std::string plain = addPlainEventNode();
    std::vector<std::string> nodes{plain, mixed.hidraw, mixed.event, mixedKeyboard};
    for (const Row& row : rows) {
        nodes.push_back(row.nodes.hidraw);
        nodes.push_back(row.nodes.event);
    }
    const std::map<std::string, std::string> outputs = runUdevadm(nodes);

    auto check = [&](const std::string& node, bool tagged) {
        SCOPED_TRACE(node);
        ASSERT_EQ(outputs.count(node), 1u);
        const std::string& out = outputs.at(node);
        EXPECT_NE(out.find("Reading rules file: /etc/udev/rules.d/70-quorvia-touchscreen.rules"), std::string::npos) << out;
        EXPECT_NE(out.find("\n== status 0\n"), std::string::npos) << out;
        // udev names the file and line of every rule it cannot read.
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("70-quorvia-touchscreen.rules:") == std::string::npos) continue;
            for (const char* complaint : {"nvalid", "rror", "gnoring", "ailed", "nknown"}) {
                EXPECT_EQ(line.find(complaint), std::string::npos) << line;
            }
        }
        std::smatch tags;
        const bool hasTags = std::regex_search(out, tags, std::regex("\nTAGS=(\\S*)\n"));
        EXPECT_EQ(hasTags && tags[1].str().find(":uaccess:") != std::string::npos, tagged) << out;
        EXPECT_EQ(out.find("\nQUORVIA_TOUCHSCREEN=1\n") != std::string::npos, tagged) << out;
    };
    // The hidraw node of a touch screen also asks the user's service manager for the agent.
    const std::string wants = "\nSYSTEMD_USER_WANTS=" + Brand::id() + ".service\n";
    auto tagsOf = [&](const std::string& node) {
        std::smatch tags;
        const std::string& out = outputs.at(node);
        return std::regex_search(out, tags, std::regex("\nTAGS=(\\S*)\n")) ? tags[1].str() : std::string();
    };
    check(plain, false);
    check(mixed.hidraw, true);
    check(mixed.event, true);
    check(mixedKeyboard, false);
    EXPECT_EQ(outputs.at(plain).find("SYSTEMD_USER_WANTS"), std::string::npos);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        check(row.nodes.hidraw, row.tagged);
        EXPECT_EQ(tagsOf(row.nodes.hidraw).find(":systemd:") != std::string::npos, row.tagged);
        EXPECT_EQ(outputs.at(row.nodes.hidraw).find(wants) != std::string::npos, row.tagged);
        check(row.nodes.event, row.tagged);
        EXPECT_EQ(outputs.at(row.nodes.event).find("SYSTEMD_USER_WANTS"), std::string::npos);
    }
}

}  // namespace
}  // namespace quorvia
