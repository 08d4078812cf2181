#include <orvane/compute/BinaryIO.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Log.h>
#include <orvane/compute/Tasks.h>

#include <x86intrin.h>

#include <cstring>
#include <string>

namespace orvane::compute {

namespace internal {

ThreadState *&current_thread() noexcept {
    static thread_local ThreadState *state = nullptr;
    return state;
}

void run_blocks(uint3 dispatch_size, uint3 block_size, const std::function<void(size_t, size_t)> &body) {
    const uint3 count = block_count(dispatch_size, block_size);
    const size_t blocks = static_cast<size_t>(count.x) * count.y * count.z;
    if (blocks == 1) {
        body(0, 1);
        return;
    }
    // Isolated: while this thread waits for the dispatch it must not pick up an
    // unrelated task (say another texture load) that then blocks on a lock the
    // dispatching caller holds.
    isolate([&] { parallel_for(0, blocks, 1, body); });
}

namespace {
// FNV-1a, 64-bit: a stable hash of the captured bytes for the cache record.
uint64_t fnv1a(const void *data, size_t n, uint64_t h = 1469598103934665603ull) {
    const auto *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
} // namespace

void record_compiled_kernel(BinaryIO *io, const ShaderOption &option, std::string_view type_name,
                            const void *captured, size_t captured_bytes, bool captured_is_plain) {
    if (!io || !option.enable_cache || option.name.empty()) return;
    uint64_t hash = fnv1a(type_name.data(), type_name.size());
    hash = fnv1a(&captured_bytes, sizeof(captured_bytes), hash);
    // Captures that hold pointers or containers hash by type and size only.
    if (captured_is_plain) hash = fnv1a(captured, captured_bytes, hash);
    std::string record = "orvane-kernel 1\nname=" + option.name +
                         "\nfast_math=" + (option.enable_fast_math ? "1" : "0") +
                         "\ndebug_info=" + (option.enable_debug_info ? "1" : "0") + "\nhash=" + std::to_string(hash) + "\n";
    const std::span<const std::byte> bytes{reinterpret_cast<const std::byte *>(record.data()), record.size()};
    if (auto existing = io->read_shader_cache(option.name); existing && existing->length() == record.size()) {
        std::string old(record.size(), '\0');
        existing->read(std::span<std::byte>{reinterpret_cast<std::byte *>(old.data()), old.size()});
        if (old == record) return;
    }
    io->write_shader_cache(option.name, bytes);
}

} // namespace internal

ulong device_clock() noexcept { return __rdtsc(); }

BinaryBlob BinaryStream::read(size_t max_size) {
    const size_t n = std::min(max_size, length());
    auto *bytes = new std::byte[n];
    read(std::span<std::byte>{bytes, n});
    return BinaryBlob{bytes, n, [](const std::byte *p) { delete[] p; }};
}

} // namespace orvane::compute
