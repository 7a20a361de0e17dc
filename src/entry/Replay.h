// `--replay SCRIPT [--not-scrollable] [--post]`: plays a touch script through a real gesture engine
// at the script's own pace, with a poster that prints each event ("EVENT ...") instead of posting
// it and a pointer hider that never touches the pointer. With --post the events go to the running
// X session instead, with the real pointer, cursor hider and real-mouse watcher.
//
// The script's notation is in ReplayScript.h.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "entry/RecordingInput.h"
#include "entry/ReplayScript.h"
#include "events/CursorHider.h"
#include "events/DesktopShortcuts.h"
#include "events/EventPoster.h"
#include "events/OwnEvent.h"
#include "events/PrintingLauncher.h"
#include "events/PrintingOutput.h"
#include "events/RealMouseWatcher.h"
#include "entry/DesktopPorts.h"
#include "gestures/GestureEngine.h"
#include "hid/Contact.h"
#include "mapping/DisplayMapper.h"
#include "mapping/DisplayPort.h"
#include "settings/Config.h"
#include "settings/Scheduler.h"

namespace quorvia {

// The replay's pipeline (display mapper, dry-run poster and pointer hider, gesture engine) and
// the schedule of its frames, on any scheduler: the tool runs it on the main event loop, tests on
// virtual time.
class ReplaySession {
public:
    // The tool's settings: the defaults, without taking the pointer back after touching.
    static Config defaultConfig();

    // Frames as parsed, in file order (at least one). Without a display from the port the
    // frames land on a made-up 1920 x 1080 display left of the main one. The port, the
    // scheduler and `out` must outlive the session.
    // With `desktop` the events are posted through its ports (which must outlive the session)
    // instead of printed.
    ReplaySession(std::vector<ReplayFrame> frames, bool scrollable, Scheduler& scheduler, const DisplayPort* displays,
                  std::ostream& out, const DesktopShortcuts& shortcuts = DesktopShortcuts::fromEnvironment(false),
                  const Config& config = defaultConfig(), DesktopPorts* desktop = nullptr);

    // Prints the header and schedules the frames, each at its offset from the first, and the end
    // 2.5 s after the last: it prints "replay done" and calls `done`.
    void start(std::function<void()> done);

    GestureEngine& engine() { return engine_; }

private:
    void deliver();
    double dueOffset(std::size_t index) const;

    std::vector<ReplayFrame> frames_;
    bool scrollable_;
    Scheduler& scheduler_;
    std::ostream& out_;
    DisplayMapper mapper_;
    PrintingOutput printer_;
    PrintingLauncher opens_;
    OwnEvents records_;
    EventPoster poster_;
    CursorHider cursor_;
    GestureEngine engine_;
    std::optional<RealMouseWatcher> watcher_;
    std::vector<std::size_t> order_;  // indices of frames_ by due time, equal ones in file order
    std::size_t next_ = 0;
    double start_ = 0;
    Timer frameTimer_;
    Timer endTimer_;
};

// The frames of a recording's touch screen, each at the time of the report that completed it.
ReadError recordedFrames(const std::string& path, const RecordedScreen& screen, std::vector<ReplayFrame>& frames);

// Plays the script (or a recording of the Linux HID tools) on the main event loop, writing the header, the events and
// "replay done" to `out` (log lines go to standard error). Gives the exit status: 0 when the replay ran, 1 when the
// script cannot be read, holds no frame, or has a frame more than a day from the first. `scrollable` is the answer to
// every "does this point scroll" question.
// With `post` the events go to the running X session; without one the status is 1.
int replayMain(const std::string& path, bool scrollable, std::ostream& out, bool post = false);

// replayMain on standard output, then ends the process with its status.
[[noreturn]] void runReplay(const std::string& path, bool scrollable, bool post);

}  // namespace quorvia
