// The module the leak probe (LeakProbe.cpp) loads at run time: its one
// thread-local lives in a dynamic TLS block of each thread that touches it.
#include <cstddef>
#include <cstdint>

namespace {
// Alone in the module's TLS segment, so its address is the block's start.
thread_local char *held = nullptr;
} // namespace

// Allocates `bytes` that only this thread's block then points to, and says
// whether the block starts 16 bytes past a 4 KiB boundary (where the
// sanitizer runtime takes the 16 bytes before it for a header of glibc's).
// Neither address is handed back: the caller's stack must not reach them.
extern "C" __attribute__((visibility("default"))) bool OrvaneLeakProbeHold(std::size_t bytes) {
    held = new char[bytes];
    held[0] = 1;
    return reinterpret_cast<std::uintptr_t>(&held) % 4096 == 16;
}

extern "C" __attribute__((visibility("default"))) void OrvaneLeakProbeRelease() {
    delete[] held;
    held = nullptr;
}
