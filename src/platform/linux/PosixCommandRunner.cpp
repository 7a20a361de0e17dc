/*
 * Runs one program and blocks until it ends, turning its wait status into a single int. Arguments,
 * file actions and signal attributes are prepared first, and each setup result folds into one
 * flag, so nothing is spawned unless all of them succeeded.
 */
#include "platform/linux/PosixCommandRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace quorvia {

int PosixCommandRunner::run(const std::string& program, const std::vector<std::string>& arguments) {
    // The entries borrow the callers' strings, which outlive the call; the casts only satisfy
    // posix_spawnp's char* const[] parameter.
    std::vector<char*> argv;
    // Two more than the arguments: the program name in front and the closing null, so 3 arguments
    // make 5 entries.
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    bool ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                 posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
                 posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors opened without O_CLOEXEC (the single-instance lock among them) stay with us.
    ready = ready && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
#endif
    // Ignored signals and the blocked mask would otherwise carry over into the child.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    // Without the two flags the spawn would ignore both signal sets.
    ready = ready && posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
            posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;

    pid_t child = -1;
    const bool started =
        ready && posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ) == 0;
    // Destroyed before the result is checked, so both outcomes free them.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return -1;

    int status = 0;
    // A signal handled here can interrupt the wait; it is retried, or the child would stay
    // unreaped.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // SIGKILL is 9, so a killed child gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace quorvia
