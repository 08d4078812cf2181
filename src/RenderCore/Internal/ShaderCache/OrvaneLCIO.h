#pragma once
// The shader cache behind the kernel layer's BinaryIO interface. One per
// process, created by the render core's start-up and handed to the device.
//
// What it keeps and where:
//   shader cache      an LMDB store in the cache folder, key = name
//   internal shaders  an LMDB store in the data folder, key = name
//   shader bytecode   a file: the name when absolute, else under the context's
//                     runtime directory
//   shader source     a file: the name when absolute, else under the cache folder
// The folders come from the "renderer.ini" keys "CacheDir" and "DataDir"; when
// a key is unset or unusable, the per-user private folders "orvane_cache" and
// "orvane_data" are used (never a shared temp folder: backends load code from
// here). Files are written to a temporary name and renamed into place, so a
// reader never sees a half-written file; inside the process each path also has
// a reader/writer lock. Failures are logged through the kernel layer's logger
// and turn into misses; nothing throws.

#include <orvane/compute/BinaryIO.h>
#include <orvane/compute/Device.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvane::io {

class LockedBinaryFileStream;

class OrvaneLCIO final : public compute::BinaryIO {
public:
    // Resolves the folders and opens the two stores. The context must outlive
    // this object, and this object every stream it returns.
    explicit OrvaneLCIO(const compute::Context &context);
    ~OrvaneLCIO() override;
    OrvaneLCIO(const OrvaneLCIO &) = delete;
    OrvaneLCIO &operator=(const OrvaneLCIO &) = delete;

    // Empties the cache store and deletes the shader-source files this cache
    // wrote under the cache folder; other files of that folder, the data store
    // and bytecode files stay. Must not run concurrently with other calls.
    void clear_shader_cache() const override;
    // Null means not found (also for an empty value or an empty file).
    std::unique_ptr<compute::BinaryStream> read_shader_bytecode(std::string_view name) const override;
    std::unique_ptr<compute::BinaryStream> read_shader_cache(std::string_view name) const override;
    std::unique_ptr<compute::BinaryStream> read_shader_source(std::string_view name) const override;
    std::unique_ptr<compute::BinaryStream> read_internal_shader(std::string_view name) const override;
    // Return the path that names the entry; an empty path when the write failed.
    std::filesystem::path write_shader_bytecode(std::string_view name, std::span<const std::byte> data) const override;
    std::filesystem::path write_shader_cache(std::string_view name, std::span<const std::byte> data) const override;
    std::filesystem::path write_shader_source(std::string_view name, std::span<const std::byte> data) const override;
    std::filesystem::path write_internal_shader(std::string_view name, std::span<const std::byte> data) const override;

    // The resolved folders (empty when no usable folder was found).
    const std::filesystem::path &CacheFolder() const noexcept { return cacheFolder; }
    const std::filesystem::path &DataFolder() const noexcept { return dataFolder; }

    // A path's reader/writer lock; `references` counts holders and waiters, and
    // the entry leaves the table when it drops to 0.
    struct FileMutex {
        std::shared_mutex mutex;
        uint64_t references = 0;
    };

private:
    friend class LockedBinaryFileStream;
    class Store;
    using LockEntry = std::pair<const std::string, FileMutex>;

    // Held only for table bookkeeping, never while a file lock is awaited.
    class SpinMutex {
    public:
        void lock() noexcept;
        void unlock() noexcept { flag.clear(std::memory_order_release); }

    private:
        std::atomic_flag flag = ATOMIC_FLAG_INIT;
    };

    std::unique_ptr<compute::BinaryStream> _read(const std::string &path) const;
    bool _write(const std::string &path, std::span<const std::byte> data) const;
    LockEntry *_lock(const std::string &path, bool exclusive) const;
    void _unlock(LockEntry *entry, bool exclusive) const;

    const compute::Context &context;
    mutable SpinMutex lockTableGuard;
    mutable std::unordered_map<std::string, FileMutex> lockTable;
    std::filesystem::path cacheFolder;
    std::filesystem::path dataFolder;
    std::unique_ptr<Store> dataStore;
    mutable std::unique_ptr<Store> cacheStore;
};

} // namespace orvane::io
