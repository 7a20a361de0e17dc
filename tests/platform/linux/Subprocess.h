// Runs a program with its standard output and error read through pipes, for tests of the tools.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quorvia::testing {

class Subprocess {
public:
    explicit Subprocess(const std::vector<std::string>& argv) {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Subprocess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::string& out() const { return outText_; }
    const std::string& err() const { return errText_; }

    // Reads output until `done` holds or the time is up; returns done().
    bool readUntil(const std::function<bool()>& done, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            readSome(static_cast<int>(left.count()));
        }
        return true;
    }
    bool waitForOut(const std::string& text, double seconds = 10) {
        return readUntil([&] { return outText_.find(text) != std::string::npos; }, seconds);
    }
    bool waitForErr(const std::string& text, double seconds = 10) {
        return readUntil([&] { return errText_.find(text) != std::string::npos; }, seconds);
    }

    // Signals the program without waiting for it.
    void signal(int number) {
        if (pid_ > 0 && !exited_) ::kill(pid_, number);
    }
    // Signals the program and waits for it; returns its wait status.
    int stop(int signal) {
        this->signal(signal);
        return wait(10);
    }
    // Waits for the program to end on its own, reading its output meanwhile; -1 on time-out, when
    // it is still running (and may be waited for again).
    int wait(double seconds) {
        int status = -1;
        readUntil([&] {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
            return exited_;
        }, seconds);
        if (!exited_) return -1;
        while (out_ >= 0 || err_ >= 0) readSome(10);
        return status;
    }

private:
    // Waits up to `ms` (at most 10) for output and reads what there is.
    void readSome(int ms) {
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        ::poll(fds, 2, std::min(ms, 10));
        drain(out_, outText_, fds[0].revents);
        drain(err_, errText_, fds[1].revents);
    }
    static void drain(int& fd, std::string& text, short revents) {
        if (fd < 0 || revents == 0) return;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else {
            ::close(fd);
            fd = -1;
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    bool exited_ = false;
    std::string outText_;
    std::string errText_;
};

}  // namespace quorvia::testing
