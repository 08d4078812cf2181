// Both command-line programs run, as their own processes, under an affinity
// mask of fewer processors than the machine has (as `taskset -c 0-1` or a
// batch system leaves them): oneTBB prints no warning about the workers it
// may start, whatever --threads says, and the program works on --threads N
// threads when N fits the mask, else on one per processor of the mask.

#include "Internal/Support/TempFolder.h"
#include "examples/Support/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sched.h>

namespace orvane::examples {
namespace {

// The calling thread's affinity mask, narrowed to its first `count`
// processors while it lives; a program this thread starts inherits it.
class NarrowedMask {
public:
    explicit NarrowedMask(int count) {
        CPU_ZERO(&saved);
        if (sched_getaffinity(0, sizeof saved, &saved) != 0) return;
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        for (int cpu = 0; cpu < CPU_SETSIZE && processors < count; ++cpu)
            if (CPU_ISSET(cpu, &saved)) CPU_SET(cpu, &narrow), ++processors;
        narrowed = sched_setaffinity(0, sizeof narrow, &narrow) == 0;
    }
    ~NarrowedMask() {
        if (narrowed) sched_setaffinity(0, sizeof saved, &saved);
    }
    int processors = 0;
    bool narrowed = false;

private:
    cpu_set_t saved;
};

TEST(ProcessorMask, ProgramsUnderANarrowMaskKeepToItQuietly) {
    const test::TempFolder folder;
    const NarrowedMask mask(2);
    ASSERT_TRUE(mask.narrowed);
    const int p = mask.processors;
    const std::string out = folder.Path("image");
    std::vector<std::vector<std::string>> programs{
        {ORVANE_RENDER_PROGRAM, ORVANE_CORNELL_KSS, "--width", "8", "--height", "8", "--spp", "1", "--out", out}};
#ifdef ORVANE_USD_PROGRAM
    programs.push_back({ORVANE_USD_PROGRAM, ORVANE_CORNELL_USDA, "--width", "8", "--height", "8", "--spp", "1",
                        "--aovs", "", "--out", out});
#endif
    const struct {
        std::vector<std::string> threads;
        int used;
    } cases[] = {{{}, p}, {{"--threads", "1"}, 1}, {{"--threads", "8"}, p}};
    for (const std::vector<std::string> &program : programs) {
        for (const auto &c : cases) {
            std::vector<std::string> args = program;
            args.insert(args.end(), c.threads.begin(), c.threads.end());
            args.push_back("--verbose");
            SCOPED_TRACE(args.front() + (c.threads.empty() ? "" : " --threads " + c.threads[1]));
            const ProgramRun run = RunProgram(args, folder.Path("run.log"));
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(run.output.find("number of workers"), std::string::npos) << run.output;
            const std::string used = std::to_string(c.used) + (c.used == 1 ? " worker thread" : " worker threads");
            EXPECT_NE(run.output.find("] " + used), std::string::npos) << run.output;
        }
        // Quiet, a good run prints nothing at all.
        std::vector<std::string> quiet = program;
        quiet.push_back("--quiet");
        const ProgramRun run = RunProgram(quiet, folder.Path("run.log"));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "") << quiet.front();
    }
}

} // namespace
} // namespace orvane::examples
