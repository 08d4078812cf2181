// The fake render index (see the header).
#include "hd/HdRenderIndex.h"

#include "hd/HdBprim.h"
#include "hd/HdInstancer.h"
#include "hd/HdRenderDelegate.h"
#include "hd/HdRprim.h"
#include "hd/HdSceneDelegate.h"
#include "hd/HdSprim.h"

#include <atomic>
#include <thread>
#include <vector>

HdRenderIndex::HdRenderIndex(HdRenderDelegate *delegate) : delegate(delegate) {}

// Removal calls back into the render delegate, so the delegate must outlive the index unless
// DestroyAll has already emptied it.
HdRenderIndex::~HdRenderIndex() { DestroyAll(); }

// Each removal erases the first entry, which is what ends the loops. Rprims go before the
// instancers they refer to by id. A second call finds empty maps and does nothing.
void HdRenderIndex::DestroyAll() {
    while (!rprims.empty()) RemoveRprim(rprims.begin()->first);
    while (!bprims.empty()) RemoveBprim(bprims.begin()->first.first, bprims.begin()->first.second);
    while (!sprims.empty()) RemoveSprim(sprims.begin()->first.first, sprims.begin()->first.second);
    while (!instancers.empty()) RemoveInstancer(instancers.begin()->first);
}

HdInstancer *HdRenderIndex::GetInstancer(const SdfPath &id) const {
    const auto it = instancers.find(id);
    return it == instancers.end() ? nullptr : it->second.prim;
}
HdRprim *HdRenderIndex::GetRprim(const SdfPath &id) const {
    const auto it = rprims.find(id);
    return it == rprims.end() ? nullptr : it->second.prim;
}
// The key is type and path together, so prims of different types can share one path.
HdSprim *HdRenderIndex::GetSprim(const TfToken &type, const SdfPath &id) const {
    const auto it = sprims.find({type, id});
    return it == sprims.end() ? nullptr : it->second.prim;
}
HdBprim *HdRenderIndex::GetBprim(const TfToken &type, const SdfPath &id) const {
    const auto it = bprims.find({type, id});
    return it == bprims.end() ? nullptr : it->second.prim;
}

// A prim already at this path is finalized and destroyed first, so if the delegate then creates
// nothing, the path is left empty and the answer is false.
bool HdRenderIndex::InsertRprim(const TfToken &type, HdSceneDelegate *sceneDelegate, const SdfPath &id) {
    if (rprims.count(id)) RemoveRprim(id);
    HdRprim *prim = delegate->CreateRprim(type, id);
    if (!prim) return false;
    // Starting from the prim's own initial mask makes the next SyncAll pick it up, unless that
    // mask is zero.
    rprims[id] = Entry<HdRprim>{prim, sceneDelegate, type, prim->GetInitialDirtyBitsMask()};
    return true;
}
bool HdRenderIndex::InsertSprim(const TfToken &type, HdSceneDelegate *sceneDelegate, const SdfPath &id) {
    if (sprims.count({type, id})) RemoveSprim(type, id);
    HdSprim *prim = delegate->CreateSprim(type, id);
    if (!prim) return false;
    sprims[{type, id}] = Entry<HdSprim>{prim, sceneDelegate, type, prim->GetInitialDirtyBitsMask()};
    return true;
}
bool HdRenderIndex::InsertBprim(const TfToken &type, HdSceneDelegate *sceneDelegate, const SdfPath &id) {
    if (bprims.count({type, id})) RemoveBprim(type, id);
    HdBprim *prim = delegate->CreateBprim(type, id);
    if (!prim) return false;
    bprims[{type, id}] = Entry<HdBprim>{prim, sceneDelegate, type, prim->GetInitialDirtyBitsMask()};
    return true;
}
bool HdRenderIndex::InsertInstancer(HdSceneDelegate *sceneDelegate, const SdfPath &id) {
    if (instancers.count(id)) RemoveInstancer(id);
    HdInstancer *prim = delegate->CreateInstancer(sceneDelegate, id);
    if (!prim) return false;
    instancers[id] = Entry<HdInstancer>{prim, sceneDelegate, TfToken("instancer"), prim->GetInitialDirtyBitsMask()};
    // Instancer dirtiness is kept twice: the entry's bits decide whether SyncInstancer runs, and
    // the tracker's bits are what GetInstancerDirtyBits reports. Both must be marked.
    tracker.MarkInstancerDirty(id, prim->GetInitialDirtyBitsMask());
    return true;
}

void HdRenderIndex::RemoveRprim(const SdfPath &id) {
    const auto it = rprims.find(id);
    if (it == rprims.end()) return;
    HdRprim *prim = it->second.prim;
    // DestroyAll passes a reference to the key stored in this very entry, so id must not be read
    // after the erase. The prim pointer is copied out beforehand for the same reason.
    rprims.erase(it);
    prim->Finalize(delegate->GetRenderParam());
    delegate->DestroyRprim(prim);
}
void HdRenderIndex::RemoveSprim(const TfToken &type, const SdfPath &id) {
    const auto it = sprims.find({type, id});
    if (it == sprims.end()) return;
    HdSprim *prim = it->second.prim;
    sprims.erase(it);
    prim->Finalize(delegate->GetRenderParam());
    delegate->DestroySprim(prim);
}
void HdRenderIndex::RemoveBprim(const TfToken &type, const SdfPath &id) {
    const auto it = bprims.find({type, id});
    if (it == bprims.end()) return;
    HdBprim *prim = it->second.prim;
    bprims.erase(it);
    // Finalize comes before destruction, because the prim needs the render parameter to let go of
    // what it holds.
    prim->Finalize(delegate->GetRenderParam());
    delegate->DestroyBprim(prim);
}
void HdRenderIndex::RemoveInstancer(const SdfPath &id) {
    const auto it = instancers.find(id);
    if (it == instancers.end()) return;
    HdInstancer *prim = it->second.prim;
    instancers.erase(it);
    prim->Finalize(delegate->GetRenderParam());
    delegate->DestroyInstancer(prim);
}

// An id without a prim is ignored.
void HdRenderIndex::MarkRprimDirty(const SdfPath &id, HdDirtyBits bits) {
    if (const auto it = rprims.find(id); it != rprims.end()) it->second.dirty |= bits;
}
// The caller gives no type, so all entries are scanned and each sprim at this path is marked,
// whatever its type.
void HdRenderIndex::MarkSprimDirty(const SdfPath &id, HdDirtyBits bits) {
    for (auto &[key, entry] : sprims)
        if (key.second == id) entry.dirty |= bits;
}
void HdRenderIndex::MarkBprimDirty(const SdfPath &id, HdDirtyBits bits) {
    for (auto &[key, entry] : bprims)
        if (key.second == id) entry.dirty |= bits;
}
void HdRenderIndex::MarkInstancerDirty(const SdfPath &id, HdDirtyBits bits) {
    // The same mutex guards the entry's bits in SyncInstancer, which can run on the worker threads
    // of SyncAll.
    std::lock_guard<std::mutex> lock(instancerSyncMutex);
    if (const auto it = instancers.find(id); it != instancers.end()) it->second.dirty |= bits;
    tracker.MarkInstancerDirty(id, bits);
}
HdDirtyBits HdRenderIndex::GetRprimDirtyBits(const SdfPath &id) const {
    const auto it = rprims.find(id);
    return it == rprims.end() ? 0 : it->second.dirty;
}

// Reached from rprims through _UpdateInstancer, often for the same instancer from several threads.
// Taking and clearing the bits under the lock means that one caller runs Sync for a given set of
// changes.
void HdRenderIndex::SyncInstancer(const SdfPath &id) {
    std::unique_lock<std::mutex> lock(instancerSyncMutex);
    const auto it = instancers.find(id);
    if (it == instancers.end()) return;
    Entry<HdInstancer> &entry = it->second;
    if (entry.dirty == 0) return;
    // Sync gets a local copy, so it can change the bits without touching the shared entry.
    HdDirtyBits bits = entry.dirty;
    entry.dirty = 0;
    // The mutex is not recursive and the call for the parent locks it again, so holding it here
    // would deadlock.
    lock.unlock();
    // The parent first: a child's placements compose with its parent's.
    const SdfPath parent = entry.sceneDelegate->GetInstancerId(id);
    // An instancer named as its own parent is not followed. A longer loop also ends, since each
    // entry's bits are cleared before the climb and the second visit finds zero.
    if (!parent.IsEmpty() && parent != id) SyncInstancer(parent);
    entry.prim->Sync(entry.sceneDelegate, delegate->GetRenderParam(), &bits);
}

// Buffers and sprims sync first on the calling thread, so rprims find them up to date. Instancers
// have no loop of their own: they sync when an rprim asks for them.
void HdRenderIndex::SyncAll(unsigned threads) {
    for (auto &[key, entry] : bprims)
        if (entry.dirty) {
            entry.prim->Sync(entry.sceneDelegate, delegate->GetRenderParam(), &entry.dirty);
            // Cleared whatever Sync left in the bits, so a prim cannot keep itself dirty for the
            // next pass.
            entry.dirty = 0;
        }
    for (auto &[key, entry] : sprims)
        if (entry.dirty) {
            entry.prim->Sync(entry.sceneDelegate, delegate->GetRenderParam(), &entry.dirty);
            entry.dirty = 0;
        }
    // The list is fixed before the threads start, and each worker writes only to the entry it
    // drew. Rprims must not be inserted or removed while the workers run.
    std::vector<Entry<HdRprim> *> dirty;
    for (auto &[id, entry] : rprims)
        if (entry.dirty) dirty.push_back(&entry);
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic counter hands out each index once. With 3 dirty prims and 2 threads, 0, 1 and
        // 2 are drawn as workers come free, then 3 and 4 end the two loops.
        for (size_t i = next++; i < dirty.size(); i = next++) {
            Entry<HdRprim> &entry = *dirty[i];
            entry.prim->Sync(entry.sceneDelegate, delegate->GetRenderParam(), &entry.dirty, TfToken("hull"));
            entry.dirty = 0;
        }
    };
    std::vector<std::thread> workers;
    // Zero threads still means one worker; the calling thread itself only waits.
    const unsigned count = threads == 0 ? 1 : threads;
    for (unsigned t = 0; t < count; ++t) workers.emplace_back(work);
    // All workers must finish before the steps below and before the locals they hold by reference
    // go away.
    for (std::thread &worker : workers) worker.join();
    // Reset only now, so the tracker's bits stay readable during the whole rprim sync.
    for (auto &[id, entry] : instancers) tracker.MarkInstancerClean(id);
    // Comes last, when the delegate can count on all prim syncs of this pass being finished.
    delegate->CommitResources(&tracker);
}
