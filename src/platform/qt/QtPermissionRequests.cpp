/*
 * Carries out two separate requests for access. One sets the desktop's accessibility flag over the
 * session D-Bus; the other has pkexec run a helper that installs the touch screen's access rule.
 * Both wait for the answer and log how it went. installAccessRule turns the exit status into an
 * outcome that is either marked installed or carries a command and advice for the user.
 */
#include "platform/qt/QtPermissionRequests.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>

#include "settings/Log.h"

namespace quorvia {

namespace {

// Limits how long the blocking Set call can hold up its caller.
constexpr int dbusTimeoutMs = 500;
// pkexec's statuses when the user dismissed the prompt or was not allowed.
constexpr int pkexecDismissed = 126;
constexpr int pkexecNotAuthorized = 127;
// The helper's status when the rule is in place but udev did not apply it to the screens now.
constexpr int helperInstalledNotApplied = 3;

}  // namespace

QtPermissionRequests::QtPermissionRequests(CommandRunner& runner) : runner_(runner) {}

const std::string& QtPermissionRequests::helperPath() {
    // Fixed when the program is built. Being static, the string outlives every call, so a
    // reference to it can be returned.
    static const std::string path = QUORVIA_RULES_HELPER;
    return path;
}

bool QtPermissionRequests::turnOnAccessibility() {
    QDBusInterface bus(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                       QStringLiteral("org.freedesktop.DBus.Properties"), QDBusConnection::sessionBus());
    if (!bus.isValid()) {
        log("accessibility: could not turn it on, no accessibility bus");
        return false;
    }
    bus.setTimeout(dbusTimeoutMs);
    // Set expects its value as a D-Bus variant. A bare bool would be sent as a plain boolean and
    // not match the method's signature.
    const QDBusMessage reply = bus.call(QStringLiteral("Set"), QStringLiteral("org.a11y.Status"),
                                        QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true)));
    if (reply.type() == QDBusMessage::ErrorMessage) {
        log("accessibility: could not turn it on: " + reply.errorMessage().toStdString());
        return false;
    }
    log("accessibility: turned on");
    return true;
}

AccessRuleOutcome QtPermissionRequests::installAccessRule() {
    const int status = runner_.run("pkexec", {helperPath()});
    if (status == 0) {
        log("access rule: installed");
        AccessRuleOutcome installed;
        installed.installed = true;
        return installed;
    }
    // Counts as installed because the rule is in place; only the log tells the user to plug the
    // screen in again.
    if (status == helperInstalledNotApplied) {
        log("access rule: installed, but udev did not apply it; plug the touch screen in again");
        AccessRuleOutcome installed;
        installed.installed = true;
        return installed;
    }
    // From here on the rule is not in place. Each branch picks the advice, and the command is the
    // same for all.
    AccessRuleOutcome outcome;
    outcome.command = "sudo " + helperPath();
    if (status < 0) {
        log("access rule: not installed, pkexec is not available");
        outcome.advice = "The password prompt needs pkexec, which is not installed. Run this in a terminal instead:";
    } else if (status == pkexecDismissed || status == pkexecNotAuthorized) {
        log("access rule: not installed, the password prompt was refused (pkexec status " + std::to_string(status) +
            ")");
        // 127 is also pkexec's answer when no password prompt can open (no authentication agent).
        outcome.advice = "No password was given. If no password prompt opened, run this in a terminal instead:";
    } else {
        log("access rule: not installed, the helper exited with status " + std::to_string(status));
        outcome.advice = "The access rule could not be installed. Run this in a terminal to see why:";
    }
    return outcome;
}

}  // namespace quorvia
