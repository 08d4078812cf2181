#pragma once
// Kernels: a C++ callable run once per index of a 1-, 2- or 3-D dispatch.
// The dispatch is cut into blocks of the kernel's block size and the blocks
// run in parallel on the layer's task pool (Tasks.h); type erasure happens once per block, so the body
// is inlined into the per-thread loop.
//
// Inside a per-thread body, dispatch_id(), dispatch_size(), block_id(),
// thread_id() and block_size() describe the running thread.
//
// Block kernels (compile_block) get one block at a time with its shared
// storage, and run the block's threads phase by phase with for_each_thread:
// the end of each phase is the block's synchronization point.

#include <orvane/compute/Command.h>
#include <orvane/compute/Math.h>

#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace orvane::compute {

class BinaryIO;

struct ShaderOption {
    bool enable_cache = true;
    bool enable_fast_math = false; // kept for the record; kernels never use fast maths
    bool enable_debug_info = false;
    std::string name;
};

namespace internal {

struct ThreadState {
    uint3 dispatch_id;
    uint3 dispatch_size;
    uint3 block_id;
    uint3 thread_id;
    uint3 block_size;
};
ThreadState *&current_thread() noexcept;

// The blocks of one dispatch; run_blocks splits them over the task pool and
// calls body(first_block, last_block) for each chunk.
void run_blocks(uint3 dispatch_size, uint3 block_size, const std::function<void(size_t, size_t)> &body);
inline uint3 block_count(uint3 size, uint3 block) noexcept { return (size + block - 1u) / block; }
inline uint3 block_coord(size_t linear, uint3 count) noexcept {
    const size_t xy = static_cast<size_t>(count.x) * count.y;
    return uint3{static_cast<uint>(linear % count.x), static_cast<uint>((linear / count.x) % count.y),
                 static_cast<uint>(linear / xy)};
}

// Record of a compiled kernel written to the shader cache: its name, options
// and a hash of what the kernel object captured.
void record_compiled_kernel(BinaryIO *io, const ShaderOption &option, std::string_view type_name,
                            const void *captured, size_t captured_bytes, bool captured_is_plain);

template <typename T>
struct callable_traits : callable_traits<decltype(&T::operator())> {};
template <typename R, typename C, typename... A>
struct callable_traits<R (C::*)(A...) const> { using args = std::tuple<std::decay_t<A>...>; };
template <typename R, typename C, typename... A>
struct callable_traits<R (C::*)(A...)> { using args = std::tuple<std::decay_t<A>...>; };
template <typename R, typename... A>
struct callable_traits<R (*)(A...)> { using args = std::tuple<std::decay_t<A>...>; };
template <typename R, typename... A>
struct callable_traits<R(A...)> { using args = std::tuple<std::decay_t<A>...>; };

template <typename Tuple>
struct drop_first;
template <typename First, typename... Rest>
struct drop_first<std::tuple<First, Rest...>> { using type = std::tuple<Rest...>; };

} // namespace internal

// ---- per-thread queries ------------------------------------------------------

// Whether the calling thread runs a dispatch's body (the queries below need
// one); false on the host.
inline bool in_dispatch() noexcept { return internal::current_thread() != nullptr; }
inline uint3 dispatch_id() noexcept { return internal::current_thread()->dispatch_id; }
inline uint dispatch_x() noexcept { return internal::current_thread()->dispatch_id.x; }
inline uint dispatch_y() noexcept { return internal::current_thread()->dispatch_id.y; }
inline uint dispatch_z() noexcept { return internal::current_thread()->dispatch_id.z; }
inline uint3 dispatch_size() noexcept { return internal::current_thread()->dispatch_size; }
inline uint dispatch_size_x() noexcept { return internal::current_thread()->dispatch_size.x; }
inline uint dispatch_size_y() noexcept { return internal::current_thread()->dispatch_size.y; }
inline uint dispatch_size_z() noexcept { return internal::current_thread()->dispatch_size.z; }
inline uint3 block_id() noexcept { return internal::current_thread()->block_id; }
inline uint3 thread_id() noexcept { return internal::current_thread()->thread_id; }
inline uint thread_x() noexcept { return internal::current_thread()->thread_id.x; }
inline uint thread_y() noexcept { return internal::current_thread()->thread_id.y; }
inline uint3 block_size() noexcept { return internal::current_thread()->block_size; }
// The device clock: the processor's time-stamp counter.
ulong device_clock() noexcept;

template <size_t N>
constexpr uint3 default_block_size() noexcept {
    if constexpr (N == 1) return uint3{256u, 1u, 1u};
    else if constexpr (N == 2) return uint3{16u, 16u, 1u};
    else return uint3{8u, 8u, 8u};
}

// ---- per-thread kernels -------------------------------------------------------

template <size_t N, typename... Args>
class Shader {
    static_assert(N >= 1 && N <= 3);

public:
    using BlockFn = std::function<void(uint3 size, uint3 block, size_t first, size_t last, const std::tuple<Args...> &)>;

    struct Impl {
        BlockFn fn;
        uint3 block;
        ShaderOption option;
    };

    Shader() = default;
    Shader(BlockFn fn, uint3 block, ShaderOption option)
        : _impl{std::make_shared<Impl>(Impl{std::move(fn), block, std::move(option)})} {}

    class Invocation {
    public:
        Invocation(std::shared_ptr<const Impl> impl, std::tuple<Args...> args)
            : _impl{std::move(impl)}, _args{std::move(args)} {}
        Command dispatch(uint3 size) const {
            return Command{[impl = _impl, args = _args, size] {
                               if (size.x == 0 || size.y == 0 || size.z == 0) return;
                               internal::run_blocks(size, impl->block, [&](size_t first, size_t last) {
                                   impl->fn(size, impl->block, first, last, args);
                               });
                           },
                           "dispatch"};
        }
        Command dispatch(uint x, uint y = 1u, uint z = 1u) const { return dispatch(uint3{x, y, z}); }
        Command dispatch(uint2 xy) const { return dispatch(uint3{xy.x, xy.y, 1u}); }

    private:
        std::shared_ptr<const Impl> _impl;
        std::tuple<Args...> _args;
    };

    Invocation operator()(Args... args) const { return Invocation{_impl, std::tuple<Args...>{std::move(args)...}}; }
    uint3 block_size() const noexcept { return _impl->block; }
    const ShaderOption &option() const noexcept { return _impl->option; }
    explicit operator bool() const noexcept { return static_cast<bool>(_impl); }

private:
    std::shared_ptr<const Impl> _impl;
};

// ---- block kernels --------------------------------------------------------------

// One block of a block kernel: its coordinates, its shared storage and the
// phase loop over its threads. Threads beyond the dispatch size are not run.
class BlockContext {
public:
    BlockContext(uint3 dispatch_size, uint3 block_size, uint3 block_id) noexcept
        : _dispatch_size{dispatch_size}, _block_size{block_size}, _block_id{block_id} {}
    uint3 dispatch_size() const noexcept { return _dispatch_size; }
    uint3 block_size() const noexcept { return _block_size; }
    uint3 block_id() const noexcept { return _block_id; }
    uint thread_count() const noexcept { return _block_size.x * _block_size.y * _block_size.z; }

    // Block-shared array of n elements, zeroed; valid for this block only.
    template <typename T>
    T *shared(size_t n) {
        static_assert(std::is_trivially_copyable_v<T>);
        auto &chunk = _shared.emplace_back(std::make_unique<std::byte[]>(n * sizeof(T) + alignof(std::max_align_t)));
        void *p = chunk.get();
        size_t space = n * sizeof(T) + alignof(std::max_align_t);
        p = std::align(alignof(T), n * sizeof(T), p, space);
        std::memset(p, 0, n * sizeof(T));
        return static_cast<T *>(p);
    }

    // Runs f(thread_id) for every thread of the block inside the dispatch; the
    // per-thread queries are valid inside f. Returning is the barrier.
    template <typename F>
    void for_each_thread(F &&f) {
        internal::ThreadState state{uint3{}, _dispatch_size, _block_id, uint3{}, _block_size};
        internal::ThreadState *saved = internal::current_thread();
        internal::current_thread() = &state;
        const uint3 base = _block_id * _block_size;
        for (uint z = 0; z < _block_size.z && base.z + z < _dispatch_size.z; ++z)
            for (uint y = 0; y < _block_size.y && base.y + y < _dispatch_size.y; ++y)
                for (uint x = 0; x < _block_size.x && base.x + x < _dispatch_size.x; ++x) {
                    state.thread_id = uint3{x, y, z};
                    state.dispatch_id = base + state.thread_id;
                    f(state.thread_id);
                }
        internal::current_thread() = saved;
    }

private:
    uint3 _dispatch_size, _block_size, _block_id;
    std::vector<std::unique_ptr<std::byte[]>> _shared;
};

// ---- building kernel objects ------------------------------------------------------

namespace internal {

template <size_t N, typename F, typename... Args>
Shader<N, Args...> make_shader(F body, uint3 block, ShaderOption option, BinaryIO *io, std::tuple<Args...> *) {
    record_compiled_kernel(io, option, typeid(F).name(), &body, sizeof(F), std::is_trivially_copyable_v<F>);
    auto fn = [body = std::move(body)](uint3 size, uint3 bs, size_t first, size_t last,
                                       const std::tuple<Args...> &args) {
        const uint3 count = block_count(size, bs);
        ThreadState state{uint3{}, size, uint3{}, uint3{}, bs};
        ThreadState *saved = current_thread();
        current_thread() = &state;
        for (size_t b = first; b < last; ++b) {
            state.block_id = block_coord(b, count);
            const uint3 base = state.block_id * bs;
            const uint3 end = min(base + bs, size);
            for (uint z = base.z; z < end.z; ++z)
                for (uint y = base.y; y < end.y; ++y)
                    for (uint x = base.x; x < end.x; ++x) {
                        state.dispatch_id = uint3{x, y, z};
                        state.thread_id = state.dispatch_id - base;
                        std::apply(body, args);
                    }
        }
        current_thread() = saved;
    };
    return Shader<N, Args...>{std::move(fn), block, std::move(option)};
}

template <size_t N, typename F, typename... Args>
Shader<N, Args...> make_block_shader(F body, uint3 block, ShaderOption option, BinaryIO *io, std::tuple<Args...> *) {
    record_compiled_kernel(io, option, typeid(F).name(), &body, sizeof(F), std::is_trivially_copyable_v<F>);
    auto fn = [body = std::move(body)](uint3 size, uint3 bs, size_t first, size_t last,
                                       const std::tuple<Args...> &args) {
        const uint3 count = block_count(size, bs);
        for (size_t b = first; b < last; ++b) {
            BlockContext ctx{size, bs, block_coord(b, count)};
            std::apply([&](const Args &...a) { body(ctx, a...); }, args);
        }
    };
    return Shader<N, Args...>{std::move(fn), block, std::move(option)};
}

} // namespace internal

} // namespace orvane::compute
