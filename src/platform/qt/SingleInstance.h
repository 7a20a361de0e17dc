// One running copy of the application per user.
//
// The first copy takes an advisory lock on "running.lock" in the settings folder and keeps it
// until the process ends; the kernel drops it however the process ends, so a crash leaves no stale
// lock. The lock holder listens on a user-only local socket; a copy that finds the lock taken
// writes "reopen" there, so the running copy shows its window, and quits. Each side checks that
// the other runs as the same user.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

class QObject;
class QSocketNotifier;
class QTimer;

namespace quorvia {

class SingleInstance {
public:
    enum class Outcome { first, another };

    // Takes the lock in the settings folder (Config::url()'s folder), creating the folder. first:
    // this process holds the lock until it ends (again first if it already held it). another:
    // another copy holds it, or the lock file cannot be opened or locked, which is treated alike.
    static Outcome acquire();
    static Outcome acquire(const std::filesystem::path& settingsFolder);

    // Where the reopen socket lives: $XDG_RUNTIME_DIR/<Brand.id>.reopen. Without that variable,
    // in /tmp/<Brand.id>-<uid>, a folder of our own created 0700. Nothing (and one log line) when
    // that folder exists but is not ours alone: a socket there could be another user's.
    static std::optional<std::filesystem::path> socketPath();
    // The same with the variable's value (null when unset) and the folder for the fallback.
    static std::optional<std::filesystem::path> socketPath(const char* runtimeDir,
                                                           const std::filesystem::path& temporaryFolder);

    // How long a second copy waits for the running one: it may have taken the lock but not yet
    // be listening, and it answers by hanging up once it has handled the request.
    static constexpr std::chrono::milliseconds defaultPatience{3000};

    // Connects to the running copy, writes "reopen" and waits until it hangs up, so when this
    // returns true the request has been handled. False, with one log line, when no copy answered
    // or the socket's listener is another user.
    static bool askFirstToComeForward(std::chrono::milliseconds patience = defaultPatience);

    // What a copy that found another one running does before it quits with status 0: asks the
    // running copy forward, unless the start-on-plug-in agent started this copy (the user did not
    // ask for a window then), and logs that it quits.
    static void yieldToRunningCopy(bool launchedByAgent);

    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Starts listening for reopen requests of later copies; onReopen runs on the Qt event loop for
    // each one. Needs an application object and the lock (acquire() gave first): only the lock
    // holder may replace the socket that a killed copy left. False, with one log line, when it
    // cannot listen; the application runs on without it. Stops when this object is destroyed.
    // Whatever clients do (hold connections, exhaust the open-file limit), it goes on listening.
    bool listen(std::function<void()> onReopen);

    // Connections served at once; the oldest gives way to a new one.
    static constexpr std::size_t maxPeers = 8;

private:
    struct Peer;
    using Peers = std::list<Peer>;

    // Binds and listens at path_; empty on success, else why not.
    std::string openListener();
    void closeListener();
    void acceptConnections();
    void admit(int fd);
    // Reads what the peer sent and acts on a whole line; false when the peer is closed now.
    bool readFrom(Peers::iterator peer);
    void closePeer(Peers::iterator peer);
    void tryAgainLater(bool reopenListener);
    void noteTrouble(const std::string& what);

    std::filesystem::path path_;
    std::function<void()> onReopen_;
    // Parent of every Qt object below, so that those handed to deleteLater while they emit are
    // gone with this object at the latest.
    std::unique_ptr<QObject> context_;
    int listener_ = -1;
    QSocketNotifier* incoming_ = nullptr;
    QTimer* retry_ = nullptr;
    Peers peers_;  // oldest first
    std::uint64_t serial_ = 0;
    bool troubleLogged_ = false;
};

}  // namespace quorvia
