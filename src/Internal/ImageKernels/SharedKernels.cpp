/*
 * Keeps one process-wide set of small compute shaders that copy, clear and downsample images, zero
 * memory, and apply or undo per-pixel weights. Manager creates the set on first use, and Init
 * compiles the shaders for a device. The other methods check through Ready that this has happened,
 * then bind their arguments and return a Command; it does its work only once the caller submits it
 * to a stream. Before Init they log an error and return an empty Command.
 */
#include "Internal/ImageKernels/SharedKernels.h"

#include "Internal/ImageKernels/DownsampleKernel.h"

#include "Internal/Logger.h"

#include <cstdint>
#include <mutex>

namespace orvane {

using namespace compute;

namespace {

// Guards the creation and destruction of globalManager only; Init and the command methods run
// outside it.
std::mutex managerMutex;
std::unique_ptr<SharedKernels> globalManager;

// The weight factor of the normalization: the reciprocal of a positive
// weight; a weight of 0 or below is applied as it is.
inline float NormalizeFactor(float w) noexcept { return w > 0.0f ? 1.0f / w : w; }

} // namespace

SharedKernels *SharedKernels::Manager() {
    std::lock_guard lock{managerMutex};
    if (!globalManager) globalManager.reset(new SharedKernels());
    return globalManager.get();
}

// Pointers obtained from Manager dangle after this. The next call to Manager creates a new object,
// which needs its own Init.
void SharedKernels::Reset() {
    std::lock_guard lock{managerMutex};
    globalManager.reset();
}

SharedKernels::~SharedKernels() = default;

// Calling again with the same device does nothing; another device recompiles the whole set.
void SharedKernels::Init(Device *target) {
    if (target == device) return;
    fillImageShader = target->compile<2>([](ImageView image, Float4View buffer) {
        const uint2 p = dispatch_id().xy();
        // Pixels lie row by row with the dispatch width as row length. The size_t keeps the
        // product from wrapping at 32 bits.
        image.write(p, buffer.read(size_t{p.y} * dispatch_size_x() + p.x));
    });
    clearImageShader = target->compile<2>([](ImageView image) { image.write(dispatch_id().xy(), float4{0.0f}); });
    copyImageToBufferShader = target->compile<2>([](ImageView image, Float4View buffer) {
        const uint2 p = dispatch_id().xy();
        buffer.write(size_t{p.y} * dispatch_size_x() + p.x, image.read(p));
    });
    // Clears n words with c words per thread. The thread count is rounded up, so the threads can
    // cover more than n words, and the index test keeps the surplus from writing past the end.
    zeroOutShader = target->compile<1>([](ulong n, uint c, BufferView<uint> words) {
        const uint t = dispatch_x();
        for (uint k = 0; k < c; ++k) {
            const ulong index = ZeroOutWordIndex(t, c, k);
            if (index >= n) return;
            words.write(index, 0u);
        }
    });
    downsampleShader = target->compile<2>([](ImageView source, ImageView destination) {
        const uint2 p = dispatch_id().xy();
        destination.write(p, DownsampleTexel(source, p));
    });
    // A value of 6 with weight 2 becomes 3. With weight -2 it becomes -12, and with weight 0 it
    // becomes 0.
    normalizeShader = target->compile<1>([](Float4View image, FloatView weight) {
        const uint i = dispatch_x();
        image.write(i, image.read(i) * NormalizeFactor(weight.read(i)));
    });
    // Undoes normalizeShader given the same weights: 3 with weight 2 returns to 6, and -12 with
    // weight -2 is divided back to 6. Pixels of weight 0 were zeroed and stay so.
    unnormalizeShader = target->compile<1>([](Float4View image, FloatView weight) {
        const uint i = dispatch_x();
        const float w = weight.read(i);
        if (w > 0.0f) image.write(i, image.read(i) * w);
        else if (w < 0.0f) image.write(i, image.read(i) / w);
    });
    // Alpha itself is kept, because the inverse shader needs it to multiply the color back. Pixels
    // with alpha 0 or below are left alone in both directions.
    normalizeAlphaShader = target->compile<1>([](Float4View image) {
        const uint i = dispatch_x();
        const float4 v = image.read(i);
        if (v.w > 0.0f) image.write(i, float4{v.xyz() / v.w, v.w});
    });
    unnormalizeAlphaShader = target->compile<1>([](Float4View image) {
        const uint i = dispatch_x();
        const float4 v = image.read(i);
        if (v.w > 0.0f) image.write(i, float4{v.xyz() * v.w, v.w});
    });
    // Only y and w are scaled. In the Cryptomatte layout x and z carry object ids, whose values
    // must survive unchanged, and y and w their coverages.
    normalizeCryptomatteShader = target->compile<1>([](Float4View image, FloatView weight) {
        const uint i = dispatch_x();
        const float f = NormalizeFactor(weight.read(i));
        const float4 v = image.read(i);
        image.write(i, float4{v.x, v.y * f, v.z, v.w * f});
    });
    unnormalizeCryptomatteShader = target->compile<1>([](Float4View image, FloatView weight) {
        const uint i = dispatch_x();
        const float w = weight.read(i);
        const float4 v = image.read(i);
        if (w > 0.0f) image.write(i, float4{v.x, v.y * w, v.z, v.w * w});
        else if (w < 0.0f) image.write(i, float4{v.x, v.y / w, v.z, v.w / w});
    });
    // Set last, so that during a first Init Ready stays false until every shader has been
    // compiled.
    device = target;
}

namespace {

uint ElementCount(size_t n) noexcept { return static_cast<uint>(n); }

} // namespace

bool SharedKernels::Ready(const char *operation) const {
    if (device) return true;
    logger::error("SharedKernels::{} before the shared kernels were compiled (RenderCore::Initialize)", operation);
    return false;
}

// The dispatch covers the image, so the buffer must hold at least width x height elements.
Command SharedKernels::FillImage(const Image<float> &image, BufferView<float4> buffer) const {
    if (!Ready("FillImage")) return Command{};
    return fillImageShader(image.view(0u), buffer).dispatch(image.size());
}

Command SharedKernels::CopyImageToBuffer(const Image<float> &image, BufferView<float4> buffer) const {
    if (!Ready("CopyImageToBuffer")) return Command{};
    return copyImageToBufferShader(image.view(0u), buffer).dispatch(image.size());
}

Command SharedKernels::ClearImage(const Image<float> &image) const {
    if (!Ready("ClearImage")) return Command{};
    return clearImageShader(image.view(0u)).dispatch(image.size());
}

Command SharedKernels::Downsample(const Image<float> &source, const Image<float> &destination) const {
    if (!Ready("Downsample")) return Command{};
    return downsampleShader(source.view(0u), destination.view(0u)).dispatch(destination.size());
}

Command SharedKernels::ZeroOutBytes(std::byte *data, size_t bytes) const {
    if (!Ready("ZeroOut")) return Command{};
    // The memory is written as 32-bit words, hence the minimum size and the alignment.
    if (bytes < 4u || reinterpret_cast<uintptr_t>(data) % 4u != 0u) {
        logger::error("ZeroOut needs at least 4 bytes at a 4-byte aligned address (got {} bytes)", bytes);
        return Command{};
    }
    // Whole words only: 10 bytes give 2 words, and the last 2 bytes are not touched.
    const ulong n = bytes / 4u;
    // The fewest words per thread that keep the thread count within 65535. For n = 65537, c is 2
    // and threads is 32769, which covers 65538 words, one more than n.
    uint c = static_cast<uint>((n + 65534u) / 65535u);
    if (c == 0u) c = 1u;
    const ulong threads = (n + c - 1u) / c;
    return zeroOutShader(n, c, BufferView<uint>{reinterpret_cast<uint *>(data), n}).dispatch(static_cast<uint>(threads));
}

// Any mode other than PIXEL_WEIGHT divides by the image's own alpha, and `weight` is then not
// read. Undo it with Unnormalize in the same mode.
Command SharedKernels::Normalize(BufferView<float4> image, BufferView<float> weight, AOV_NORMALIZATION mode) const {
    if (!Ready("Normalize")) return Command{};
    const uint n = ElementCount(image.size());
    if (mode == AOV_NORMALIZATION::PIXEL_WEIGHT) return normalizeShader(image, weight).dispatch(n);
    return normalizeAlphaShader(image).dispatch(n);
}

Command SharedKernels::Unnormalize(BufferView<float4> image, BufferView<float> weight, AOV_NORMALIZATION mode) const {
    if (!Ready("Unnormalize")) return Command{};
    const uint n = ElementCount(image.size());
    if (mode == AOV_NORMALIZATION::PIXEL_WEIGHT) return unnormalizeShader(image, weight).dispatch(n);
    return unnormalizeAlphaShader(image).dispatch(n);
}

// One thread runs per image element, each reading the weight at its own index, so `weight` must be
// at least as long as `image`.
Command SharedKernels::NormalizeCryptomatte(BufferView<float4> image, BufferView<float> weight) const {
    if (!Ready("NormalizeCryptomatte")) return Command{};
    return normalizeCryptomatteShader(image, weight).dispatch(ElementCount(image.size()));
}

Command SharedKernels::UnnormalizeCryptomatte(BufferView<float4> image, BufferView<float> weight) const {
    if (!Ready("UnnormalizeCryptomatte")) return Command{};
    return unnormalizeCryptomatteShader(image, weight).dispatch(ElementCount(image.size()));
}

} // namespace orvane
