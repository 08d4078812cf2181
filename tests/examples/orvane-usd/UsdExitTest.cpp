// The real orvane-usd program ends with its own exit status, never by a
// signal: USD leaves work and a waiter thread of its own running in the
// background, which once made one bad stage in ten end in an abort (status
// 134) under load. Each bad stage (empty, not USD, a damaged binary file, a
// camera without anything to render) is run 50 times and must end with
// status 1, and a small good stage with status 0; four processes at a time.

#include "Internal/Support/TempFolder.h"
#include "examples/Support/TempPath.h"
#include "examples/Support/ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace orvane::examples {
namespace {

constexpr int kRuns = 50;
constexpr int kAtOnce = 4;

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
            for (; started < kRuns && int(batch.size()) < kAtOnce; ++started) batch.push_back(StartProgram(args));
            for (const pid_t pid : batch) {
                if (pid < 0) continue;
                const int status = WaitForProgram(pid);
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
