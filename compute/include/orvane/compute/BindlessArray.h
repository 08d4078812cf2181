#pragma once
// Bindless arrays: numbered slots, each holding independently a buffer, a
// 2-D texture and a 3-D texture (each texture with its sampler), read by
// kernels by slot number.
//
// Host changes are queued with the *_on_update calls and applied by the
// command update() returns, when the stream runs it: kernels submitted
// before it see the old slots, kernels after it the new ones. update()
// takes the changes queued so far; later ones wait for the next update().
//
// Slots refer to their resources without owning them: a buffer, image or
// volume must outlive every slot (and every pending change) that names it.
//
// Kernel-side access to an empty slot is an error in checked builds; without
// checks it gives an empty buffer view (size 0) and textures that read zero.
// Kernels take the array by view (BindlessArrayView), which is copyable.

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Command.h>
#include <orvane/compute/Log.h>
#include <orvane/compute/Sampler.h>

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane::compute {

namespace internal {

struct BindlessBufferSlot {
    std::byte *data = nullptr;
    size_t bytes = 0;
    bool occupied = false;
};
struct BindlessTextureSlot {
    const TextureStorage *texture = nullptr;
    TextureSampler sampler;
};
// A table of n slots stored in pages allocated on first write, so that an
// array of millions of slots (the geometry array has 2^24) costs memory only
// for the slots in use. Reads of untouched slots see an empty slot.
template <typename T>
class SparseSlots {
public:
    static constexpr size_t page_size = 4096;
    void resize(size_t n) {
        _size = n;
        _pages.clear();
        _pages.resize((n + page_size - 1) / page_size);
    }
    size_t size() const noexcept { return _size; }
    const T &operator[](size_t i) const noexcept {
        static const T empty{};
        const auto &page = _pages[i / page_size];
        return page ? page[i % page_size] : empty;
    }
    void set(size_t i, const T &value) {
        auto &page = _pages[i / page_size];
        if (!page) page = std::make_unique<T[]>(page_size);
        page[i % page_size] = value;
    }

private:
    size_t _size = 0;
    std::vector<std::unique_ptr<T[]>> _pages;
};

// The slot tables kernels read; their address is stable for the array's life.
// `generation` counts the updates applied to them, so that a kernel that
// keeps slot contents of its own can tell they are still those of the array.
struct BindlessSlots {
    SparseSlots<BindlessBufferSlot> buffers;
    SparseSlots<BindlessTextureSlot> tex2d, tex3d;
    std::atomic<uint64_t> generation{0};
};

} // namespace internal

class BindlessArrayView {
public:
    BindlessArrayView() noexcept = default;
    explicit BindlessArrayView(const internal::BindlessSlots *slots) noexcept : _slots{slots} {}

    size_t size() const noexcept { return _slots ? _slots->buffers.size() : 0u; }
    // The number of updates applied to the array so far: slots read at one
    // generation are what the array holds while it stays the same.
    uint64_t generation() const noexcept { return _slots ? _slots->generation.load(std::memory_order_acquire) : 0u; }
    // Whether both views read the slots of one array.
    bool same_array(const BindlessArrayView &other) const noexcept { return _slots == other._slots; }

    // The slot's buffer as elements of T (the byte size rounded down to whole
    // elements); the buffer must be aligned for T.
    template <typename T>
    BufferView<T> buffer(size_t slot) const noexcept {
        const internal::BindlessBufferSlot *b = buffer_slot(slot);
        if (!b) return {};
        ORVANE_COMPUTE_CHECK(reinterpret_cast<uintptr_t>(b->data) % alignof(T) == 0,
                             "bindless buffer is not aligned for the element type");
        return BufferView<T>{reinterpret_cast<T *>(b->data), b->bytes / sizeof(T)};
    }
    ByteBufferView byte_buffer(size_t slot) const noexcept {
        const internal::BindlessBufferSlot *b = buffer_slot(slot);
        return b ? ByteBufferView{b->data, b->bytes} : ByteBufferView{};
    }
    Tex2D tex2d(size_t slot) const noexcept {
        const bool ok = slot < size() && _slots->tex2d[slot].texture;
        ORVANE_COMPUTE_CHECK(ok, "bindless slot holds no 2-D texture");
        return ok ? Tex2D{_slots->tex2d[slot].texture, _slots->tex2d[slot].sampler} : Tex2D{};
    }
    Tex3D tex3d(size_t slot) const noexcept {
        const bool ok = slot < size() && _slots->tex3d[slot].texture;
        ORVANE_COMPUTE_CHECK(ok, "bindless slot holds no 3-D texture");
        return ok ? Tex3D{_slots->tex3d[slot].texture, _slots->tex3d[slot].sampler} : Tex3D{};
    }
    // Whether a slot holds something, for kernels that test before reading.
    bool has_buffer(size_t slot) const noexcept { return slot < size() && _slots->buffers[slot].occupied; }
    bool has_tex2d(size_t slot) const noexcept { return slot < size() && _slots->tex2d[slot].texture; }
    bool has_tex3d(size_t slot) const noexcept { return slot < size() && _slots->tex3d[slot].texture; }

private:
    const internal::BindlessBufferSlot *buffer_slot(size_t slot) const noexcept {
        const bool ok = slot < size() && _slots->buffers[slot].occupied;
        ORVANE_COMPUTE_CHECK(ok, "bindless slot holds no buffer");
        return ok ? &_slots->buffers[slot] : nullptr;
    }
    const internal::BindlessSlots *_slots = nullptr;
};

// Owns the slot tables and the queue of pending changes; moved, never copied.
class BindlessArray {
public:
    BindlessArray() = default;
    // A negative count is logged and gives an array of no slots.
    template <std::integral I>
    explicit BindlessArray(I slots) : BindlessArray{slot_count(static_cast<long long>(slots)), 0} {}
    BindlessArray(BindlessArray &&) noexcept;
    BindlessArray &operator=(BindlessArray &&) noexcept;
    ~BindlessArray();

    size_t size() const noexcept { return _slots ? _slots->buffers.size() : 0u; }
    explicit operator bool() const noexcept { return static_cast<bool>(_slots); }

    // ---- host side: queued changes ----
    // A bad slot number or an empty resource is logged and queues nothing.
    template <typename T>
    BindlessArray &emplace_on_update(size_t slot, BufferView<T> buffer) {
        return emplace_buffer(slot, reinterpret_cast<std::byte *>(buffer.data()), buffer.size_bytes(), buffer.valid());
    }
    template <typename T>
    BindlessArray &emplace_on_update(size_t slot, const Buffer<T> &buffer) {
        return emplace_on_update(slot, buffer.view());
    }
    BindlessArray &emplace_on_update(size_t slot, ByteBufferView buffer) {
        return emplace_buffer(slot, buffer.data(), buffer.size_bytes(), buffer.data() || buffer.size_bytes() == 0);
    }
    BindlessArray &emplace_on_update(size_t slot, const ByteBuffer &buffer) {
        return emplace_on_update(slot, buffer.view());
    }
    BindlessArray &emplace_on_update(size_t slot, const Image<float> &image, TextureSampler sampler);
    BindlessArray &emplace_on_update(size_t slot, const Volume<float> &volume, TextureSampler sampler);
    BindlessArray &remove_buffer_on_update(size_t slot);
    BindlessArray &remove_tex2d_on_update(size_t slot);
    BindlessArray &remove_tex3d_on_update(size_t slot);
    // Whether changes are queued.
    bool dirty() const;
    // Applies the changes queued so far, in their order, when it runs.
    Command update();

    // ---- kernel side ----
    BindlessArrayView view() const noexcept { return BindlessArrayView{_slots.get()}; }
    operator BindlessArrayView() const noexcept { return view(); }
    template <typename T>
    BufferView<T> buffer(size_t slot) const noexcept { return view().buffer<T>(slot); }
    ByteBufferView byte_buffer(size_t slot) const noexcept { return view().byte_buffer(slot); }
    Tex2D tex2d(size_t slot) const noexcept { return view().tex2d(slot); }
    Tex3D tex3d(size_t slot) const noexcept { return view().tex3d(slot); }

private:
    BindlessArray(size_t slots, int);
    static size_t slot_count(long long requested);
    struct Change;
    struct Pending;
    BindlessArray &emplace_buffer(size_t slot, std::byte *data, size_t bytes, bool valid);
    BindlessArray &queue(Change change);
    bool check_slot(size_t slot, const char *what) const;

    std::unique_ptr<internal::BindlessSlots> _slots;
    std::unique_ptr<Pending> _pending;
};

} // namespace orvane::compute
