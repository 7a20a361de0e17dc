// The user's systemd manager over D-Bus: the same connection systemctl --user makes, without
// starting systemctl.
//
// It tries the manager's own socket, $XDG_RUNTIME_DIR/systemd/private (a direct connection, there
// whenever the manager runs), then the session bus, where the manager is
// org.freedesktop.systemd1. It never starts a bus. The connection stays open between questions,
// so the setup window's once-a-second question is one request and its reply.
#pragma once

#include <optional>
#include <string>

#include "app/ServiceManager.h"

struct DBusConnection;

namespace quorvia {

class SystemdUserManager final : public ServiceManager {
public:
    // A manager that does not answer within this is taken as absent; the question runs on the
    // main thread.
    static constexpr int timeoutMs = 250;

    SystemdUserManager();
    ~SystemdUserManager() override;
    SystemdUserManager(const SystemdUserManager&) = delete;
    SystemdUserManager& operator=(const SystemdUserManager&) = delete;

    // org.freedesktop.systemd1.Manager.GetUnitFileState.
    std::optional<std::string> unitFileState(const std::string& unit) override;

private:
    bool connect();
    void disconnect();

    DBusConnection* connection_ = nullptr;
};

}  // namespace quorvia
