// The real orvane-usd program ends with its own exit status, never by a
// signal: USD leaves work and a waiter thread of its own running in the
// background, which once made one bad stage in ten end in an abort (status
// 134) under load. Each bad stage (empty, not USD, a damaged binary file, a
// camera without anything to render) is run 50 times and must end with
// status 1, and a small good stage with status 0; four processes at a time.

#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace orvane::examples {
namespace {

constexpr int kRuns = 50;
constexpr int kAtOnce = 4;

std::string TempPath(const std::string &name) {
    static const test::TempFolder folder;
    return folder.Path(name);
}

pid_t Start(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << std::strerror(error);
    return error == 0 ? pid : -1;
}

TEST(UsdExit, EveryRunEndsWithItsOwnStatusNeverASignal) {
    const std::string empty = TempPath("empty.usda"), text = TempPath("text.usda"), damaged = TempPath("damaged.usdc"),
                      cameraOnly = TempPath("camera_only.usda"), quad = TempPath("quad.usda");
    std::ofstream(empty) << "#usda 1.0\n";
    std::ofstream(text) << "this is not a stage\n";
    std::ofstream(damaged) << "PXR-USDC" << std::string(200, '\x7f');
    std::ofstream(cameraOnly) << "#usda 1.0\ndef Camera \"camera\"\n{\n}\n";
    std::ofstream(quad) << "#usda 1.0\ndef Mesh \"quad\"\n{\n    int[] faceVertexCounts = [4]\n"
                           "    int[] faceVertexIndices = [0, 1, 2, 3]\n"
                           "    point3f[] points = [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)]\n}\n";
    const struct {
        std::string stage;
        int status;
    } cases[] = {{empty, 1}, {text, 1}, {damaged, 1}, {cameraOnly, 1}, {quad, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stage);
        const std::vector<std::string> args{ORVANE_USD_PROGRAM, c.stage, "--width", "8", "--height", "8", "--spp",
                                            "1", "--aovs", "", "--threads", "1", "--quiet", "--out",
                                            TempPath("exit")};
        int signalled = 0, otherStatus = 0;
        std::string seen;
        for (int started = 0; started < kRuns;) {
            std::vector<pid_t> batch;
            for (; started < kRuns && int(batch.size()) < kAtOnce; ++started) batch.push_back(Start(args));
            for (const pid_t pid : batch) {
                int status = 0;
                if (pid < 0) continue;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                if (WIFSIGNALED(status)) {
                    ++signalled;
                    seen += " signal " + std::to_string(WTERMSIG(status));
                } else if (WEXITSTATUS(status) != c.status) {
                    ++otherStatus;
                    seen += " status " + std::to_string(WEXITSTATUS(status));
                }
            }
        }
        EXPECT_EQ(signalled + otherStatus, 0) << "of " << kRuns << " runs:" << seen;
    }
}

} // namespace
} // namespace orvane::examples
