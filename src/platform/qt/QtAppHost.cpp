#include "platform/qt/QtAppHost.h"

#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "input/TouchClassifier.h"
#include "settings/Brand.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// The accessibility bus answers at once or not at all; frames must not wait on it.
constexpr int dbusTimeoutMs = 500;

const QString accessibilityService = QStringLiteral("org.a11y.Bus");
const QString accessibilityPath = QStringLiteral("/org/a11y/bus");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString enabledProperty = QStringLiteral("IsEnabled");

}  // namespace

// What the accessibility bus's launcher last said of IsEnabled. It announces every change (set
// over the bus or by the desktop's settings) with PropertiesChanged; a launcher that goes or
// comes makes the state unknown again.
class AccessibilityStatusWatch : public QObject {
    Q_OBJECT
public:
    explicit AccessibilityStatusWatch(const QDBusConnection& bus)
        : launcher_(accessibilityService, bus, QDBusServiceWatcher::WatchForOwnerChange) {
        QDBusConnection(bus).connect(accessibilityService, accessibilityPath, propertiesInterface,
                                     QStringLiteral("PropertiesChanged"), this,
                                     SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        QObject::connect(&launcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { enabled.reset(); });
    }

    std::optional<bool> enabled;

public Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
        if (interface != statusInterface) return;
        if (changed.contains(enabledProperty)) {
            enabled = changed.value(enabledProperty).toBool();
        } else if (invalidated.contains(enabledProperty)) {
            enabled.reset();
        }
    }

private:
    QDBusServiceWatcher launcher_;
};

QtAppHost::QtAppHost() = default;

QtAppHost::~QtAppHost() = default;

void QtAppHost::quit() { QCoreApplication::quit(); }

void QtAppHost::exitNow(int status) {
    std::fflush(nullptr);
    ::_exit(status);
}

bool QtAppHost::accessibilityEnabled() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // Watching before asking, so that no change falls between the answer and the watch.
    if (!accessibility_) accessibility_ = std::make_unique<AccessibilityStatusWatch>(bus);
    if (accessibility_->enabled) return *accessibility_->enabled;
    // One call and its reply: an interface object would first read the bus's description.
    QDBusMessage get =
        QDBusMessage::createMethodCall(accessibilityService, accessibilityPath, propertiesInterface, QStringLiteral("Get"));
    get << statusInterface << enabledProperty;
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, dbusTimeoutMs);
    if (!reply.isValid()) return false;
    // A change announced while the answer was on its way reaches the watch after this.
    accessibility_->enabled = reply.value().variant().toBool();
    return *accessibility_->enabled;
}

bool QtAppHost::inputMonitoringGranted() {
    namespace fs = std::filesystem;
    const TouchClassifier classifier;
    bool anyTouchScreen = false;
    std::error_code error;
    for (const fs::directory_entry& node : fs::directory_iterator("/sys/class/hidraw", error)) {
        const fs::path device = fs::canonical(node.path() / "device", error);
        if (error || !classifier.drives(device.string())) continue;
        anyTouchScreen = true;
        if (::access(("/dev/" + node.path().filename().string()).c_str(), R_OK) != 0) return false;
    }
    if (anyTouchScreen) return true;
    for (const char* folder : {"/etc/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}) {
        if (fs::exists(fs::path(folder) / "70-quorvia-touchscreen.rules", error)) return true;
    }
    return false;
}

void QtAppHost::openLog() { QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(logPath()))); }

bool QtAppHost::confirmUninstall(const std::string& message, const std::string& detail) {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(QString::fromStdString(message));
    box.setInformativeText(QString::fromStdString(detail));
    QPushButton* uninstall = box.addButton(QStringLiteral("Uninstall"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(qobject_cast<QPushButton*>(box.buttons().last()));
    box.exec();
    return box.clickedButton() == uninstall;
}

void QtAppHost::removeUserDefaults() {
    QSettings defaults(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(Brand::id()));
    const QString file = defaults.fileName();
    defaults.clear();
    defaults.sync();
    QFile::remove(file);
}

bool QtAppHost::installedByPackage() {
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    return program.starts_with("/usr/") && !program.starts_with("/usr/local/");
}

std::string QtAppHost::moveProgramToTrash() {
    QFile program(QCoreApplication::applicationFilePath());
    if (program.moveToTrash()) return {};
    return program.errorString().toStdString();
}

}  // namespace quorvia

#include "QtAppHost.moc"
