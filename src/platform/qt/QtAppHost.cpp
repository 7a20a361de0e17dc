#include "platform/qt/QtAppHost.h"

#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QGridLayout>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>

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
// Wide enough that the uninstall question's paragraph wraps into a few even lines and its
// command fits on one, in pixels.
constexpr int uninstallBoxTextWidth = 460;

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

QtAppHost::~QtAppHost() {
    // An xdg-open still running (without a desktop it waits for the editor it started) ends
    // here; the editor stays open.
    if (opener_) {
        opener_->disconnect();
        delete opener_.data();
    }
    delete logBox_.data();
}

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

void QtAppHost::openLog() {
    // xdg-open rather than QDesktopServices: Qt reports only whether xdg-open started, and it
    // fails later, silently, on a desktop with no program for text files.
    if (opener_) return;  // the last one is still at it
    auto* process = new QProcess;
    opener_ = process;
    QObject::connect(process, &QProcess::errorOccurred, process, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        log("could not open the log: xdg-open is not installed; the log is at " + logPath());
        sayWhereTheLogIs();
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [this, process](int status, QProcess::ExitStatus how) {
        if (how != QProcess::NormalExit || status != 0) {
            log("could not open the log: no program opens text files (xdg-open " + std::to_string(status) +
                "); the log is at " + logPath());
            sayWhereTheLogIs();
        }
        process->deleteLater();
    });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QStringLiteral("xdg-open"), {QString::fromStdString(logPath())});
}

QMessageBox* QtAppHost::logBox() const { return logBox_.data(); }

void QtAppHost::sayWhereTheLogIs() {
    if (logBox_) {
        logBox_->raise();
        logBox_->activateWindow();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(Brand::name() + " Log"),
                                QStringLiteral("No program to open the log with was found."), QMessageBox::Ok);
    box->setInformativeText(QStringLiteral("The log is a text file at\n") + QString::fromStdString(logPath()));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    logBox_ = box;
    box->show();
    box->raise();
    box->activateWindow();
}

std::unique_ptr<QMessageBox> QtAppHost::uninstallBox(const std::string& message, const std::string& detail,
                                                     const std::string& command) {
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(QString::fromStdString("Uninstall " + Brand::name()));
    box->setIcon(QMessageBox::Warning);
    box->setText(QString::fromStdString(message));
    // The command on a line of its own, never broken, so it can be read and typed as it is.
    QString informative =
        QStringLiteral("<p>") + QString::fromStdString(detail).toHtmlEscaped() + QStringLiteral("</p>");
    if (!command.empty()) {
        informative += QStringLiteral("<p style=\"white-space:pre\"><code>") +
                       QString::fromStdString(command).toHtmlEscaped() + QStringLiteral("</code></p>");
    }
    box->setTextFormat(Qt::RichText);
    box->setInformativeText(informative);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* uninstall = box->addButton(QStringLiteral("Uninstall"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(qobject_cast<QPushButton*>(box->buttons().last()));
    uninstall->setObjectName(QStringLiteral("uninstall"));
    // A message box sizes its text to a narrow column of its own choosing; a spacer across the
    // bottom row holds it wider.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(uninstallBoxTextWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

bool QtAppHost::confirmUninstall(const std::string& message, const std::string& detail, const std::string& command) {
    const std::unique_ptr<QMessageBox> box = uninstallBox(message, detail, command);
    box->exec();
    const QAbstractButton* clicked = box->clickedButton();
    return clicked != nullptr && clicked->objectName() == QStringLiteral("uninstall");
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
