#include "entry/Replay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <numeric>

#include "entry/RecordingInput.h"
#include "entry/SessionDisplays.h"
#include "hid/TouchDecoder.h"
#include "platform/qt/EventLoop.h"
#include "platform/qt/GuiApplication.h"
#include "platform/qt/QtScheduler.h"
#include "settings/Files.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// Where frames land when the desktop names no display: a 1920 x 1080 display left of the main one.
constexpr Rect madeUpBounds{-1920, 0, 1920, 1080};

// How long the replay goes on after the last frame, so that timers (long press, the silence
// release, a glide) can still act.
constexpr double tailSeconds = 2.5;

}  // namespace

Config ReplaySession::defaultConfig() {
    Config config;
    config.returnPointerAfterTouch = false;
    return config;
}

ReplaySession::ReplaySession(std::vector<ReplayFrame> frames, bool scrollable, Scheduler& scheduler,
                             const DisplayPort* displays, std::ostream& out, const DesktopShortcuts& shortcuts,
                             const Config& config, DesktopPorts* desktop)
    : frames_(std::move(frames)),
      scrollable_(scrollable),
      scheduler_(scheduler),
      out_(out),
      mapper_(displays != nullptr ? DisplayMapper(config, *displays) : DisplayMapper(config)),
      printer_(out_),
      opens_(out_),
      poster_(scheduler, desktop != nullptr ? desktop->output() : printer_, records_, shortcuts,
              desktop != nullptr ? desktop->launcher() : &opens_,
              desktop != nullptr ? desktop->doubleClickInterval() : DoubleClickInterval::standard()),
      cursor_(desktop != nullptr ? desktop->cursor() : nullptr, desktop == nullptr),
      engine_(config, mapper_, poster_, cursor_, scheduler, desktop != nullptr ? desktop->pointer() : Pointer::none()) {
    if (!mapper_.displayID) mapper_.useFakeBounds(madeUpBounds);
    engine_.scrollableAt = [scrollable](Point) { return scrollable; };
    if (desktop != nullptr && desktop->tap() != nullptr) {
        watcher_.emplace(*desktop->tap(), scheduler, records_);
        watcher_->onRealMouse = [this](const std::string& what) { engine_.realMouseUsed(what); };
        watcher_->start();
    }

    // Frames are handed over in order of due time, equal ones in file order.
    order_.resize(frames_.size());
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(),
                     [this](std::size_t a, std::size_t b) { return dueOffset(a) < dueOffset(b); });
}

// A frame is due at its offset from the first; one that lies before the first is due at once.
double ReplaySession::dueOffset(std::size_t index) const {
    return std::max(frames_[index].time - frames_.front().time, 0.0);
}

void ReplaySession::start(std::function<void()> done) {
    const double t0 = frames_.front().time;
    const double tN = frames_.back().time;
    char duration[64];
    std::snprintf(duration, sizeof duration, "%.2f", tN - t0);
    out_ << "replaying " << frames_.size() << " frames over " << duration
         << " s (scrollable=" << (scrollable_ ? "true" : "false") << ")\n";
    out_.flush();

    start_ = scheduler_.now();
    next_ = 0;
    frameTimer_ = scheduler_.after(0, [this] { deliver(); });
    // When the script's times go back, the end waits for the latest frame, so none is left
    // unplayed.
    const double last = std::max(tN - t0, dueOffset(order_.back()));
    endTimer_ = scheduler_.after(last + tailSeconds, [this, done = std::move(done)] {
        out_ << "replay done\n";
        out_.flush();
        if (done) done();
    });
}

void ReplaySession::deliver() {
    while (next_ < order_.size() && start_ + dueOffset(order_[next_]) <= scheduler_.now()) {
        engine_.handle(frames_[order_[next_]].contacts);
        ++next_;
    }
    if (next_ < order_.size()) {
        frameTimer_ = scheduler_.after(start_ + dueOffset(order_[next_]) - scheduler_.now(), [this] { deliver(); });
    }
}

ReadError recordedFrames(const std::string& path, const RecordedScreen& screen, std::vector<ReplayFrame>& frames) {
    TouchDecoder decoder(screen.layout);
    ContactIDTable ids;
    return forEachRecordedReport(path, screen.device, [&](double time, std::span<const std::uint8_t> report) {
        if (std::optional<FrameView> frame = decoder.decode(report)) {
            Frame contacts(frame->begin(), frame->end());
            contacts.resize(keepFirstOfEachID(contacts, ids));
            frames.push_back({time, std::move(contacts)});
        }
    });
}

int replayMain(const std::string& path, bool scrollable, std::ostream& out, bool post) {
    logToFile = false;

    // A script is read whole, so one frame may fill it: its lines are bounded by its size alone.
    const RecordingScan scan = scanRecording(path, maxScriptBytes);
    if (scan.error != ReadError::none) {
        out << cannotReadLine(path, scan.error) << '\n';
        return 1;
    }
    std::vector<ReplayFrame> frames;
    if (scan.isRecording) {
        std::optional<RecordedScreen> screen = touchScreenOf(scan.devices, std::cerr);
        if (!screen) {
            out << "no touch screen report\n";
            return 1;
        }
        const ReadError error = recordedFrames(path, *screen, frames);
        if (error != ReadError::none) {
            out << cannotReadLine(path, error) << '\n';
            return 1;
        }
    } else {
        const FileContents text = readTextFile(path, maxScriptBytes);
        if (!text) {
            out << cannotReadLine(path, text.error) << '\n';
            return 1;
        }
        frames = parseReplayScript(text.bytes);
    }
    if (frames.empty()) {
        out << "no frames in " << path << '\n';
        return 1;
    }
    if (!framesWithinADay(frames)) {
        out << "frame times in " << path << " stray more than a day from the first frame\n";
        return 1;
    }

    // The desktop's displays when there is a desktop; a headless platform's made-up screen does
    // not count, so without a desktop the replay uses the made-up bounds.
    const DesktopSession desktopSession = DesktopSession::fromEnvironment();
    const bool wayland = desktopSession.kind == DesktopSession::Kind::wayland;
    const bool desktop = ensureGuiApplication(wayland);
    QtScheduler scheduler;
    QtDisplays displays = sessionDisplays(desktopSession);
    const DesktopShortcuts& shortcuts = DesktopShortcuts::fromEnvironment(wayland);
    std::unique_ptr<DesktopPorts> ports;
    if (post) {
        if (desktop) {
            ports = DesktopPorts::open(desktopSession, shortcuts, displays);
        } else {
            log("no desktop to post to; desktop output is off");
        }
        if (!ports || !ports->posts()) {
            // The log has said why: no display, or no way to post in this session.
            out << "cannot post: this session takes no posted input\n";
            return 1;
        }
    }
    // Posting plays the script as a person would touch: the pointer goes back after touching.
    const Config config = post ? Config{} : ReplaySession::defaultConfig();
    ReplaySession session(std::move(frames), scrollable, scheduler, desktop ? &displays : nullptr, out, shortcuts,
                          config, ports.get());
    session.start([] { EventLoop::quit(0); });
    return EventLoop::run();
}

void runReplay(const std::string& path, bool scrollable, bool post) {
    const int status = replayMain(path, scrollable, std::cout, post);
    std::cout.flush();
    std::exit(status);
}

}  // namespace quorvia
