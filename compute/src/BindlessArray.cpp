/*
 * Queues slot changes for a bindless array and applies them in batches. Placements and removals
 * check their arguments and append a Change to Pending under its mutex, leaving the slot tables
 * untouched. update() takes the whole queue and returns a Command that writes the changes to the
 * tables in queue order and then raises the generation. A placement therefore shows up only once
 * that command has run.
 */
#include <orvane/compute/BindlessArray.h>

#include <string>
#include <utility>

namespace orvane::compute {

struct BindlessArray::Change {
    enum class Kind { buffer, tex2d, tex3d } kind;
    // The kind selects the slot table and also which payload counts: buffer changes use the first
    // payload, both texture kinds the second. The other payload stays default-constructed and is
    // not read.
    size_t slot;
    internal::BindlessBufferSlot buffer; // unoccupied: removal
    internal::BindlessTextureSlot texture; // null texture: removal
};

struct BindlessArray::Pending {
    mutable std::mutex mutex;
    std::vector<Change> changes;
};

size_t BindlessArray::slot_count(long long requested) {
    // Without this test the cast would turn -1 into the largest size_t, and the constructor would
    // try to resize its tables to that.
    if (requested < 0) {
        log(LogLevel::error, "bindless array of " + std::to_string(requested) + " slots; creating none");
        return 0;
    }
    return static_cast<size_t>(requested);
}

BindlessArray::BindlessArray(size_t slots, int)
    : _slots{std::make_unique<internal::BindlessSlots>()}, _pending{std::make_unique<Pending>()} {
    _slots->buffers.resize(slots);
    _slots->tex2d.resize(slots);
    _slots->tex3d.resize(slots);
}

// The moves and the destructor are defaulted here because unique_ptr needs the complete Pending
// type to delete it. A move hands over the pointers and leaves the heap objects in place, so a
// command from update() still points at the same tables afterwards.
BindlessArray::BindlessArray(BindlessArray &&) noexcept = default;
BindlessArray &BindlessArray::operator=(BindlessArray &&) noexcept = default;
BindlessArray::~BindlessArray() = default;

bool BindlessArray::check_slot(size_t slot, const char *what) const {
    // A moved-from array has null pointers. The callers rely on this test before queue()
    // dereferences _pending, which is created and moved together with _slots.
    if (!_slots) {
        log(LogLevel::error, std::string{"bindless array: "} + what + " on an array that was never created");
        return false;
    }
    if (slot >= size()) {
        log(LogLevel::error, std::string{"bindless array: "} + what + " at slot " + std::to_string(slot) +
                                 ", beyond its " + std::to_string(size()) + " slots; ignored");
        return false;
    }
    return true;
}

BindlessArray &BindlessArray::queue(Change change) {
    std::lock_guard lock{_pending->mutex};
    // Append order matters: when two changes name the same slot and kind, the later one is applied
    // last and wins.
    _pending->changes.push_back(change);
    return *this;
}

BindlessArray &BindlessArray::emplace_buffer(size_t slot, std::byte *data, size_t bytes, bool valid) {
    if (!check_slot(slot, "buffer placement")) return *this;
    if (!valid) {
        log(LogLevel::error, "bindless array: buffer placed at slot " + std::to_string(slot) + " has no memory; ignored");
        return *this;
    }
    return queue(Change{Change::Kind::buffer, slot, internal::BindlessBufferSlot{data, bytes, true}, {}});
}

BindlessArray &BindlessArray::emplace_on_update(size_t slot, const Image<float> &image, TextureSampler sampler) {
    if (!check_slot(slot, "2-D texture placement")) return *this;
    // A null texture in a Change means removal, so queuing an empty image would clear the slot
    // instead of reporting the mistake.
    if (!image.texture()) {
        log(LogLevel::error, "bindless array: empty image placed at slot " + std::to_string(slot) + "; ignored");
        return *this;
    }
    return queue(Change{Change::Kind::tex2d, slot, {}, internal::BindlessTextureSlot{image.texture(), sampler}});
}

BindlessArray &BindlessArray::emplace_on_update(size_t slot, const Volume<float> &volume, TextureSampler sampler) {
    if (!check_slot(slot, "3-D texture placement")) return *this;
    if (!volume.texture()) {
        log(LogLevel::error, "bindless array: empty volume placed at slot " + std::to_string(slot) + "; ignored");
        return *this;
    }
    return queue(Change{Change::Kind::tex3d, slot, {}, internal::BindlessTextureSlot{volume.texture(), sampler}});
}

BindlessArray &BindlessArray::remove_buffer_on_update(size_t slot) {
    if (!check_slot(slot, "buffer removal")) return *this;
    return queue(Change{Change::Kind::buffer, slot, {}, {}});
}
BindlessArray &BindlessArray::remove_tex2d_on_update(size_t slot) {
    if (!check_slot(slot, "2-D texture removal")) return *this;
    return queue(Change{Change::Kind::tex2d, slot, {}, {}});
}
BindlessArray &BindlessArray::remove_tex3d_on_update(size_t slot) {
    if (!check_slot(slot, "3-D texture removal")) return *this;
    return queue(Change{Change::Kind::tex3d, slot, {}, {}});
}

// Tells whether changes wait for an update() call. It turns false as soon as update() has taken
// them, even if the returned command has not run yet.
bool BindlessArray::dirty() const {
    if (!_pending) return false;
    std::lock_guard lock{_pending->mutex};
    return !_pending->changes.empty();
}

Command BindlessArray::update() {
    if (!_slots) return Command{[] {}, "bindless update"};
    auto changes = std::make_shared<std::vector<Change>>();
    {
        std::lock_guard lock{_pending->mutex};
        // The swap empties the queue in constant time, so the lock is not held while the tables
        // are written. Changes queued from here on belong to the next update(), and discarding the
        // returned command discards the changes it took.
        changes->swap(_pending->changes);
    }
    return Command{[slots = _slots.get(), changes] {
                       for (const Change &c : *changes) {
                           switch (c.kind) {
                               case Change::Kind::buffer: slots->buffers.set(c.slot, c.buffer); break;
                               case Change::Kind::tex2d: slots->tex2d.set(c.slot, c.texture); break;
                               case Change::Kind::tex3d: slots->tex3d.set(c.slot, c.texture); break;
                           }
                       }
                       // Raised after all slot writes with release order, so a thread that reads
                       // the new value with acquire order also sees those writes. It rises even
                       // when the change list was empty.
                       slots->generation.fetch_add(1u, std::memory_order_release);
                   },
                   "bindless update"};
}

} // namespace orvane::compute
