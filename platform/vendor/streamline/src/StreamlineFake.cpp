/*
 * Plays the part of Streamline for tests: each entry point locks one shared state, appends a
 * record of its arguments and returns the answer configured for it. Tags set for a viewport are
 * kept until evaluation, which looks up the colour and output images among them and writes a
 * resampled picture into the output. The two DLSS functions are reached only through pointers
 * handed out by the feature lookup. UseFake starts a fresh session, and the other sl_test
 * functions read the records or set the answers.
 */
#include "StreamlineFake.h"

#include <streamline/SlTestHooks.h>

#include <orvane/compute/Image.h>
#include <orvane/compute/Sampler.h>

#include <map>
#include <memory>
#include <mutex>

namespace {

using sl_test::Call;
using sl_test::Function;

// The mutex guards all the other members. `results` holds only the answers a test has set, and the
// images named in `tags` are not owned.
struct FakeState {
    std::mutex mutex;
    bool on = false;
    std::vector<Call> calls;
    std::map<Function, sl::Result> results;
    uint32_t optimalWidth = 0, optimalHeight = 0;
    // The tags last set per viewport, which evaluation reads.
    std::map<uint32_t, std::vector<sl_test::SeenTag>> tags;
    uint32_t nextFrame = 0;
    // Tokens are handed out by pointer and must stay valid: a list keeps
    // every one the fake made.
    std::vector<std::unique_ptr<sl::FrameToken>> tokens;
};

FakeState &fake() {
    static FakeState s;
    return s;
}

// A function without an entry succeeds, so a test needs to set only the failures it wants.
sl::Result ResultOf(FakeState &s, Function f) {
    const auto it = s.results.find(f);
    return it == s.results.end() ? sl::Result::eOk : it->second;
}

// Records a call of f and gives its answer; the caller fills the arguments
// into the returned record while it holds the lock.
Call &Record(FakeState &s, Function f) {
    // The reference points into the vector, so it is good only until the next record is added or
    // the list is cleared; holding the lock throughout prevents both.
    Call &call = s.calls.emplace_back();
    call.function = f;
    call.result = ResultOf(s, f);
    return call;
}

sl::Result GetOptimalSettings(const sl::DLSSOptions &options, sl::DLSSOptimalSettings &settings) {
    FakeState &s = fake();
    std::lock_guard lock{s.mutex};
    Call &call = Record(s, Function::DLSSGetOptimalSettings);
    call.options = options;
    // On failure the caller's settings stay untouched. On success just the two optimal sizes are
    // written, and the sharpness and the minimum and maximum sizes keep what the caller had there.
    if (call.result == sl::Result::eOk) {
        settings.optimalRenderWidth = s.optimalWidth;
        settings.optimalRenderHeight = s.optimalHeight;
    }
    return call.result;
}

sl::Result SetOptions(const sl::ViewportHandle &viewport, const sl::DLSSOptions &options) {
    FakeState &s = fake();
    std::lock_guard lock{s.mutex};
    Call &call = Record(s, Function::DLSSSetOptions);
    call.viewport = viewport;
    call.options = options;
    return call.result;
}

// The stand-in for DLSS: the output image is the colour image resampled
// bilinearly, texel centres on texel centres, clamped at the edges.
void Upscale(const orvane::compute::Image<float> &colour, const orvane::compute::Image<float> &output) {
    using namespace orvane::compute;
    const Tex2D source{colour, TextureSampler::linear_point_edge()};
    const uint2 size = output.size();
    for (uint32_t y = 0; y < size.y; ++y)
        for (uint32_t x = 0; x < size.x; ++x) {
            // The half texel addresses centres. Going from 2 to 4 texels wide, x = 1 gives u =
            // 0.375, which is 0.75 in source texels: a quarter of the way from the first centre
            // (0.5) to the second (1.5), so the weights are 0.75 and 0.25. For x = 0 the position
            // is 0.25, before the first centre, and clamping yields the first texel.
            const float2 uv{(static_cast<float>(x) + 0.5f) / static_cast<float>(size.x),
                            (static_cast<float>(y) + 0.5f) / static_cast<float>(size.y)};
            output.write(uint2{x, y}, source.sample(uv));
        }
}

} // namespace

namespace sl_fake {

bool On() {
    FakeState &s = fake();
    std::lock_guard lock{s.mutex};
    return s.on;
}

sl::Result SetD3DDevice(void *device) {
    FakeState &s = fake();
    std::lock_guard lock{s.mutex};
    Call &call = Record(s, Function::SetD3DDevice);
    call.device = device;
    return call.result;
}

sl::Result GetFeatureFunction(sl::Feature feature, const char *name, void *&function) {
    FakeState &s = fake();
    std::lock_guard lock{s.mutex};
    Call &call = Record(s, Function::GetFeatureFunction);
    call.feature = feature;
    call.name = name ? name : "";
    // Cleared before the result is looked at, so every failing path below leaves null. A null name
    // was stored as an empty string and matches neither function.
    function = nullptr;
    if (call.result != sl::Result::eOk) return call.result;
    if (feature == sl::kFeatureDLSS && call.name == sl::kDLSSGetOptimalSettingsName)
        function = reinterpret_cast<void *>(&GetOptimalSettings);
    else if (feature == sl::kFeatureDLSS && call.name == sl::kDLSSSetOptionsName)
        function = reinterpret_cast<void *>(&SetOptions);
    else
        return call.result = sl::Result::eErrorInvalidParameter;
    return call.result;
}

sl::Result GetNewFrameToken(sl::FrameToken *&token, const uint32_t *frameIndex) {
    FakeState &s = fake();
    std::lock_guard lock{s.mutex};
    Call &call = Record(s, Function::GetNewFrameToken);
    token = nullptr;
    if (call.result != sl::Result::eOk) return call.result;
    // An explicit index also moves the counter: after a request for 7, the next request without an
    // index gets 8. A failed request returns earlier and leaves the counter alone.
    call.frame = frameIndex ? *frameIndex : s.nextFrame;
    s.nextFrame = call.frame + 1;
    // The vector may move its unique_ptrs as it grows, but the tokens themselves stay at their
    // addresses.
    token = s.tokens.emplace_back(std::make_unique<sl::FrameToken>(sl::FrameToken{call.frame})).get();
    return call.result;
}

sl::Result SetTag(const sl::ViewportHandle &viewport, const sl::ResourceTag *tags, uint32_t count,
                  void *commandList) {
    FakeState &s = fake();
    std::lock_guard lock{s.mutex};
    Call &call = Record(s, Function::SetTag);
    call.viewport = viewport;
    call.commandList = commandList;
    for (uint32_t i = 0; i < count && tags; ++i) {
        sl_test::SeenTag seen;
        seen.type = tags[i].type;
        seen.lifecycle = tags[i].lifecycle;
        seen.extent = tags[i].extent != nullptr;
        // The resource is copied field by field, so the tag array may go away after the call. The
        // image behind `native` is kept by address only and must still exist at evaluation.
        if (tags[i].resource) {
            seen.resourceType = tags[i].resource->type;
            seen.native = tags[i].resource->native;
            seen.state = tags[i].resource->state;
        }
        call.tags.push_back(seen);
    }
    // Replaces the viewport's whole list instead of merging, so colour and output have to come in
    // the same call to be found together. A refused call keeps the earlier list.
    if (call.result == sl::Result::eOk) s.tags[viewport.value] = call.tags;
    return call.result;
}

sl::Result SetConstants(const sl::Constants &constants, const sl::FrameToken &frame,
                        const sl::ViewportHandle &viewport) {
    FakeState &s = fake();
    std::lock_guard lock{s.mutex};
    Call &call = Record(s, Function::SetConstants);
    call.constants = constants;
    call.frame = frame.index;
    call.viewport = viewport;
    return call.result;
}

sl::Result EvaluateFeature(sl::Feature feature, const sl::FrameToken &frame, const void *const *inputs,
                           uint32_t count, void *commandList) {
    FakeState &s = fake();
    std::lock_guard lock{s.mutex};
    Call &call = Record(s, Function::EvaluateFeature);
    call.feature = feature;
    call.frame = frame.index;
    call.commandList = commandList;
    // Each non-null input is read as a ViewportHandle, so callers must pass nothing else here.
    for (uint32_t i = 0; i < count && inputs; ++i)
        if (inputs[i]) call.inputViewports.push_back(static_cast<const sl::ViewportHandle *>(inputs[i])->value);
    if (call.result != sl::Result::eOk) return call.result;
    const orvane::compute::Image<float> *colour = nullptr, *output = nullptr;
    // With several viewports or repeated tags, the last match wins for colour and output
    // separately. A viewport without tags is skipped.
    for (uint32_t viewport : call.inputViewports) {
        const auto it = s.tags.find(viewport);
        if (it == s.tags.end()) continue;
        for (const sl_test::SeenTag &tag : it->second) {
            // The cast relies on the native handle being the address of an Image<float>. Other
            // buffer types are cast too but never dereferenced.
            const auto *image = static_cast<const orvane::compute::Image<float> *>(tag.native);
            if (tag.type == sl::kBufferTypeScalingInputColor) colour = image;
            if (tag.type == sl::kBufferTypeScalingOutputColor) output = image;
        }
    }
    // `call` refers to the stored record, so this assignment makes the failure visible in Calls()
    // as well as to the caller.
    if (colour == nullptr || output == nullptr || !*colour || !*output)
        return call.result = sl::Result::eErrorInvalidParameter;
    // The size comes from the output image itself; the options recorded earlier play no part.
    Upscale(*colour, *output);
    return call.result;
}

} // namespace sl_fake

namespace sl_test {

// Tokens are deliberately left out of the clearing, so pointers handed out in an earlier session
// remain valid.
void UseFake(bool on) {
    {
        FakeState &s = fake();
        std::lock_guard lock{s.mutex};
        s.on = on;
        s.calls.clear();
        s.results.clear();
        s.tags.clear();
        s.optimalWidth = s.optimalHeight = 0;
        s.nextFrame = 0;
    }
    // A cached pointer leads straight to the functions above without asking whether the fake is
    // on, so it has to be dropped for the switch to take effect.
    slDLSSFunctionCache().getOptimalSettings = nullptr;
    slDLSSFunctionCache().setOptions = nullptr;
}

std::vector<Call> Calls() {
    FakeState &s = fake();
    std::lock_guard lock{s.mutex};
    return s.calls;
}

// Forgets the records alone: configured answers, tags and frame numbering carry on.
void ClearCalls() {
    FakeState &s = fake();
    std::lock_guard lock{s.mutex};
    s.calls.clear();
}

void SetResult(Function function, sl::Result result) {
    FakeState &s = fake();
    std::lock_guard lock{s.mutex};
    s.results[function] = result;
}

void SetOptimalRenderSize(uint32_t width, uint32_t height) {
    FakeState &s = fake();
    std::lock_guard lock{s.mutex};
    s.optimalWidth = width;
    s.optimalHeight = height;
}

} // namespace sl_test
