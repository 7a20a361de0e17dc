#include "platform/qt/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <cstring>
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
constexpr qint64 maxRequestBytes = 64;
constexpr int requestTimeoutMilliseconds = 2000;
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

// The socket is user-only; the peer's credentials are checked as well, so a runtime folder whose
// permissions someone loosened still lets no other user's process bring our window up.
bool fromThisUser(const QLocalSocket& peer) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const int fd = static_cast<int>(peer.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        log("reopen request refused: its sender is unknown");
        return false;
    }
    if (credentials.uid != ::geteuid()) {
        log("reopen request from user " + std::to_string(credentials.uid) + " refused");
        return false;
    }
    return true;
}

void drop(QLocalSocket* peer) {
    peer->abort();
    peer->deleteLater();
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
    address.sun_family = AF_UNIX;
    const std::string& text = path->native();
    if (text.size() >= sizeof address.sun_path) {
        log("reopen socket path too long: " + text);
        return false;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

    const Clock::time_point deadline = Clock::now() + patience;
    const int fd = connectBefore(address, deadline);
    if (fd < 0) {
        log("no running copy answers at " + text + " (" + reason(errno) + ")");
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

SingleInstance::SingleInstance() = default;
SingleInstance::~SingleInstance() = default;

bool SingleInstance::listen(std::function<void()> onReopen) {
    server_.reset();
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
    const QString name = QString::fromStdString(path->string());
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket already there belongs to a copy that was killed before it
    // could remove it; a live copy's socket is never reached here.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        log("cannot listen for reopen requests at " + path->string() + " (" + server->errorString().toStdString() +
            ")");
        return false;
    }
    onReopen_ = std::move(onReopen);
    QLocalServer* raw = server.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [this] { acceptConnections(); });
    server_ = std::move(server);
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        if (!fromThisUser(*peer)) {
            drop(peer);
            continue;
        }
        peer->setReadBufferSize(maxRequestBytes);
        QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        QTimer::singleShot(requestTimeoutMilliseconds, peer, [peer] { drop(peer); });
        const auto read = [this, peer] {
            if (!peer->canReadLine()) {
                if (peer->bytesAvailable() >= maxRequestBytes) drop(peer);
                return;
            }
            const QByteArray line = peer->readLine();
            QPointer<QLocalSocket> alive(peer);
            // Handled before we hang up: the asking copy waits for that, so once it has quit the
            // window is on its way.
            if (line.toStdString() == reopenRequest && onReopen_) onReopen_();
            if (alive) drop(peer);
        };
        QObject::connect(peer, &QLocalSocket::readyRead, peer, read);
        // Bytes that arrived with the connection may already be buffered.
        if (peer->bytesAvailable() > 0) read();
    }
}

}  // namespace quorvia
