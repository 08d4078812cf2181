/*
 * Splits device memory into owners and views: Buffer and ByteBuffer each hold one Allocation
 * through a unique_ptr, while BufferView and ByteBufferView carry the pointer and size that do the
 * work. The owners forward element access and copies to a fresh view, so bounds checks and copy
 * commands are written in the views alone. Kernel access goes straight to memory or through an
 * AtomicRef made for one element. Copies only build a Command, and the bytes move when it is
 * executed, so the memory on both sides must stay alive until then.
 */
#pragma once
// Typed device buffers. Device memory is host memory here: a view is a pointer
// and a count, and kernel-side reads, writes and atomics are plain memory
// operations (atomics through std::atomic_ref).

#include <orvane/compute/Command.h>
#include <orvane/compute/Log.h>
#include <orvane/compute/Math.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <type_traits>

namespace orvane::compute {

namespace internal {
// Aligned, zero-initialized storage shared by a buffer and nothing else.
struct Allocation {
    void *data = nullptr;
    size_t bytes = 0;
    // n counts bytes, not elements: Buffer multiplies by sizeof(T) before it calls this.
    explicit Allocation(size_t n);
    ~Allocation();
    // A copy would hold the same data pointer as the original and leave the block with two owners.
    Allocation(const Allocation &) = delete;
    Allocation &operator=(const Allocation &) = delete;
};
} // namespace internal

// Kernel-side atomic access to one element. Float add, min and max are
// compare-exchange loops; integer forms are native.
template <typename T>
class AtomicRef {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, uint> || std::is_same_v<T, float> ||
                      std::is_same_v<T, ulong> || std::is_same_v<T, slong>,
                  "atomics are on int, uint, float and 64-bit integers");

public:
    explicit AtomicRef(T &v) noexcept : _ref{v} {}
    // Relaxed order makes each operation atomic on this element alone; it does not publish other
    // memory the thread has written.
    T load() const noexcept { return _ref.load(std::memory_order_relaxed); }
    void store(T v) noexcept { _ref.store(v, std::memory_order_relaxed); }
    T exchange(T v) noexcept { return _ref.exchange(v, std::memory_order_relaxed); }
    // Returns the old value; stores desired only where the old value equals expected.
    T compare_exchange(T expected, T desired) noexcept {
        // On failure the call overwrites the local expected with the value found; on success
        // expected already equals it, so returning it gives the old value both times. With 3
        // stored, (5, 9) returns 3 and stores nothing, while (3, 9) returns 3 and stores 9.
        _ref.compare_exchange_strong(expected, desired, std::memory_order_relaxed);
        return expected;
    }
    T fetch_add(T v) noexcept {
        if constexpr (std::is_floating_point_v<T>) {
            T old = _ref.load(std::memory_order_relaxed);
            // A failed exchange reloads old, so the sum is formed again from the current value. If
            // old was 1 and another thread stored 5 meanwhile, adding 2 stores 7 and returns 5.
            while (!_ref.compare_exchange_weak(old, old + v, std::memory_order_relaxed)) {}
            return old;
        } else {
            return _ref.fetch_add(v, std::memory_order_relaxed);
        }
    }
    T fetch_sub(T v) noexcept {
        if constexpr (std::is_floating_point_v<T>) return fetch_add(-v);
        else return _ref.fetch_sub(v, std::memory_order_relaxed);
    }
    T fetch_min(T v) noexcept { return update([v](T old) { return v < old ? v : old; }); }
    T fetch_max(T v) noexcept { return update([v](T old) { return v > old ? v : old; }); }
    T fetch_and(T v) noexcept requires std::is_integral_v<T> { return _ref.fetch_and(v, std::memory_order_relaxed); }
    T fetch_or(T v) noexcept requires std::is_integral_v<T> { return _ref.fetch_or(v, std::memory_order_relaxed); }
    T fetch_xor(T v) noexcept requires std::is_integral_v<T> { return _ref.fetch_xor(v, std::memory_order_relaxed); }

private:
    // Loop behind fetch_min and fetch_max; returns the value found before the change. With 5
    // stored, fetch_min(3) stores 3 and returns 5, while fetch_min(8) gets next = 5 and returns
    // without a store.
    template <typename F>
    T update(F f) noexcept {
        T old = _ref.load(std::memory_order_relaxed);
        for (;;) {
            const T next = f(old);
            // A NaN argument must not spin: min/max with NaN leave the value as is.
            if (!(next < old || next > old)) return old;
            // The weak form may fail even when the value is unchanged, and a failure refreshes
            // old, so f has to run again before the next try.
            if (_ref.compare_exchange_weak(old, next, std::memory_order_relaxed)) return old;
        }
    }
    // While an atomic_ref to an element exists, the element must be accessed only through
    // atomic_ref; a plain read() or write() at the same time is a data race.
    std::atomic_ref<T> _ref;
};

template <typename T>
class BufferView {
public:
    using value_type = T;
    BufferView() noexcept = default;
    BufferView(T *data, size_t size) noexcept : _data{data}, _size{size} {}

    // ---- kernel side ----
    T read(size_t i) const noexcept {
        ORVANE_COMPUTE_CHECK(i < _size, "buffer read out of bounds");
        return _data[i];
    }
    // Const because the view itself does not change: a const view still writes to the memory it
    // points at.
    void write(size_t i, const T &v) const noexcept {
        ORVANE_COMPUTE_CHECK(i < _size, "buffer write out of bounds");
        _data[i] = v;
    }
    AtomicRef<T> atomic(size_t i) const noexcept {
        ORVANE_COMPUTE_CHECK(i < _size, "buffer atomic out of bounds");
        return AtomicRef<T>{_data[i]};
    }
    T &operator[](size_t i) const noexcept {
        ORVANE_COMPUTE_CHECK(i < _size, "buffer access out of bounds");
        return _data[i];
    }

    // ---- host side ----
    T *data() const noexcept { return _data; }
    size_t size() const noexcept { return _size; }
    size_t size_bytes() const noexcept { return _size * sizeof(T); }
    // A null pointer is accepted only with size 0, so a default view is valid but a null view that
    // claims elements is not.
    bool valid() const noexcept { return _data != nullptr || _size == 0; }
    BufferView subview(size_t offset, size_t count) const noexcept {
        // The end may touch the view's end: of 10 elements, (4, 6) passes and (4, 7) does not.
        ORVANE_COMPUTE_CHECK(offset + count <= _size, "buffer subview out of bounds");
        return {_data + offset, count};
    }
    BufferView subview(size_t offset) const noexcept { return subview(offset, _size - offset); }
    template <typename U>
    BufferView<U> as() const noexcept {
        // Rounds down to whole elements of U: 10 floats seen as 16-byte records give 40 / 16 = 2,
        // and the last 8 bytes fall outside the new view. The address must suit U's alignment.
        return {reinterpret_cast<U *>(_data), size_bytes() / sizeof(U)};
    }
    // Uploads size() elements from host memory. The host data is read when the
    // stream runs the command, which is at submission on this layer.
    Command copy_from(const void *host) const {
        return copy_command(_data, host, size_bytes(), "upload");
    }
    Command copy_to(void *host) const {
        return copy_command(host, _data, size_bytes(), "download");
    }
    Command copy_from(BufferView<T> src) const {
        // The byte count below comes from the destination, so the source must have the same number
        // of elements.
        ORVANE_COMPUTE_CHECK(src.size() == _size, "buffer copy between views of different sizes");
        return copy_command(_data, src.data(), size_bytes(), "copy");
    }

private:
    T *_data = nullptr;
    size_t _size = 0;
};

// A buffer owns its elements; it is moved, never copied. Views taken from it
// must not outlive it.
template <typename T>
class Buffer {
    // Copies move raw bytes with memmove and run no element constructors or destructors, which
    // only trivially copyable types allow.
    static_assert(std::is_trivially_copyable_v<T>, "buffer elements are plain records");

public:
    Buffer() = default;
    // A size of 0 still creates an Allocation, so such a buffer tests true, unlike a
    // default-constructed one.
    explicit Buffer(size_t size) : _alloc{std::make_unique<internal::Allocation>(size * sizeof(T))}, _size{size} {}
    // Moving hands over the Allocation without relocating its memory, so views taken earlier keep
    // pointing at the elements, now owned by the target.
    Buffer(Buffer &&) noexcept = default;
    Buffer &operator=(Buffer &&) noexcept = default;

    BufferView<T> view() const noexcept { return {data(), _size}; }
    BufferView<T> view(size_t offset, size_t count) const noexcept { return view().subview(offset, count); }
    operator BufferView<T>() const noexcept { return view(); }
    T *data() const noexcept { return _alloc ? static_cast<T *>(_alloc->data) : nullptr; }
    size_t size() const noexcept { return _size; }
    size_t size_bytes() const noexcept { return _size * sizeof(T); }
    explicit operator bool() const noexcept { return static_cast<bool>(_alloc); }

    T read(size_t i) const noexcept { return view().read(i); }
    void write(size_t i, const T &v) const noexcept { view().write(i, v); }
    AtomicRef<T> atomic(size_t i) const noexcept { return view().atomic(i); }
    Command copy_from(const void *host) const { return view().copy_from(host); }
    Command copy_to(void *host) const { return view().copy_to(host); }
    Command copy_from(BufferView<T> src) const { return view().copy_from(src); }

private:
    std::unique_ptr<internal::Allocation> _alloc;
    size_t _size = 0;
};

// Untyped bytes with typed access at byte offsets (offsets need only the
// alignment of the value's scalar; reads copy).
class ByteBufferView {
public:
    ByteBufferView() noexcept = default;
    ByteBufferView(std::byte *data, size_t size) noexcept : _data{data}, _size{size} {}
    template <typename T>
    T read(size_t offset) const noexcept {
        ORVANE_COMPUTE_CHECK(offset + sizeof(T) <= _size, "byte buffer read out of bounds");
        T v;
        // Copying into a local T means that no T object has to exist at that address; T must be
        // trivially copyable.
        std::memcpy(&v, _data + offset, sizeof(T));
        return v;
    }
    template <typename T>
    void write(size_t offset, const T &v) const noexcept {
        // The whole value has to fit: in 16 bytes, a float at offset 12 passes and one at 13 does
        // not.
        ORVANE_COMPUTE_CHECK(offset + sizeof(T) <= _size, "byte buffer write out of bounds");
        std::memcpy(_data + offset, &v, sizeof(T));
    }
    std::byte *data() const noexcept { return _data; }
    size_t size() const noexcept { return _size; }
    size_t size_bytes() const noexcept { return _size; }
    ByteBufferView subview(size_t offset, size_t bytes) const noexcept {
        ORVANE_COMPUTE_CHECK(offset + bytes <= _size, "byte buffer subview out of bounds");
        return {_data + offset, bytes};
    }
    Command copy_from(const void *host) const {
        return copy_command(_data, host, _size, "upload");
    }
    Command copy_to(void *host) const {
        return copy_command(host, _data, _size, "download");
    }

private:
    std::byte *_data = nullptr;
    // Counts bytes, so offsets and sizes here are never scaled by an element size.
    size_t _size = 0;
};

class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(size_t bytes) : _alloc{std::make_unique<internal::Allocation>(bytes)}, _size{bytes} {}
    ByteBuffer(ByteBuffer &&) noexcept = default;
    ByteBuffer &operator=(ByteBuffer &&) noexcept = default;
    ByteBufferView view() const noexcept { return {data(), _size}; }
    operator ByteBufferView() const noexcept { return view(); }
    // Null without an allocation, which makes view() an empty view with size 0 for a
    // default-constructed buffer.
    std::byte *data() const noexcept { return _alloc ? static_cast<std::byte *>(_alloc->data) : nullptr; }
    size_t size() const noexcept { return _size; }
    size_t size_bytes() const noexcept { return _size; }
    template <typename T>
    T read(size_t offset) const noexcept { return view().read<T>(offset); }
    template <typename T>
    void write(size_t offset, const T &v) const noexcept { view().write(offset, v); }
    Command copy_from(const void *host) const { return view().copy_from(host); }
    Command copy_to(void *host) const { return view().copy_to(host); }
    explicit operator bool() const noexcept { return static_cast<bool>(_alloc); }

private:
    std::unique_ptr<internal::Allocation> _alloc;
    size_t _size = 0;
};

} // namespace orvane::compute
