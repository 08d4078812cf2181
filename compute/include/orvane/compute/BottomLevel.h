#pragma once
// The common part of meshes, curves and procedural primitives: one
// bottom-level acceleration structure over one geometry, which top-level
// accels instance.
//
// A bottom level reads its buffers when its build or update command runs (at
// submission on this layer) and keeps its own copy of what it traces, so the
// buffers may change afterwards without effect until the next build. An accel
// sees a new build of its geometries at its own next build or update.
//
// Handles are cheap to copy; copies share the structure. Views given to the
// constructor must stay valid while build or update commands are submitted.

#include <orvane/compute/AccelOption.h>
#include <orvane/compute/Buffer.h>
#include <orvane/compute/Command.h>

#include <cstddef>
#include <memory>

namespace orvane::compute {

namespace internal {
struct GeometryState;

// A strided run of elements in host memory: what a geometry reads at build.
struct RawView {
    const std::byte *data = nullptr;
    size_t count = 0;
    size_t stride = 0;
};
template <typename T>
RawView raw_view(const BufferView<T> &v) noexcept {
    return {reinterpret_cast<const std::byte *>(v.data()), v.size(), sizeof(T)};
}
template <typename T>
RawView raw_view(const Buffer<T> &b) noexcept { return raw_view(b.view()); }
inline RawView raw_view(ByteBufferView v, size_t stride) noexcept {
    return {v.data(), stride ? v.size() / stride : 0, stride};
}
template <typename B>
struct buffer_element;
template <typename T>
struct buffer_element<BufferView<T>> { using type = T; };
template <typename T>
struct buffer_element<Buffer<T>> { using type = T; };
template <typename B>
using buffer_element_t = typename buffer_element<std::remove_cvref_t<B>>::type;
} // namespace internal

class BottomLevel {
public:
    BottomLevel() = default;

    // Builds the structure from the buffers' current contents. An error in the
    // input is logged and the previous build, if any, stays in use.
    Command build(AccelBuildRequest request = AccelBuildRequest::FORCE_BUILD) const;
    // Refits the structure to the buffers' new contents when the option allows
    // updates and a build exists (the topology is the one of that build);
    // builds otherwise.
    Command update() const { return build(AccelBuildRequest::PREFER_UPDATE); }

    const AccelOption &option() const noexcept;
    // 0 without motion, else the number of key frames (at least 2).
    uint motion_keyframe_count() const noexcept;
    // Elements (triangles, segments, boxes) of one key frame.
    size_t primitive_count() const noexcept;
    bool built() const noexcept;
    explicit operator bool() const noexcept { return static_cast<bool>(_state); }

    // For the layer's accels.
    const std::shared_ptr<internal::GeometryState> &state() const noexcept { return _state; }

protected:
    explicit BottomLevel(std::shared_ptr<internal::GeometryState> state) noexcept : _state{std::move(state)} {}
    std::shared_ptr<internal::GeometryState> _state;
};

} // namespace orvane::compute
