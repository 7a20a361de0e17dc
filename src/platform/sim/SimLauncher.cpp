/*
 * Records each path asked for, then either runs its completion inside the call or queues it for
 * finishPending(), which looks the path up only then.
 */
#include "platform/sim/SimLauncher.h"

#include <algorithm>
#include <utility>

namespace quorvia {

void SimLauncher::openApplication(const std::string& path, Completion done) {
    opened.push_back(path);
    if (deferCompletions) {
        pending_.push_back({path, std::move(done)});
        return;
    }
    complete(path, done);
}

bool SimLauncher::openDesktopLauncher() {
    if (hasDesktopLauncher) ++desktopLauncherOpened;
    return hasDesktopLauncher;
}

void SimLauncher::finishPending() {
    // The queue is emptied before a completion runs, so a completion that opens another
    // application can queue it safely for the next call.
    std::vector<Pending> due;
    due.swap(pending_);
    for (const Pending& p : due) complete(p.path, p.done);
}

void SimLauncher::complete(const std::string& path, const Completion& done) const {
    if (!done) return;
    if (std::find(installed.begin(), installed.end(), path) != installed.end()) {
        done(std::nullopt);
    } else {
        done(std::string("The application can\xE2\x80\x99t be opened because it could not be found."));
    }
}

}  // namespace quorvia
