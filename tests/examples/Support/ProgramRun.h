#pragma once
// A command-line host run as its own process, as a user runs it: started
// with its standard output and error written to files (or dropped), and
// waited for, with the wait status of waitpid.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace orvane::examples {

// A run's end: its exit status (128 plus the signal when one ended it) and
// what it printed, standard output then standard error.
struct ProgramRun {
    int status = -1;
    std::string output;
    bool timedOut = false; // killed at its deadline (RunProgram's seconds)
};

// Starts args[0] with the arguments after it; -1 (a test failure) when it
// cannot be started.
inline pid_t StartProgram(const std::vector<std::string> &args, const std::string &outPath = "/dev/null",
                          const std::string &errPath = "/dev/null") {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << args[0] << ": " << std::strerror(error);
    return error == 0 ? pid : -1;
}

// The wait status of the process StartProgram started.
inline int WaitForProgram(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Runs the program to its end, its output kept in `log` and `log`.err; a
// run still going after `seconds` (when given) is killed, and marked so.
inline ProgramRun RunProgram(const std::vector<std::string> &args, const std::string &log, double seconds = 0.0) {
    ProgramRun run;
    const pid_t pid = StartProgram(args, log, log + ".err");
    if (pid < 0) return run;
    int wait = 0;
    if (seconds > 0.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (pid_t ended = 0; ended != pid;) {
            ended = waitpid(pid, &wait, WNOHANG);
            // A child that cannot be waited for is a failed run, never a
            // clean exit.
            if (ended < 0 && errno != EINTR) return run;
            if (ended == pid) break;
            if (std::chrono::steady_clock::now() > deadline) {
                run.timedOut = true;
                ::kill(pid, SIGKILL);
                wait = WaitForProgram(pid);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } else {
        wait = WaitForProgram(pid);
    }
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
    for (const std::string &file : {log, log + ".err"}) {
        std::ifstream in(file);
        run.output.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return run;
}

} // namespace orvane::examples
