#include "platform/qt/QtAppHost.h"

#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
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

#include "input/TouchClassifier.h"
#include "settings/Brand.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// The accessibility bus answers at once or not at all; frames must not wait on it.
constexpr int dbusTimeoutMs = 500;

}  // namespace

void QtAppHost::quit() { QCoreApplication::quit(); }

void QtAppHost::exitNow(int status) {
    std::fflush(nullptr);
    ::_exit(status);
}

bool QtAppHost::accessibilityEnabled() {
    // One call and its reply: an interface object would first read the bus's description, on
    // every one of the setup window's once-a-second checks.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, dbusTimeoutMs);
    return reply.isValid() && reply.value().variant().toBool();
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
