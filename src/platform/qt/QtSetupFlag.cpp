/*
 * Stores in a per-user INI file whether setup has been shown; a missing key reads as not shown.
 */
#include "platform/qt/QtSetupFlag.h"

#include <QSettings>

#include "settings/Brand.h"

namespace quorvia {

namespace {

const QString key = QStringLiteral("setupShown");

}  // namespace

bool QtSetupFlag::setupShown() {
    // Format, scope and name must match those in markSetupShown(), or this reads a different file.
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(Brand::id()));
    return settings.value(key, false).toBool();
}

void QtSetupFlag::markSetupShown() {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(Brand::id()));
    settings.setValue(key, true);
    settings.sync();
}

}  // namespace quorvia
