/*
 * Tells its owner whether the user's login session is the active one, by asking the login manager
 * over D-Bus. watch() opens a connection of its own, finds the session's object path, subscribes
 * to property changes and returns the first state. Later signals arrive in propertiesChanged() and
 * go through tell(), which calls the owner only when the state differs from active_. When the bus
 * or the login manager cannot be asked, watch() returns true.
 */
#include "platform/linux/LogindSeatSession.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <atomic>

#include "settings/Log.h"

namespace quorvia {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString userInterface = QStringLiteral("org.freedesktop.login1.User");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// The login manager answers at once; a bus that does not must not hold the start for long.
constexpr int callTimeoutMs = 1000;

// Only looks up a connection by name, so watch() must have registered it with connectToBus()
// before.
QDBusConnection connection(const QString& name) { return QDBusConnection(name); }

// The reply's first argument, or nothing with the error's text in `why`.
std::optional<QVariant> call(const QString& connectionName, const QString& path, const QString& interface,
                             const QString& method, const QVariantList& arguments, QString& why) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = connection(connectionName).call(message, QDBus::Block, callTimeoutMs);
    // A reply without arguments counts as a failure too. It carries no error text, so `why`
    // becomes "no answer".
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        why = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        if (why.isEmpty()) why = QStringLiteral("no answer");
        return std::nullopt;
    }
    return reply.arguments().first();
}

std::optional<QVariant> readProperty(const QString& connectionName, const QString& path, const QString& interface,
                                     const QString& name, QString& why) {
    const std::optional<QVariant> value =
        call(connectionName, path, propertiesInterface, QStringLiteral("Get"), {interface, name}, why);
    if (!value) return std::nullopt;
    // Get wraps each value in a D-Bus variant, which is removed here so that callers see the plain
    // value.
    return value->value<QDBusVariant>().variant();
}

}  // namespace

LogindSeatSession::LogindSeatSession(std::string busAddress) : busAddress_(std::move(busAddress)) {
    // Each object needs its own name: connectToBus() returns the existing connection for a name
    // already in use, and the destructor of one object would then disconnect the other. The first
    // name ends in 1.
    static std::atomic<int> count{0};
    connectionName_ = QStringLiteral("quorvia-seat-session-%1").arg(++count);
}

LogindSeatSession::~LogindSeatSession() {
    if (connected_) QDBusConnection::disconnectFromBus(connectionName_);
}

// The first state is only returned; `changed` is called for later changes. The calls to the login
// manager block, so this can take several timeouts.
bool LogindSeatSession::watch(std::function<void(bool active)> changed) {
    changed_ = std::move(changed);
    const QDBusConnection bus =
        busAddress_.empty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, connectionName_)
                            : QDBusConnection::connectToBus(QString::fromStdString(busAddress_), connectionName_);
    connected_ = true;  // a failed connection is registered under its name too
    if (!bus.isConnected()) {
        log("no system bus; the session counts as in front, and touch screens are kept at a user switch");
        return true;
    }
    QString why;
    const std::optional<QString> path = sessionPath(why);
    if (!path) {
        log("cannot ask the login manager for the session (" + why.toStdString() +
            "); it counts as in front, and touch screens are kept at a user switch");
        return true;
    }
    // Set before subscribing and before readActive(), which both use it.
    path_ = *path;
    // Watched before the first read, so that a switch in between is not missed.
    connection(connectionName_)
        .connect(service, path_, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    const std::optional<bool> active = readActive(why);
    if (!active) {
        log("cannot read whether the session is in front (" + why.toStdString() + "); it counts as in front");
        return true;
    }
    // The state that tell() compares later signals with, so a signal repeating it causes no
    // callback.
    active_ = *active;
    return active_;
}

// Tries the session of this process, then the display session of its user. On failure `why`
// describes the last step that failed. A login manager that does not answer costs two calls, about
// 2 seconds, before this gives up.
std::optional<QString> LogindSeatSession::sessionPath(QString& why) {
    // The cast matters: the method takes an unsigned 32-bit number, and a plain pid_t would be
    // sent as a signed one, which does not fit its signature.
    const std::optional<QVariant> own = call(connectionName_, managerPath, managerInterface,
                                             QStringLiteral("GetSessionByPID"),
                                             {QVariant::fromValue(static_cast<uint>(::getpid()))}, why);
    if (own) return own->value<QDBusObjectPath>().path();
    // Started by the user's service manager: no session of its own, so the user's desktop's.
    const std::optional<QVariant> user = call(connectionName_, managerPath, managerInterface, QStringLiteral("GetUser"),
                                              {QVariant::fromValue(static_cast<uint>(::getuid()))}, why);
    if (!user) return std::nullopt;
    const std::optional<QVariant> display =
        readProperty(connectionName_, user->value<QDBusObjectPath>().path(), userInterface, QStringLiteral("Display"), why);
    if (!display) return std::nullopt;
    // Display is a structure (session id, object path); "/" when the user has no display session.
    QString id;
    QDBusObjectPath sessionObject;
    // Must be const: on a const QDBusArgument beginStructure() and endStructure() read, on a
    // non-const one they write. The fields come out in order, so the id is read only to reach the
    // path.
    const QDBusArgument argument = display->value<QDBusArgument>();
    argument.beginStructure();
    argument >> id >> sessionObject;
    argument.endStructure();
    if (sessionObject.path().isEmpty() || sessionObject.path() == QStringLiteral("/")) {
        why = QStringLiteral("the user has no display session");
        return std::nullopt;
    }
    return sessionObject.path();
}

// Nothing means that the state could not be read, which callers must keep apart from false.
std::optional<bool> LogindSeatSession::readActive(QString& why) {
    const std::optional<QVariant> value = readProperty(connectionName_, path_, sessionInterface, QStringLiteral("Active"), why);
    if (!value) return std::nullopt;
    return value->toBool();
}

// The signal covers every interface of the session object, so others are skipped. It either
// carries the new value or only names the property as invalidated, and then the value is fetched
// with a blocking call. If that fails, the last known state stands.
void LogindSeatSession::propertiesChanged(const QString& interfaceName, const QVariantMap& changedProperties,
                                          const QStringList& invalidated) {
    if (interfaceName != sessionInterface) return;
    if (const auto it = changedProperties.find(QStringLiteral("Active")); it != changedProperties.end()) {
        tell(it->toBool());
    } else if (invalidated.contains(QStringLiteral("Active"))) {
        QString why;
        if (const std::optional<bool> active = readActive(why)) tell(*active);
    }
}

// With active_ true, the signals true, false, false lead to one callback, with false. active_ is
// updated first, so a nested call during the callback compares with the new state.
void LogindSeatSession::tell(bool active) {
    if (active == active_) return;
    active_ = active;
    if (changed_) changed_(active);
}

}  // namespace quorvia

// The meta-object code of the slot that receives the signal, made by AUTOMOC from the header.
#include "moc_LogindSeatSession.cpp"
