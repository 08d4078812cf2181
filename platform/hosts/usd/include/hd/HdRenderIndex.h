#pragma once
// The fake Hydra's render index: it creates prims through the render
// delegate, keeps their dirty bits, syncs them (Rprims in parallel on worker
// threads, as Hydra does) and deletes them through the delegate, finalizing
// each first. Its destructor deletes every prim; the delegate is deleted
// after it, by its plug-in.

#include "USD_API.h"
#include "hd/HdChangeTracker.h"
#include "hd/HdSceneIndexBase.h"
#include "hd/HdTypes.h"
#include "sdf/SdfPath.h"
#include "tf/TfToken.h"

#include <map>
#include <memory>
#include <mutex>

class HdBprim;
class HdInstancer;
class HdRenderDelegate;
class HdRprim;
class HdSceneDelegate;
class HdSprim;

class USD_API HdRenderIndex {
public:
    explicit HdRenderIndex(HdRenderDelegate *delegate);
    ~HdRenderIndex();
    HdRenderIndex(const HdRenderIndex &) = delete;
    HdRenderIndex &operator=(const HdRenderIndex &) = delete;

    HdRenderDelegate *GetRenderDelegate() const { return delegate; }
    HdChangeTracker &GetChangeTracker() { return tracker; }
    // Null when the index holds no instancer of that id.
    HdInstancer *GetInstancer(const SdfPath &id) const;
    HdRprim *GetRprim(const SdfPath &id) const;
    HdSprim *GetSprim(const TfToken &type, const SdfPath &id) const;
    HdBprim *GetBprim(const TfToken &type, const SdfPath &id) const;
    // The scene index the prims' data comes through (a test sets it).
    const HdSceneIndexBaseRefPtr &GetTerminalSceneIndex() const { return terminalSceneIndex; }
    void SetTerminalSceneIndex(HdSceneIndexBaseRefPtr index) { terminalSceneIndex = std::move(index); }

    // Each insertion creates the prim through the delegate (a null answer
    // inserts nothing) and marks it with its initial dirty bits. An id
    // already present is replaced (the old prim finalized and destroyed).
    bool InsertRprim(const TfToken &type, HdSceneDelegate *sceneDelegate, const SdfPath &id);
    bool InsertSprim(const TfToken &type, HdSceneDelegate *sceneDelegate, const SdfPath &id);
    bool InsertBprim(const TfToken &type, HdSceneDelegate *sceneDelegate, const SdfPath &id);
    bool InsertInstancer(HdSceneDelegate *sceneDelegate, const SdfPath &id);
    void RemoveRprim(const SdfPath &id);
    void RemoveSprim(const TfToken &type, const SdfPath &id);
    void RemoveBprim(const TfToken &type, const SdfPath &id);
    void RemoveInstancer(const SdfPath &id);

    void MarkRprimDirty(const SdfPath &id, HdDirtyBits bits);
    void MarkSprimDirty(const SdfPath &id, HdDirtyBits bits);
    void MarkBprimDirty(const SdfPath &id, HdDirtyBits bits);
    void MarkInstancerDirty(const SdfPath &id, HdDirtyBits bits);
    HdDirtyBits GetRprimDirtyBits(const SdfPath &id) const;

    // Syncs every dirty prim: buffers, then state prims, then instancers,
    // then the Rprims on `threads` worker threads; then commits resources.
    void SyncAll(unsigned threads = 4);
    // Syncs one instancer (and its parents first) when it is dirty; safe to
    // call from the Rprims' worker threads.
    void SyncInstancer(const SdfPath &id);

private:
    template <class Prim>
    struct Entry {
        Prim *prim = nullptr;
        HdSceneDelegate *sceneDelegate = nullptr;
        TfToken type;
        HdDirtyBits dirty = 0;
    };
    void DestroyAll();

    HdRenderDelegate *delegate;
    HdChangeTracker tracker;
    std::map<SdfPath, Entry<HdRprim>> rprims;
    std::map<std::pair<TfToken, SdfPath>, Entry<HdSprim>> sprims;
    std::map<std::pair<TfToken, SdfPath>, Entry<HdBprim>> bprims;
    std::map<SdfPath, Entry<HdInstancer>> instancers;
    mutable std::mutex instancerSyncMutex;
    HdSceneIndexBaseRefPtr terminalSceneIndex;
};
