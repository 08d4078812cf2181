// Proves that the sanitized build still reports leaks, in a program shaped
// like the ones that once made LeakSanitizer's tracer crash: a module
// loaded at run time whose thread-local holds memory, in a dynamic TLS block
// that starts where the runtime guesses at a header of glibc's
// (RuntimeOptions.cpp says why). CMakeLists.txt beside it runs it twice:
//
//   leak_probe <module>           holds memory only through that block and
//                                 exits 0: not a leak, and no crash at the
//                                 leak check; 77 when no thread's block
//                                 landed there (nothing to prove);
//   leak_probe <module> --plant   besides, loses kPlantedBytes, which the
//                                 leak check at exit must report
//                                 (ExpectLeak.cmake).
#include <dlfcn.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <future>
#include <thread>

namespace {

constexpr std::size_t kHeldBytes = 3001;
constexpr std::size_t kPlantedBytes = 4099;
// Each new thread's block is a fresh small allocation, one of a few dozen
// to a 4 KiB page; this many threads reach the address many times over.
constexpr int kThreads = 1024;
constexpr int kNoBlockThere = 77;

using HoldFn = bool (*)(std::size_t);
using ReleaseFn = void (*)();

void *volatile planted = nullptr;

__attribute__((noinline)) void PlantLeak() {
    planted = new char[kPlantedBytes];
    planted = nullptr;
}

// Starts threads until one's block lands at the guessed header. That thread
// keeps its block and what it holds, and waits until the process ends (the
// leak check at exit runs while it lives); the others let go of theirs.
int HoldFromThreadAtTheGuessedHeader(HoldFn hold, ReleaseFn release) {
    for (int i = 1; i <= kThreads; ++i) {
        std::promise<bool> there;
        std::future<bool> answer = there.get_future();
        // The thread owns the promise: it may still be inside set_value when
        // the answer arrives here.
        std::thread thread([there = std::move(there), hold, release]() mutable {
            const bool at_guess = hold(kHeldBytes);
            if (!at_guess) {
                release();
            }
            there.set_value(at_guess);
            // Sleeps until the process ends: no object of the program's for
            // the exit to destroy while it waits.
            while (at_guess) {
                std::this_thread::sleep_for(std::chrono::hours(1));
            }
        });
        if (answer.get()) {
            thread.detach();
            return i;
        }
        thread.join();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || (argc == 3 && std::strcmp(argv[2], "--plant") != 0) || argc > 3) {
        std::fprintf(stderr, "usage: %s <probe module> [--plant]\n", argv[0]);
        return 2;
    }
    const bool plant = argc == 3;
    void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "leak probe: cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    auto hold = reinterpret_cast<HoldFn>(dlsym(module, "OrvaneLeakProbeHold"));
    auto release = reinterpret_cast<ReleaseFn>(dlsym(module, "OrvaneLeakProbeRelease"));
    if (hold == nullptr || release == nullptr) {
        std::fprintf(stderr, "leak probe: %s lacks the probe's functions\n", argv[1]);
        return 2;
    }
    const int threads = HoldFromThreadAtTheGuessedHeader(hold, release);
    if (threads > 0) {
        std::printf("leak probe: thread %d's dynamic TLS block starts 16 bytes past a 4 KiB boundary and alone holds %zu bytes\n",
                    threads, kHeldBytes);
    } else {
        std::printf("leak probe: no thread's dynamic TLS block of %d started 16 bytes past a 4 KiB boundary\n", kThreads);
    }
    if (plant) {
        PlantLeak();
        std::printf("leak probe: planted a leak of %zu bytes\n", kPlantedBytes);
    }
    std::fflush(stdout);
    return threads > 0 || plant ? 0 : kNoBlockThere;
}
