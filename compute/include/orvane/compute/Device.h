#pragma once
// The device creates resources, streams and kernels. Every backend name is
// served by the CPU device here; names other than "cpu" and "fallback" get
// one warning and keep the requested name, since the core's behaviour
// depends on it.

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace orvane::compute {

class BinaryIO;
template <typename T>
class Image;
template <typename T>
class Volume;
class BindlessArray;
class Mesh;
class Curve;
class ProceduralPrimitive;
class Accel;
class MotionInstance;

struct DeviceConfig {
    int device_index = -1;          // negative: the backend's default
    BinaryIO *binary_io = nullptr;  // not owned; must outlive the device
};

// Base of device extensions, looked up by name.
class DeviceExtension {
public:
    virtual ~DeviceExtension() = default;
};

class Device {
public:
    Device() = default;
    Device(std::string backend_name, const DeviceConfig &config);

    const std::string &backend_name() const noexcept;
    bool has_native_backend() const noexcept; // false when the CPU device stands in for another name
    int device_index() const noexcept;
    BinaryIO *binary_io() const noexcept;
    explicit operator bool() const noexcept { return static_cast<bool>(_impl); }

    // Memory as the operating system reports it, in bytes.
    size_t free_memory() const;
    size_t total_memory() const;

    Stream create_stream() const { return Stream{}; }
    template <typename T>
    Buffer<T> create_buffer(size_t size) const { return Buffer<T>{size}; }
    ByteBuffer create_byte_buffer(size_t bytes) const { return ByteBuffer{bytes}; }

    // Resources declared in other headers: include the header of what you
    // create. Their constructors take the same arguments.
    template <typename T, typename... A>
    Image<T> create_image(A &&...a) const { return Image<T>{std::forward<A>(a)...}; }
    template <typename T, typename... A>
    Volume<T> create_volume(A &&...a) const { return Volume<T>{std::forward<A>(a)...}; }
    template <typename... A>
    auto create_bindless_array(A &&...a) const { return make<BindlessArray>(std::forward<A>(a)...); }
    template <typename... A>
    auto create_mesh(A &&...a) const { return make<Mesh>(std::forward<A>(a)...); }
    template <typename... A>
    auto create_curve(A &&...a) const { return make<Curve>(std::forward<A>(a)...); }
    template <typename... A>
    auto create_procedural_primitive(A &&...a) const { return make<ProceduralPrimitive>(std::forward<A>(a)...); }
    template <typename... A>
    auto create_motion_instance(A &&...a) const { return make<MotionInstance>(std::forward<A>(a)...); }
    template <typename... A>
    auto create_accel(A &&...a) const { return make<Accel>(std::forward<A>(a)...); }

    // Per-thread kernels: body(args...) runs once per dispatch index.
    template <size_t N, typename F>
    auto compile(F body, ShaderOption option = {}, uint3 block = default_block_size<N>()) const {
        using Args = typename internal::callable_traits<F>::args;
        return internal::make_shader<N>(std::move(body), block, std::move(option), binary_io(), static_cast<Args *>(nullptr));
    }
    // Block kernels: body(BlockContext &, args...) runs once per block.
    template <size_t N, typename F>
    auto compile_block(F body, uint3 block, ShaderOption option = {}) const {
        using Args = typename internal::drop_first<typename internal::callable_traits<F>::args>::type;
        return internal::make_block_shader<N>(std::move(body), block, std::move(option), binary_io(),
                                            static_cast<Args *>(nullptr));
    }

    // The extension of that name ("DenoiserExt", "TexCompressExt"), or null.
    DeviceExtension *extension(std::string_view name) const;
    template <typename Ext>
    Ext *extension() const { return dynamic_cast<Ext *>(extension(Ext::name)); }

private:
    template <typename R, typename... A>
    static R make(A &&...a) { return R{std::forward<A>(a)...}; }
    struct Impl;
    std::shared_ptr<Impl> _impl;
};

// Where backends would be looked up; creates devices by backend name.
class Context {
public:
    explicit Context(std::filesystem::path working_path);
    const std::filesystem::path &runtime_directory() const noexcept { return _runtime_directory; }
    Device create_device(std::string_view backend, const DeviceConfig &config = {}) const;

private:
    std::filesystem::path _runtime_directory;
};

} // namespace orvane::compute
