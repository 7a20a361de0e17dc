/*
 * Starts programs through QProcess and opens the desktop's launcher by typing its shortcut.
 * openApplication checks the path before it starts anything and reports each outcome through the
 * completion, where no text means success.
 */
#include "platform/qt/QtLauncher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quorvia {

QtLauncher::QtLauncher(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

QtLauncher::QtLauncher(EventOutput& keys, const DesktopShortcuts& shortcuts, std::vector<std::string> arguments)
    : arguments_(std::move(arguments)), keys_(&keys), shortcuts_(&shortcuts) {}

bool QtLauncher::openDesktopLauncher() {
    if (keys_ == nullptr) return false;
    // One constructor sets keys_ and shortcuts_ together, so the null check on keys_ covers both.
    const Shortcut& launcher = (*shortcuts_)[Shortcut::Action::launcher];
    if (launcher.keys.empty()) return false;
    keys_->shortcut(launcher, true);
    keys_->shortcut(launcher, false);
    return true;
}

void QtLauncher::openApplication(const std::string& path, Completion done) {
    // A relative name would be looked up on PATH; only the program we name may start.
    if (path.empty() || path.front() != '/') {
        if (done) done("not an absolute path");
        return;
    }
    struct stat st {};
    // stat follows symbolic links, so a link to a program passes. A directory is refused even
    // though it usually has execute bits.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0 ||
        ::access(path.c_str(), X_OK) != 0) {
        if (done) done("no program there");
        return;
    }
    QStringList arguments;
    for (const std::string& a : arguments_) arguments << QString::fromStdString(a);
    const bool started = QProcess::startDetached(QString::fromStdString(path), arguments);
    if (done) done(started ? std::nullopt : std::optional<std::string>("it did not start"));
}

}  // namespace quorvia
