/*
 * Prints each open request as a line and reports success straight away.
 */
#include "events/PrintingLauncher.h"

#include "events/EventPoster.h"

namespace quorvia {

void PrintingLauncher::print(std::string_view path) {
    out_->write("EVENT open ", 11);
    out_->write(path.data(), static_cast<std::streamsize>(path.size()));
    out_->put('\n');
    out_->flush();
}

void PrintingLauncher::openApplication(const std::string& path, Completion done) {
    print(path);
    // Runs before openApplication() returns; an empty done is skipped, since calling it would
    // throw.
    if (done) done(std::nullopt);
}

bool PrintingLauncher::openDesktopLauncher() {
    print(EventPoster::launcherPath);
    return true;
}

}  // namespace quorvia
