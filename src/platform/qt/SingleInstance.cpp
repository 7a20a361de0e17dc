#include "platform/qt/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string_view>
#include <system_error>
#include <thread>

#include "settings/Brand.h"
#include "settings/Config.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view reopenRequest = "reopen\n";
// A request is one short line; a peer that sends more, or nothing for this long, is dropped.
constexpr std::size_t maxRequestBytes = 64;
constexpr int requestTimeoutMilliseconds = 2000;
// How long accepting rests after the process ran out of descriptors with no connection of ours to
// give up, or after the listening socket failed.
constexpr int retryMilliseconds = 1000;
// How often a second copy tries again while the lock holder is not listening yet.
constexpr std::chrono::milliseconds connectRetryInterval{20};

// The descriptor of the held lock file, -1 until acquire() takes the lock. Never closed: the
// kernel releases the lock when the process ends, however it ends.
int heldLock = -1;

std::string reason(int error) {
    std::string text = std::generic_category().message(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// Connects without blocking, trying again while the socket is missing or refuses (the lock holder
// is starting, or a killed copy's socket waits to be replaced) or its backlog is full. The socket
// or -1, with errno of the last attempt.
int connectBefore(const sockaddr_un& address, Clock::time_point deadline) {
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
        const int error = errno;
        ::close(fd);
        errno = error;
        if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN && error != EINTR) return -1;
        if (Clock::now() + connectRetryInterval > deadline) return -1;
        std::this_thread::sleep_for(connectRetryInterval);
    }
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

// Writes the request and waits until the running copy hangs up, which it does once it has handled
// (or refused) the request.
bool sendAndAwaitHangUp(int fd, Clock::time_point deadline) {
    std::string_view left = reopenRequest;
    while (!left.empty()) {
        pollfd writable{fd, POLLOUT, 0};
        if (::poll(&writable, 1, millisecondsUntil(deadline)) <= 0) return false;
        const ssize_t n = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (n > 0) left.remove_prefix(static_cast<std::size_t>(n));
    }
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, millisecondsUntil(deadline));
        if (ready == 0) return false;
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        char ignored[16];
        const ssize_t n = ::recv(fd, ignored, sizeof ignored, 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    }
}

// The user whose process is at the other end of a connected socket: for a server, the user who
// connected; for a client, the user who listens. Nothing when the kernel does not say.
std::optional<uid_t> peerUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
    return credentials.uid;
}

// The socket is user-only; the peer's credentials are checked as well, so a runtime folder whose
// permissions someone loosened still lets no other user's process bring our window up.
bool fromThisUser(int fd) {
    const std::optional<uid_t> user = peerUser(fd);
    if (!user) {
        log("reopen request refused: its sender is unknown");
        return false;
    }
    if (*user != ::geteuid()) {
        log("reopen request from user " + std::to_string(*user) + " refused");
        return false;
    }
    return true;
}

bool addressOf(const fs::path& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof address.sun_path) {
        log("reopen socket path too long: " + text);
        return false;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

SingleInstance::Outcome SingleInstance::acquire() { return acquire(Config::url().parent_path()); }

SingleInstance::Outcome SingleInstance::acquire(const fs::path& settingsFolder) {
    if (heldLock >= 0) return Outcome::first;
    std::error_code ignored;  // an existing folder included; opening the file tells what matters
    fs::create_directories(settingsFolder, ignored);
    const fs::path file = settingsFolder / "running.lock";
    // Close-on-exec: a program we start must not inherit the descriptor and so hold the lock on
    // after we are gone.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        log("cannot open " + file.string() + " (" + reason(errno) + "); taking another copy to be running");
        return Outcome::another;
    }
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK) {
            log("cannot lock " + file.string() + " (" + reason(error) + "); taking another copy to be running");
        }
        return Outcome::another;
    }
    heldLock = fd;
    return Outcome::first;
}

std::optional<fs::path> SingleInstance::socketPath() {
    return socketPath(std::getenv("XDG_RUNTIME_DIR"), "/tmp");
}

std::optional<fs::path> SingleInstance::socketPath(const char* runtimeDir, const fs::path& temporaryFolder) {
    const std::string name = Brand::id() + ".reopen";
    // A relative value is invalid and ignored, as for the other XDG variables.
    if (runtimeDir != nullptr && runtimeDir[0] == '/') return fs::path(runtimeDir) / name;

    // Without a login session (su, some ssh and cron set-ups) there is no runtime folder: a folder
    // of our own under /tmp, named for the user so every copy of that user finds it. Not TMPDIR,
    // which can differ between two copies. Someone else may have made it first to catch our
    // requests or plant a socket, so it must be a real folder of ours that no one else can enter.
    const uid_t uid = ::geteuid();
    const fs::path folder = temporaryFolder / (Brand::id() + "-" + std::to_string(uid));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        log("cannot create " + folder.string() + " (" + reason(errno) + "); no reopen socket");
        return std::nullopt;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0) {
        log(folder.string() + " is not a private folder of this user; no reopen socket");
        return std::nullopt;
    }
    return folder / name;
}

bool SingleInstance::askFirstToComeForward(std::chrono::milliseconds patience) {
    const std::optional<fs::path> path = socketPath();
    if (!path) return false;
    sockaddr_un address{};
    if (!addressOf(*path, address)) return false;

    const Clock::time_point deadline = Clock::now() + patience;
    const int fd = connectBefore(address, deadline);
    if (fd < 0) {
        log("no running copy answers at " + path->string() + " (" + reason(errno) + ")");
        return false;
    }
    // Whoever could write the folder could have put a socket there: ours only talk to our user.
    if (const std::optional<uid_t> listener = peerUser(fd); !listener || *listener != ::geteuid()) {
        ::close(fd);
        log("the reopen socket at " + path->string() + " belongs to " +
            (listener ? "user " + std::to_string(*listener) : std::string("an unknown user")) + "; not asking it");
        return false;
    }
    const bool answered = sendAndAwaitHangUp(fd, deadline);
    ::close(fd);
    if (!answered) log("the running copy did not answer the reopen request");
    return answered;
}

void SingleInstance::yieldToRunningCopy(bool launchedByAgent) {
    if (!launchedByAgent) askFirstToComeForward();
    log(Brand::name() + " is already running; this copy quits");
}

// One connection of a later copy, until it has sent its line, hung up or had its time.
struct SingleInstance::Peer {
    std::uint64_t serial = 0;  // tells this peer from a later one that got the same descriptor
    int fd = -1;
    std::string received;
    QSocketNotifier* readable = nullptr;
    QTimer* expiry = nullptr;
};

SingleInstance::SingleInstance() : context_(std::make_unique<QObject>()) {}

SingleInstance::~SingleInstance() {
    while (!peers_.empty()) closePeer(peers_.begin());
    if (listener_ >= 0) {
        closeListener();
        // Still ours: the lock is held until the process ends, so no later copy has replaced it.
        ::unlink(path_.c_str());
    }
}

bool SingleInstance::listen(std::function<void()> onReopen) {
    if (retry_ != nullptr) retry_->stop();
    while (!peers_.empty()) closePeer(peers_.begin());
    closeListener();
    if (heldLock < 0) {
        log("not listening for reopen requests: this copy does not hold the lock");
        return false;
    }
    if (QCoreApplication::instance() == nullptr) {
        log("not listening for reopen requests: no application object");
        return false;
    }
    const std::optional<fs::path> path = socketPath();
    if (!path) return false;
    path_ = *path;
    if (const std::string failure = openListener(); !failure.empty()) {
        log("cannot listen for reopen requests at " + path_.string() + " (" + failure + ")");
        return false;
    }
    onReopen_ = std::move(onReopen);
    return true;
}

std::string SingleInstance::openListener() {
    sockaddr_un address{};
    if (!addressOf(path_, address)) return "path too long";
    const auto fail = [](int fd) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        return reason(error);
    };
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(fd);
    // We hold the lock, so a socket already there belongs to a copy that was killed before it
    // could remove it; a live copy's socket is never reached here.
    ::unlink(path_.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return fail(fd);
    // User-only; the folder is private too, and every peer's user is checked besides.
    if (::chmod(path_.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::unlink(path_.c_str());
        errno = error;
        return fail(fd);
    }
    listener_ = fd;
    incoming_ = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
    QObject::connect(incoming_, &QSocketNotifier::activated, context_.get(), [this] { acceptConnections(); });
    return {};
}

void SingleInstance::closeListener() {
    if (incoming_ != nullptr) {
        incoming_->setEnabled(false);
        QObject::disconnect(incoming_, nullptr, nullptr, nullptr);
        incoming_->deleteLater();  // it may be emitting right now
        incoming_ = nullptr;
    }
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

void SingleInstance::noteTrouble(const std::string& what) {
    // Once: a flood would otherwise write a line for every connection it makes.
    if (troubleLogged_) return;
    troubleLogged_ = true;
    log(what);
}

void SingleInstance::tryAgainLater(bool reopenListener) {
    if (incoming_ != nullptr) incoming_->setEnabled(false);
    if (retry_ == nullptr) {
        retry_ = new QTimer(context_.get());
        retry_->setSingleShot(true);
    }
    retry_->disconnect();
    QObject::connect(retry_, &QTimer::timeout, context_.get(), [this, reopenListener] {
        if (reopenListener) {
            closeListener();
            // Said once already; a socket that cannot be made now may be made later.
            if (!openListener().empty()) return tryAgainLater(true);
        }
        incoming_->setEnabled(true);
        // What waited meanwhile; the notifier only reports what comes from now on otherwise.
        acceptConnections();
    });
    retry_->start(retryMilliseconds);
}

void SingleInstance::acceptConnections() {
    // A bounded number per turn, so that a flood of connections cannot hold the event loop.
    for (std::size_t turn = 0; turn < 4 * maxPeers && listener_ >= 0; ++turn) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            admit(fd);
            continue;
        }
        const int error = errno;
        switch (error) {
            case EAGAIN: return;
            case EINTR:
            case ECONNABORTED:
            case EPROTO: continue;  // this connection is gone; the next may be fine
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM:
                noteTrouble("cannot accept reopen requests (" + reason(error) + "); trying again");
                // Our own oldest connection makes room; with none to give up, wait a while.
                if (!peers_.empty()) {
                    closePeer(peers_.begin());
                    continue;
                }
                return tryAgainLater(false);
            default:
                // The listening socket itself failed: a new one, a little later.
                noteTrouble("cannot accept reopen requests (" + reason(error) + "); listening again");
                return tryAgainLater(true);
        }
    }
}

void SingleInstance::admit(int fd) {
    if (!fromThisUser(fd)) {
        ::close(fd);
        return;
    }
    if (peers_.size() >= maxPeers) closePeer(peers_.begin());
    peers_.push_back(Peer{++serial_, fd, {}, nullptr, nullptr});
    const Peers::iterator peer = std::prev(peers_.end());
    // A copy writes its request as soon as it is connected, so it is usually here already.
    if (!readFrom(peer)) return;
    peer->readable = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
    QObject::connect(peer->readable, &QSocketNotifier::activated, context_.get(), [this, peer] { readFrom(peer); });
    peer->expiry = new QTimer(context_.get());
    peer->expiry->setSingleShot(true);
    QObject::connect(peer->expiry, &QTimer::timeout, context_.get(), [this, peer] { closePeer(peer); });
    peer->expiry->start(requestTimeoutMilliseconds);
}

bool SingleInstance::readFrom(Peers::iterator peer) {
    char buffer[maxRequestBytes];
    for (;;) {
        const ssize_t n = ::recv(peer->fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        if (n <= 0) break;  // hung up, or failed, before a whole line
        peer->received.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = peer->received.find('\n');
        if (end == std::string::npos) {
            if (peer->received.size() >= maxRequestBytes) break;
            continue;
        }
        const bool reopen = std::string_view(peer->received).substr(0, end + 1) == reopenRequest;
        if (reopen && onReopen_) {
            // Handled before we hang up: the asking copy waits for that, so once it has quit the
            // window is on its way. The handler may run the event loop, which may end this peer.
            const std::uint64_t serial = peer->serial;
            if (peer->readable != nullptr) peer->readable->setEnabled(false);
            onReopen_();
            const auto same = [serial](const Peer& p) { return p.serial == serial; };
            if (std::none_of(peers_.begin(), peers_.end(), same)) return false;
        }
        break;
    }
    closePeer(peer);
    return false;
}

void SingleInstance::closePeer(Peers::iterator peer) {
    // Called from the peer's own notifier or timer as well: both go once they have returned.
    if (peer->readable != nullptr) {
        peer->readable->setEnabled(false);
        QObject::disconnect(peer->readable, nullptr, nullptr, nullptr);
        peer->readable->deleteLater();
    }
    if (peer->expiry != nullptr) {
        peer->expiry->stop();
        QObject::disconnect(peer->expiry, nullptr, nullptr, nullptr);
        peer->expiry->deleteLater();
    }
    if (peer->fd >= 0) ::close(peer->fd);
    peers_.erase(peer);
}

}  // namespace quorvia
