// The seat session from the login manager (logind) on the system bus: the session's `Active`
// property, followed through its PropertiesChanged signal.
//
// The session is the caller's own when the program runs inside one (started from the desktop),
// else the user's display session (started by the user's service manager, which belongs to no
// session). Without a system bus or a login manager the session counts as in front, said once.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <string>

#include "app/SeatSession.h"

namespace quorvia {

class LogindSeatSession final : public QObject, public SeatSession {
    Q_OBJECT

public:
    // `busAddress` empty: the system bus. Needs the Qt application.
    explicit LogindSeatSession(std::string busAddress = {});
    ~LogindSeatSession() override;
    LogindSeatSession(const LogindSeatSession&) = delete;
    LogindSeatSession& operator=(const LogindSeatSession&) = delete;

    bool watch(std::function<void(bool active)> changed) override;

private Q_SLOTS:
    void propertiesChanged(const QString& interfaceName, const QVariantMap& changedProperties,
                           const QStringList& invalidated);

private:
    std::optional<QString> sessionPath(QString& why);
    std::optional<bool> readActive(QString& why);
    void tell(bool active);

    std::string busAddress_;
    QString connectionName_;
    bool connected_ = false;
    QString path_;
    bool active_ = true;
    std::function<void(bool active)> changed_;
};

}  // namespace quorvia
