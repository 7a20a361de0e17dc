// Our own CPU per event posted through GNOME's remote desktop into a headless mutter on a private
// session bus: a pointer move, sent as a notification that asks for no reply, as the engine sends
// one per touch frame. Mutter is another process, so the figure is this process's CPU time;
// mutter's work is not counted.
#include <benchmark/benchmark.h>
#include <dbus/dbus.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/MutterEventOutput.h"
#include "platform/linux/Subprocess.h"
#include "platform/qt/EventLoop.h"
#include "settings/Log.h"

namespace {

using quorvia::testing::Subprocess;

bool mutterOwnsItsName(const std::string& address) {
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), nullptr);
    if (connection == nullptr) return false;
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    const bool owned = dbus_bus_register(connection, nullptr) &&
                       dbus_bus_name_has_owner(connection, "org.gnome.Mutter.RemoteDesktop", nullptr);
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    return owned;
}

void BM_MutterOutputMovePerEvent(benchmark::State& state) {
    if (::access("/usr/bin/mutter", X_OK) != 0 || ::access("/usr/bin/pipewire", X_OK) != 0) {
        state.SkipWithError("needs mutter and pipewire");
        return;
    }
    quorvia::logToFile = false;
    quorvia::EventLoop::ensureApplication();  // the bus's socket notifier needs Qt's loop
    std::string dir = (std::filesystem::temp_directory_path() / "quorvia-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) return;
    ::chmod(dir.c_str(), 0700);
    std::unique_ptr<quorvia::MutterEventOutput> output;
    {
        Subprocess bus({"/usr/bin/env", "XDG_RUNTIME_DIR=" + dir, "/usr/bin/dbus-daemon", "--session", "--nofork",
                        "--print-address"});
        bus.waitForOut("\n");
        const std::string address = bus.out().substr(0, bus.out().find('\n'));
        const std::vector<std::string> session{"/usr/bin/env", "XDG_RUNTIME_DIR=" + dir,
                                               "DBUS_SESSION_BUS_ADDRESS=" + address, "GSETTINGS_BACKEND=memory"};
        auto in = [&](std::vector<std::string> program) {
            program.insert(program.begin(), session.begin(), session.end());
            return program;
        };
        Subprocess pipewire(in({"/usr/bin/pipewire"}));
        Subprocess mutter(in({"/usr/bin/mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                              "1920x1080", "--wayland-display=quorvia-bench-0"}));
        if (mutter.readUntil([&] { return mutterOwnsItsName(address); }, 30)) {
            output = quorvia::MutterEventOutput::create(address, {{"Meta-0", {0, 0, 1920, 1080}}});
        }
        if (!output) {
            state.SkipWithError("mutter's remote desktop did not start");
        } else {
            double x = 0;
            for (auto _ : state) {
                output->move({x, 240.5});
                x = x < 1900 ? x + 1.25 : 0;
                // What mutter sends back (nothing, mostly) is read, as the driver's loop would.
                if ((state.iterations() & 63) == 0) output->dispatch();
            }
            state.SetItemsProcessed(state.iterations());
        }
        output.reset();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MutterOutputMovePerEvent)->MeasureProcessCPUTime();

}  // namespace
