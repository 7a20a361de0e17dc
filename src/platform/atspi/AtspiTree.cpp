#include "platform/atspi/AtspiTree.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QStringList>
#include <QList>
#include <QVariant>

#include <atomic>
#include <cmath>

#include "platform/x11/X11Scale.h"
#include "settings/Clock.h"

namespace quorvia {

namespace {

constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* componentInterface = "org.a11y.atspi.Component";
constexpr const char* collectionInterface = "org.a11y.atspi.Collection";
constexpr const char* registry = "org.a11y.atspi.Registry";
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* nullPath = "/org/a11y/atspi/null";
constexpr unsigned screenCoordinates = 0;  // ATSPI_COORD_TYPE_SCREEN

// AtspiCollectionMatchType and AtspiCollectionSortOrder.
constexpr int matchAll = 1;
constexpr unsigned sortCanonical = 1;

// Bits of AT-SPI's state set (AtspiStateType).
constexpr unsigned stateActive = 1;
constexpr unsigned stateEditable = 7;
constexpr unsigned stateFocused = 12;
constexpr unsigned stateShowing = 25;

std::optional<AccessibleElement> readReference(const QDBusArgument& argument) {
    QString owner;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> owner >> path;
    argument.endStructure();
    if (owner.isEmpty() || path.path().isEmpty() || path.path() == nullPath) return std::nullopt;
    return AccessibleElement{owner.toStdString(), path.path().toStdString()};
}

std::optional<AccessibleElement> reference(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != "(so)") return std::nullopt;
    return readReference(argument);
}

// The references of an a(so) reply.
std::vector<AccessibleElement> references(const QList<QVariant>& reply) {
    std::vector<AccessibleElement> all;
    if (reply.isEmpty() || reply.first().metaType() != QMetaType::fromType<QDBusArgument>()) return all;
    const auto argument = reply.first().value<QDBusArgument>();
    if (argument.currentSignature() != "a(so)") return all;
    argument.beginArray();
    while (!argument.atEnd()) {
        if (std::optional<AccessibleElement> e = readReference(argument)) all.push_back(std::move(*e));
    }
    argument.endArray();
    return all;
}

std::string uniqueName(const char* what) {
    static std::atomic<int> counter{0};
    return std::string("quorvia-atspi-") + what + "-" + std::to_string(counter++);
}

}  // namespace

AtspiTree::AtspiTree() : sessionName_(uniqueName("session")), busName_(uniqueName("a11y")) {}

AtspiTree::~AtspiTree() {
    QDBusConnection::disconnectFromBus(QString::fromStdString(busName_));
    QDBusConnection::disconnectFromBus(QString::fromStdString(sessionName_));
}

double AtspiTree::now() { return quorvia::now(); }

bool AtspiTree::reachBus() {
    const QString busName = QString::fromStdString(busName_);
    if (connected_) {
        if (QDBusConnection(busName).isConnected()) return true;
        connected_ = false;
        QDBusConnection::disconnectFromBus(busName);
    }
    const double time = now();
    if (time - lastAttempt_ < reconnectSeconds) return false;
    lastAttempt_ = time;

    const QString sessionName = QString::fromStdString(sessionName_);
    QDBusConnection session = QDBusConnection(sessionName);
    if (!session.isConnected()) {
        QDBusConnection::disconnectFromBus(sessionName);
        session = QDBusConnection::connectToBus(QDBusConnection::SessionBus, sessionName);
        if (!session.isConnected()) return false;
    }
    const QDBusMessage reply = session.call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"), QDBus::Block,
        findBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const QString address = reply.arguments().first().toString();
    if (address.isEmpty()) return false;
    if (!QDBusConnection::connectToBus(address, busName).isConnected()) {
        QDBusConnection::disconnectFromBus(busName);
        return false;
    }
    connected_ = true;
    return true;
}

std::optional<QList<QVariant>> AtspiTree::call(const std::string& service, const std::string& path,
                                               const char* interface, const char* method,
                                               const QList<QVariant>& arguments) {
    if (!reachBus()) return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromStdString(service),
                                                          QString::fromStdString(path), interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply =
        QDBusConnection(QString::fromStdString(busName_)).call(message, QDBus::Block, requestTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return reply.arguments();
}

std::optional<QList<QVariant>> AtspiTree::call(const AccessibleElement& e, const char* interface,
                                               const char* method, const QList<QVariant>& arguments) {
    return call(e.owner, e.path, interface, method, arguments);
}

std::vector<AccessibilityTree::Application> AtspiTree::applications() {
    std::vector<Application> apps;
    for (AccessibleElement& root : children(AccessibleElement{registry, rootPath})) {
        auto pid = pids_.find(root.owner);
        if (pid == pids_.end()) {
            const auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetConnectionUnixProcessID", {QString::fromStdString(root.owner)});
            if (!reply || reply->isEmpty()) continue;
            pid = pids_.emplace(root.owner, static_cast<std::int32_t>(reply->first().toUInt())).first;
        }
        apps.push_back({std::move(root), pid->second});
    }
    return apps;
}

std::optional<AccessibleElement> AtspiTree::childAt(const AccessibleElement& e, Point p) {
    const double scale = X11Scale::pixelsPerPoint();
    const auto reply = call(e, componentInterface, "GetAccessibleAtPoint",
                            {static_cast<int>(std::floor(p.x * scale)), static_cast<int>(std::floor(p.y * scale)),
                             screenCoordinates});
    if (!reply || reply->isEmpty()) return std::nullopt;
    return reference(reply->first());
}

std::optional<AccessibleElement> AtspiTree::parent(const AccessibleElement& e) {
    const auto reply = call(e, "org.freedesktop.DBus.Properties", "Get",
                            {QString(accessibleInterface), QString("Parent")});
    if (!reply || reply->isEmpty()) return std::nullopt;
    return reference(reply->first().value<QDBusVariant>().variant());
}

std::vector<AccessibleElement> AtspiTree::children(const AccessibleElement& e) {
    const auto reply = call(e, accessibleInterface, "GetChildren", {});
    return reply ? references(*reply) : std::vector<AccessibleElement>{};
}

std::string AtspiTree::role(const AccessibleElement& e) {
    const auto reply = call(e, accessibleInterface, "GetRoleName", {});
    if (!reply || reply->isEmpty()) return {};
    return reply->first().toString().toStdString();
}

AccessibleStates AtspiTree::states(const AccessibleElement& e) {
    const auto reply = call(e, accessibleInterface, "GetState", {});
    if (!reply || reply->isEmpty()) return {};
    QList<unsigned> words;
    const QVariant& value = reply->first();
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentSignature() != "au") return {};
        argument >> words;
    } else if (value.canConvert<QList<unsigned>>()) {
        words = value.value<QList<unsigned>>();
    }
    const auto has = [&](unsigned bit) { return words.size() > 0 && (words[0] & (1u << bit)) != 0; };
    return {.active = has(stateActive), .editable = has(stateEditable), .focused = has(stateFocused),
            .showing = has(stateShowing)};
}

std::optional<Rect> AtspiTree::extents(const AccessibleElement& e) {
    const auto reply = call(e, componentInterface, "GetExtents", {screenCoordinates});
    if (!reply || reply->isEmpty() || reply->first().metaType() != QMetaType::fromType<QDBusArgument>()) {
        return std::nullopt;
    }
    const auto argument = reply->first().value<QDBusArgument>();
    if (argument.currentSignature() != "(iiii)") return std::nullopt;
    int x = 0, y = 0, width = 0, height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    const double scale = X11Scale::pixelsPerPoint();
    return Rect{x / scale, y / scale, width / scale, height / scale};
}

// A match rule of the focused state alone, asked for the first match in the whole subtree. Qt
// offers no Collection interface and answers with an error: the probes then walk the tree.
AccessibilityTree::FocusSearch AtspiTree::focusedWithin(const AccessibleElement& e) {
    QDBusArgument rule;
    rule.beginStructure();
    rule << QList<int>{static_cast<int>(1u << stateFocused), 0} << matchAll << QMap<QString, QString>{} << matchAll
         << QList<int>{} << matchAll << QStringList{} << matchAll << false;
    rule.endStructure();
    const auto reply = call(e, collectionInterface, "GetMatches", {QVariant::fromValue(rule), sortCanonical, 1, true});
    if (!reply) return {};
    std::vector<AccessibleElement> found = references(*reply);
    if (found.empty()) return {true, std::nullopt};
    return {true, std::move(found.front())};
}

// Applications on the accessibility bus build their whole trees, web content included, once the
// bus is on: there is nothing to ask them.
void AtspiTree::exposeFullTree(std::int32_t) {}

}  // namespace quorvia
