// The fake spline reader and the render data it reads: a data object writes
// the batches of the current frame as a small binary record, which load
// reads back; each primitive's record is (offset, length).

#include "FakeXGen.h"

#include "XGen/XgSplineAPI.h"

#include "maya/MAnimControl.h"
#include "maya/MPxData.h"

#include <cstdint>
#include <cstring>

namespace XGenSplineAPI {

// What one load produced. Iterators share ownership of it, and it is not changed after load has
// published it.
struct XgFnSpline::Data {
    struct Batch {
        std::vector<SgVec3f> points;
        std::vector<float> widths;
        std::vector<unsigned> infos; // offset, length per primitive
    };
    std::vector<Batch> batches;
};

namespace {
constexpr char kMagic[4] = {'X', 'G', 'S', 'P'};

// Copies `count` values from position `at` and advances it only on success. The division catches a
// byte size that wrapped around, and testing `at` first keeps the subtraction from going below
// zero.
template <typename T>
bool Read(const std::string &bytes, size_t &at, T *out, size_t count) {
    const size_t size = sizeof(T) * count;
    if (size / sizeof(T) != count || at > bytes.size() || bytes.size() - at < size) return false;
    std::memcpy(out, bytes.data() + at, size);
    at += size;
    return true;
}
} // namespace

XgFnSpline::XgFnSpline() = default;
XgFnSpline::~XgFnSpline() = default;

// Drops the old data first and publishes the new only when everything has parsed, so a failure at
// any point leaves no data. The frame is ignored, as the writer has already chosen one.
bool XgFnSpline::load(std::istream &stream, size_t size, float) {
    data.reset();
    std::string bytes(size, '\0');
    if (!stream.read(bytes.data(), static_cast<std::streamsize>(size))) return false;
    size_t at = 0;
    char magic[4];
    uint32_t count = 0;
    if (!Read(bytes, at, magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !Read(bytes, at, &count, 1)) return false;
    auto loaded = std::make_shared<Data>();
    // Each batch is a point count, the points, one width per point, a primitive count and the info
    // pairs. Two points and one primitive take 4 + 24 + 8 + 4 + 8 = 48 bytes.
    for (uint32_t b = 0; b < count; ++b) {
        Data::Batch batch;
        uint32_t points = 0, primitives = 0;
        if (!Read(bytes, at, &points, 1)) return false;
        batch.points.resize(points);
        batch.widths.resize(points);
        if (!Read(bytes, at, batch.points.data(), points) || !Read(bytes, at, batch.widths.data(), points) ||
            !Read(bytes, at, &primitives, 1))
            return false;
        batch.infos.resize(size_t{primitives} * 2);
        if (!Read(bytes, at, batch.infos.data(), batch.infos.size())) return false;
        loaded->batches.push_back(std::move(batch));
    }
    data = std::move(loaded);
    return true;
}

// There is no script to run here, so success just means that data is loaded.
bool XgFnSpline::executeScript() { return data != nullptr; }

// The iterator starts at batch 0 and shares the data, so it stays usable after a reload or after
// the XgFnSpline is gone.
XgItSpline XgFnSpline::iterator() const {
    XgItSpline it;
    it.data = data;
    return it;
}

namespace {
// The cast is valid because iterator() is the one place that sets the untyped pointer, from a
// Data. Gives null without data or past the last batch, which is what ends the iteration and makes
// the accessors return null or 0.
const XgFnSpline::Data::Batch *BatchOf(const std::shared_ptr<const void> &data, size_t batch) {
    const auto *d = static_cast<const XgFnSpline::Data *>(data.get());
    return d && batch < d->batches.size() ? &d->batches[batch] : nullptr;
}
} // namespace

bool XgItSpline::isDone() const { return BatchOf(data, batch) == nullptr; }
void XgItSpline::next() { ++batch; }
// Only motion sample 0 exists; other samples give null.
const SgVec3f *XgItSpline::positions(unsigned int sample) const {
    const auto *b = BatchOf(data, batch);
    return b && sample == 0 ? b->points.data() : nullptr;
}
const float *XgItSpline::width(unsigned int sample) const {
    const auto *b = BatchOf(data, batch);
    return b && sample == 0 ? b->widths.data() : nullptr;
}
unsigned int XgItSpline::primitiveCount() const {
    const auto *b = BatchOf(data, batch);
    return b ? static_cast<unsigned>(b->infos.size() / 2) : 0;
}
const unsigned int *XgItSpline::primitiveInfos() const {
    const auto *b = BatchOf(data, batch);
    return b ? b->infos.data() : nullptr;
}
unsigned int XgItSpline::primitiveInfoStride() const { return 2; }

} // namespace XGenSplineAPI

namespace fakexgen {
namespace {

// Writes the record that load reads, so field order, sizes and magic must change in both together.
// Values go out in the machine's own byte order.
class RenderData final : public MPxData {
public:
    explicit RenderData(std::map<double, std::vector<SplineBatch>> b) : byFrame(std::move(b)) {}
    MStatus writeBinary(std::ostream &out) override {
        if (byFrame.empty()) return MStatus::kFailure;
        // With frames 1 and 5, time 3 finds 5 and steps back to 1, time 9 steps back from the end
        // to 5, and time 0 stays on 1. The empty check above guarantees there is an entry to land
        // on.
        auto at = byFrame.upper_bound(MAnimControl::currentTime().value());
        if (at != byFrame.begin()) --at;
        auto put = [&](const void *p, size_t n) { out.write(static_cast<const char *>(p), static_cast<std::streamsize>(n)); };
        const uint32_t count = static_cast<uint32_t>(at->second.size());
        put(kMagicText, 4);
        put(&count, 4);
        for (const SplineBatch &b : at->second) {
            const uint32_t points = static_cast<uint32_t>(b.points.size());
            put(&points, 4);
            put(b.points.data(), sizeof(Point) * points);
            std::vector<float> widths(b.widths);
            // The reader expects exactly one width per point, so missing widths become 0 and
            // surplus ones are cut.
            widths.resize(points, 0.0f);
            put(widths.data(), sizeof(float) * points);
            const uint32_t primitives = static_cast<uint32_t>(b.lengths.size());
            put(&primitives, 4);
            // Primitives lie one after another in the points: lengths 3 and 4 give the pairs (0,
            // 3) and (3, 4).
            unsigned offset = 0;
            for (unsigned length : b.lengths) {
                const unsigned info[2] = {offset, length};
                put(info, sizeof info);
                offset += length;
            }
        }
        return MStatus::kSuccess;
    }

private:
    // Must equal kMagic, or load rejects the record.
    static constexpr char kMagicText[4] = {'X', 'G', 'S', 'P'};
    std::map<double, std::vector<SplineBatch>> byFrame;
};

} // namespace

std::shared_ptr<MPxData> SplineData(const std::map<double, std::vector<SplineBatch>> &byFrame) {
    return std::make_shared<RenderData>(byFrame);
}

} // namespace fakexgen
