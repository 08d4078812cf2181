#pragma once
// The input/output interface behind the shader cache: named byte blobs for
// compiled shaders, built-in shaders, shader programs and sources. The core
// implements it (two key/value stores); the layer writes a small record per
// compiled kernel through it.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace orvane::compute {

// A view of bytes with an optional release action, run once when the blob dies.
class BinaryBlob {
public:
    BinaryBlob() = default;
    BinaryBlob(const std::byte *data, size_t size, std::function<void(const std::byte *)> release = {})
        : _data{data}, _size{size}, _release{std::move(release)} {}
    BinaryBlob(BinaryBlob &&o) noexcept : _data{o._data}, _size{o._size}, _release{std::move(o._release)} {
        o._data = nullptr;
        o._size = 0;
        o._release = {};
    }
    BinaryBlob &operator=(BinaryBlob &&o) noexcept {
        if (this != &o) {
            reset();
            _data = o._data;
            _size = o._size;
            _release = std::move(o._release);
            o._data = nullptr;
            o._size = 0;
            o._release = {};
        }
        return *this;
    }
    BinaryBlob(const BinaryBlob &) = delete;
    BinaryBlob &operator=(const BinaryBlob &) = delete;
    ~BinaryBlob() { reset(); }
    const std::byte *data() const noexcept { return _data; }
    size_t size() const noexcept { return _size; }
    bool empty() const noexcept { return _size == 0; }

private:
    void reset() {
        if (_release) _release(_data);
        _release = {};
    }
    const std::byte *_data = nullptr;
    size_t _size = 0;
    std::function<void(const std::byte *)> _release;
};

class BinaryStream {
public:
    virtual ~BinaryStream() = default;
    // Bytes not yet read, and bytes read so far.
    virtual size_t length() const = 0;
    virtual size_t pos() const = 0;
    // Reads up to max_size bytes (the default copies them; streams over memory may view them).
    virtual BinaryBlob read(size_t max_size);
    virtual void read(std::span<std::byte> dst) = 0;
};

class BinaryIO {
public:
    virtual ~BinaryIO() = default;
    virtual void clear_shader_cache() const = 0;
    virtual std::unique_ptr<BinaryStream> read_shader_bytecode(std::string_view name) const = 0;
    virtual std::unique_ptr<BinaryStream> read_shader_cache(std::string_view name) const = 0;
    virtual std::unique_ptr<BinaryStream> read_shader_source(std::string_view name) const = 0;
    virtual std::unique_ptr<BinaryStream> read_internal_shader(std::string_view name) const = 0;
    virtual std::filesystem::path write_shader_bytecode(std::string_view name, std::span<const std::byte> data) const = 0;
    virtual std::filesystem::path write_shader_cache(std::string_view name, std::span<const std::byte> data) const = 0;
    virtual std::filesystem::path write_shader_source(std::string_view name, std::span<const std::byte> data) const = 0;
    virtual std::filesystem::path write_internal_shader(std::string_view name, std::span<const std::byte> data) const = 0;
};

} // namespace orvane::compute
