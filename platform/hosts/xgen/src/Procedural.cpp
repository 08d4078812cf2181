// The fake procedural: a patch named by "-patch" in the arguments emits the
// faces a test gave it, each batch through a primitive cache; a parallel
// renderer renders queued faces on worker threads.

#include "FakeXGen.h"

#include "XGen/XgRenderAPI.h"

#include <mutex>
#include <sstream>
#include <thread>

namespace {

// State shared by the test controls and the renderers, possibly from several threads, so code
// takes `mutex` before touching a field. `threads` at 0 means no parallel renderer, and `live`
// counts Patch objects between construction and destruction.
struct Store {
    std::mutex mutex;
    std::map<std::string, std::vector<fakexgen::Face>> patches;
    std::vector<std::string> arguments;
    std::vector<fakexgen::Queries> queries;
    unsigned threads = 0;
    int live = 0;
};
// Allocated once and never deleted, so renderers destroyed during program exit can still lock the
// mutex and lower the count.
Store &St() {
    static Store *s = new Store;
    return *s;
}

// A view of one batch, held by reference: the batch must outlive the cache, and the pointers
// handed out last no longer than the two of them.
class Cache final : public XGenRenderAPI::PrimitiveCache {
public:
    // Names are taken in attribute order, so index i of the names and index i of the values refer
    // to the same attribute.
    explicit Cache(const fakexgen::Batch &b) : batch(b) {
        for (const auto &attribute : b.attributes) names.push_back(attribute.first);
    }
    unsigned int getSize2(EIntArrayAttribute, int index) const override { return index == 0 ? batch.primitives : 0; }
    unsigned int getSize2(EVec3ArrayAttribute, int sample) const override {
        return sample >= 0 && static_cast<size_t>(sample) < batch.samples.size()
                   ? static_cast<unsigned>(batch.samples[static_cast<size_t>(sample)].size())
                   : 0;
    }
    unsigned int getSize(EVec3ArrayAttribute) const override { return static_cast<unsigned>(batch.samples.size()); }
    unsigned int getSize(EFloatArrayAttribute a) const override {
        if (a == Widths) return static_cast<unsigned>(batch.widths.size());
        if (a == RootU) return static_cast<unsigned>(batch.rootU.size());
        if (a == RootV) return static_cast<unsigned>(batch.rootV.size());
        return 0;
    }
    unsigned int getSize(EStringArrayAttribute) const override { return static_cast<unsigned>(names.size()); }
    const XGenRenderAPI::vec3 *get(EVec3ArrayAttribute, int sample) const override {
        if (sample < 0 || static_cast<size_t>(sample) >= batch.samples.size()) return nullptr;
        const auto &points = batch.samples[static_cast<size_t>(sample)];
        // The cast below reads arrays of three floats as vec3, so the sizes must agree or the
        // points after the first would be misread.
        static_assert(sizeof(XGenRenderAPI::vec3) == sizeof(fakexgen::Point));
        return points.empty() ? nullptr : reinterpret_cast<const XGenRenderAPI::vec3 *>(points.data());
    }
    const float *get(EFloatArrayAttribute a, int index) const override {
        // An empty vector may still return a non-null data pointer; turning it into null keeps the
        // rule that null means the batch has no such data.
        auto data = [](const std::vector<float> &v) { return v.empty() ? nullptr : v.data(); };
        if (a == Widths) return data(batch.widths);
        if (a == RootU) return data(batch.rootU);
        if (a == RootV) return data(batch.rootV);
        if (a == CustomAttrValues && index >= 0 && static_cast<size_t>(index) < batch.attributes.size())
            return data(batch.attributes[static_cast<size_t>(index)].second);
        return nullptr;
    }
    float get(EFloatAttribute) const override { return batch.constantWidth; }
    const char *get(EStringArrayAttribute, int index) const override {
        return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)].c_str()
                                                                        : nullptr;
    }

private:
    const fakexgen::Batch &batch;
    std::vector<std::string> names;
};

// Owns a copy of its faces, so a later SetPatch or Reset does not change a patch that is already
// being rendered. Both constructor and destructor take the store's mutex, so neither may run while
// the calling thread holds it.
class Patch final : public XGenRenderAPI::PatchRenderer {
public:
    Patch(XGenRenderAPI::ProceduralCallbacks *c, std::vector<fakexgen::Face> f) : callbacks(c), faces(std::move(f)) {
        std::lock_guard lock{St().mutex};
        ++St().live;
    }
    ~Patch() override {
        std::lock_guard lock{St().mutex};
        --St().live;
    }
    bool nextFace(XGenRenderAPI::bbox &box, unsigned int &faceId) override {
        // With two faces, successive calls turn -1 into 0 and 0 into 1, then return false and
        // leave `faceId` at 1.
        const unsigned next = faceId == static_cast<unsigned>(-1) ? 0 : faceId + 1;
        if (next >= faces.size()) return false;
        box = {-1.0, -1.0, -1.0, 1.0, 1.0, 1.0};
        faceId = next;
        return true;
    }
    XGenRenderAPI::ProceduralCallbacks *callbacks;
    std::vector<fakexgen::Face> faces;
};

// Refers to its patch for both the faces and the callbacks, so render must not be called once the
// patch is deleted.
class Face final : public XGenRenderAPI::FaceRenderer {
public:
    Face(Patch &p, unsigned f) : patch(p), face(f) {}
    bool render() override {
        for (const fakexgen::Batch &b : patch.faces[face]) {
            // The cache lives only for this one flush, so a callback has to copy whatever it wants
            // to keep.
            Cache cache(b);
            patch.callbacks->flush("fake", &cache);
        }
        return true;
    }

private:
    Patch &patch;
    unsigned face;
};

// Collects faces and renders nothing until wait is called. `threads` is at least 1 because init
// refuses 0; with 0 the loop in wait would never advance.
class Parallel final : public XGenRenderAPI::ParallelRenderer {
public:
    Parallel(Patch *p, unsigned t) : patch(p), threads(t) {}
    bool enabled() override { return true; }
    void setThreadCount(unsigned int) override {}
    void setQueueSize(unsigned int) override {}
    void enqueue(XGenRenderAPI::FaceRenderer *face) override {
        if (face) queue.emplace_back(face);
    }
    // With five queued faces and two threads the rounds are faces 0 and 1, then 2 and 3, then 4
    // alone.
    void wait() override {
        // Faces in rounds of `threads`, each on its own thread, so flushes
        // of different faces come at the same time.
        for (size_t start = 0; start < queue.size(); start += threads) {
            std::vector<std::thread> workers;
            for (size_t i = start; i < queue.size() && i < start + threads; ++i)
                workers.emplace_back([face = queue[i].get()] { face->render(); });
            // The workers hold raw pointers into the queue, so each round is joined before the
            // next starts and before the queue is cleared, which deletes the face renderers.
            for (auto &w : workers) w.join();
        }
        queue.clear();
    }
    // Must be the last call, on an object made with new: afterwards both this pointer and the
    // patch pointer are dangling. Faces still queued are deleted without being rendered.
    void finish() override {
        delete patch;
        delete this;
    }

private:
    Patch *patch;
    unsigned threads;
    std::vector<std::unique_ptr<XGenRenderAPI::FaceRenderer>> queue;
};

// Returns the word after the first "-patch": "-a b -patch p0 -c" gives "p0". If "-patch" is
// missing or is the last word, the result is empty.
std::string PatchOf(const std::string &arguments) {
    std::istringstream in(arguments);
    std::string word;
    while (in >> word)
        if (word == "-patch" && in >> word) return word;
    return "";
}

} // namespace

namespace XGenRenderAPI {

// Records the arguments before looking up the patch, so rejected ones also show up in Arguments().
// Queries are stored only for an accepted patch.
PatchRenderer *PatchRenderer::init(ProceduralCallbacks *callbacks, const char *arguments) {
    if (!callbacks || !arguments) return nullptr;
    std::vector<fakexgen::Face> faces;
    {
        std::lock_guard lock{St().mutex};
        St().arguments.emplace_back(arguments);
        auto it = St().patches.find(PatchOf(arguments));
        if (it == St().patches.end()) return nullptr;
        faces = it->second;
    }
    // The callbacks are asked with the mutex released, since it is not recursive and a callback
    // that used one of the test controls would otherwise deadlock.
    fakexgen::Queries q;
    auto text = [&](ProceduralCallbacks::EStringAttribute a) {
        const char *t = callbacks->get(a);
        // A null answer is stored as empty text, because a std::string cannot be built from a null
        // pointer.
        return std::string(t ? t : "");
    };
    q.cacheDir = text(ProceduralCallbacks::CacheDir);
    q.frame = text(ProceduralCallbacks::Frame);
    q.camera = text(ProceduralCallbacks::RenderCam);
    q.fieldOfView = text(ProceduralCallbacks::RenderCamFOV);
    q.aspectRatio = text(ProceduralCallbacks::RenderCamRatio);
    q.inverseMatrix = text(ProceduralCallbacks::RenderCamXform);
    q.halfShutter = callbacks->get(ProceduralCallbacks::ShutterHalf);
    const unsigned n = callbacks->getSize(ProceduralCallbacks::MotionSampleTimes);
    if (const float *times = callbacks->get(ProceduralCallbacks::MotionSampleTimes))
        q.sampleTimes.assign(times, times + n);
    {
        std::lock_guard lock{St().mutex};
        St().queries.push_back(q);
    }
    // The Patch constructor locks the mutex itself, which is why the block above has already
    // ended.
    return new Patch(callbacks, std::move(faces));
}

bool PatchRenderer::deleteTempRenderPalettes() { return true; }

// Gives null for a null or foreign patch and for a face number past the end. The callbacks
// argument is ignored: rendering flushes to the ones the patch was created with.
FaceRenderer *FaceRenderer::init(PatchRenderer *patch, unsigned int faceId, ProceduralCallbacks *) {
    auto *p = dynamic_cast<Patch *>(patch);
    if (!p || faceId >= p->faces.size()) return nullptr;
    return new Face(*p, faceId);
}

// The thread count is read once here, so a later SetParallelThreads affects only renderers created
// after it. On null the caller still owns the patch.
ParallelRenderer *ParallelRenderer::init(PatchRenderer *patch) {
    auto *p = dynamic_cast<Patch *>(patch);
    unsigned threads;
    {
        std::lock_guard lock{St().mutex};
        threads = St().threads;
    }
    if (!p || threads == 0) return nullptr;
    return new Parallel(p, threads);
}

} // namespace XGenRenderAPI

namespace fakexgen {

// Leaves `live` alone, because patches that still exist will lower it when they are deleted;
// zeroing it would drive the count negative.
void Reset() {
    std::lock_guard lock{St().mutex};
    St().patches.clear();
    St().arguments.clear();
    St().queries.clear();
    St().threads = 0;
}
void SetPatch(const std::string &patch, const std::vector<Face> &faces) {
    std::lock_guard lock{St().mutex};
    St().patches[patch] = faces;
}
void SetParallelThreads(unsigned threads) {
    std::lock_guard lock{St().mutex};
    St().threads = threads;
}
// Returns a copy made under the lock, so the caller can read it while other renders add entries.
std::vector<std::string> Arguments() {
    std::lock_guard lock{St().mutex};
    return St().arguments;
}
std::vector<Queries> AskedQueries() {
    std::lock_guard lock{St().mutex};
    return St().queries;
}
int LivePatchRenderers() {
    std::lock_guard lock{St().mutex};
    return St().live;
}

} // namespace fakexgen
