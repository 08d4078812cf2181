#include "RenderCore/Internal/ShaderCache/OrvaneLCIO.h"

#include "Internal/ConfigFile.h"
#include "Internal/Utility/FileUtils.h"
#include "RenderCore/Internal/ShaderCache/LMDBBinaryStream.h"

#include <orvane/compute/Log.h>
#include <pixkit/TemporaryFile.h>

#include <fmt/format.h>
#include <lmdb.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace orvane::io {

namespace {

constexpr size_t kMapSize = size_t{64} << 30; // 64 GiB of address space; the file grows as needed

// One reader slot per thread that may read at once, with a floor that covers
// the framework's own worker pools.
unsigned MaxReaders() { return std::max(126u, 2u * std::thread::hardware_concurrency()); }

template <typename... Args>
void Log(compute::LogLevel level, fmt::format_string<Args...> format, Args &&...args) {
    compute::log(level, fmt::format(format, std::forward<Args>(args)...));
}

// The lock-table key and the identity of a store folder: one absolute,
// normalized spelling per path.
std::string AbsoluteKey(const fs::path &path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    return absolute.lexically_normal().string();
}

// Where a file name lands: the name itself when absolute, else under `base`.
// A relative name must stay below `base`, so ".." elements are refused.
bool ResolveFileName(std::string_view name, const fs::path &base, std::string &out) {
    if (name.empty()) return false;
    const fs::path path{std::string{name}};
    if (path.is_absolute()) {
        out = path.string();
        return true;
    }
    if (base.empty()) return false;
    for (const auto &element : path)
        if (element == "..") return false;
    out = (base / path).string();
    return true;
}

// Store folders opened by this process. LMDB's locks are per process, so a
// second environment on the same files would break them when either closes.
// Both live until the process ends (never destroyed): the process-wide device
// record, which owns a cache, may be destroyed after them at exit.
std::mutex &OpenStoresMutex() {
    static auto *m = new std::mutex;
    return *m;
}
std::set<std::string> &OpenStores() {
    static auto *open = new std::set<std::string>;
    return *open;
}

} // namespace

// One LMDB environment with a named database of entries and, for the cache
// store, a database that records the relative names of the shader-source files
// written under the cache folder (so that clearing deletes only those).
class OrvaneLCIO::Store {
public:
    static std::unique_ptr<Store> Open(const fs::path &folder, bool withSources) {
        std::error_code ec;
        const fs::path canonical = fs::weakly_canonical(folder, ec);
        const std::string identity = AbsoluteKey(ec ? folder : canonical);
        {
            std::lock_guard lock{OpenStoresMutex()};
            if (!OpenStores().insert(identity).second) {
                Log(compute::LogLevel::error, "Shader cache store '{}' is already open in this process; not using it.",
                    folder.string());
                return nullptr;
            }
        }
        auto store = std::unique_ptr<Store>(new Store(folder.string(), identity));
        if (!store->Init(withSources)) return nullptr;
        return store;
    }

    ~Store() {
        if (env) mdb_env_close(env);
        std::lock_guard lock{OpenStoresMutex()};
        OpenStores().erase(identity);
    }

    // The value's bytes copied out of the read transaction; empty for a miss.
    std::vector<std::byte> Read(std::string_view key) const {
        if (!KeyFits(key)) return {};
        MDB_txn *txn = nullptr;
        if (!Check(mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn), "beginning a read transaction")) return {};
        MDB_val k{key.size(), const_cast<char *>(key.data())};
        MDB_val v{};
        std::vector<std::byte> bytes;
        const int rc = mdb_get(txn, entries, &k, &v);
        if (rc == MDB_SUCCESS) {
            bytes.resize(v.mv_size);
            if (v.mv_size > 0) std::memcpy(bytes.data(), v.mv_data, v.mv_size);
        } else if (rc != MDB_NOTFOUND) {
            Check(rc, "reading an entry");
        }
        mdb_txn_abort(txn);
        return bytes;
    }

    bool Write(std::string_view key, std::span<const std::byte> data) const { return Put(entries, key, data); }

    // A relative path under the cache folder that this cache made: a source
    // file, or a folder created to hold one.
    struct Made {
        std::string name;
        bool folder;
    };

    bool RecordMade(const Made &made) const {
        const std::byte kind{static_cast<unsigned char>(made.folder ? 'd' : 'f')};
        return hasSources && Put(sources, made.name, std::span<const std::byte>{&kind, 1});
    }

    std::vector<Made> Sources() const {
        std::vector<Made> names;
        if (!hasSources) return names;
        MDB_txn *txn = nullptr;
        if (!Check(mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn), "beginning a read transaction")) return names;
        MDB_cursor *cursor = nullptr;
        if (Check(mdb_cursor_open(txn, sources, &cursor), "opening a cursor")) {
            MDB_val k{}, v{};
            int rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST);
            while (rc == MDB_SUCCESS) {
                const bool folder = v.mv_size == 1 && *static_cast<const char *>(v.mv_data) == 'd';
                names.push_back({std::string(static_cast<const char *>(k.mv_data), k.mv_size), folder});
                rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT);
            }
            if (rc != MDB_NOTFOUND) Check(rc, "listing shader sources");
            mdb_cursor_close(cursor);
        }
        mdb_txn_abort(txn);
        return names;
    }

private:
    Store(std::string path, std::string identity) : path(std::move(path)), identity(std::move(identity)) {}

    bool Init(bool withSources) {
        if (!Check(mdb_env_create(&env), "creating the environment")) {
            env = nullptr;
            return false;
        }
        if (!Check(mdb_env_set_maxreaders(env, MaxReaders()), "setting the reader limit") ||
            !Check(mdb_env_set_mapsize(env, kMapSize), "setting the map size") ||
            !Check(mdb_env_set_maxdbs(env, 2), "setting the database count") ||
            // Read transactions are short and may end on another thread than
            // the one that began them in pooled callers: no thread-local slots.
            !Check(mdb_env_open(env, path.c_str(), MDB_NOTLS, 0600), "opening"))
            return false;
        MDB_txn *txn = nullptr;
        if (!Check(mdb_txn_begin(env, nullptr, 0, &txn), "beginning a write transaction")) return false;
        bool ok = Check(mdb_dbi_open(txn, "entries", MDB_CREATE, &entries), "opening the entries");
        if (ok && withSources) ok = Check(mdb_dbi_open(txn, "sources", MDB_CREATE, &sources), "opening the source list");
        if (!ok) {
            mdb_txn_abort(txn);
            return false;
        }
        if (!Check(mdb_txn_commit(txn), "committing")) return false;
        hasSources = withSources;
        return true;
    }

    bool KeyFits(std::string_view key) const {
        return !key.empty() && key.size() <= static_cast<size_t>(mdb_env_get_maxkeysize(env));
    }

    bool Put(MDB_dbi dbi, std::string_view key, std::span<const std::byte> data) const {
        if (!KeyFits(key)) {
            Log(compute::LogLevel::warning, "Shader cache store '{}': the name '{}' is empty or too long for a key.", path,
                key);
            return false;
        }
        static const std::byte none{};
        MDB_txn *txn = nullptr;
        if (!Check(mdb_txn_begin(env, nullptr, 0, &txn), "beginning a write transaction")) return false;
        MDB_val k{key.size(), const_cast<char *>(key.data())};
        MDB_val v{data.size(), const_cast<std::byte *>(data.empty() ? &none : data.data())};
        if (!Check(mdb_put(txn, dbi, &k, &v, 0), "writing an entry")) {
            mdb_txn_abort(txn);
            return false;
        }
        return Check(mdb_txn_commit(txn), "committing"); // a failed commit frees the transaction too
    }

    bool Check(int rc, const char *operation) const {
        if (rc == MDB_SUCCESS) return true;
        Log(compute::LogLevel::error, "Shader cache store '{}': {} failed: {}", path, operation, mdb_strerror(rc));
        return false;
    }

    std::string path;
    std::string identity;
    MDB_env *env = nullptr;
    MDB_dbi entries = 0;
    MDB_dbi sources = 0;
    bool hasSources = false;
};

// A file opened for reading that holds its path's shared lock while it lives.
class LockedBinaryFileStream final : public compute::BinaryStream {
public:
    LockedBinaryFileStream(std::FILE *file, size_t size, const OrvaneLCIO *owner, OrvaneLCIO::LockEntry *entry)
        : file{file}, size{size}, owner{owner}, entry{entry} {}
    ~LockedBinaryFileStream() override {
        std::fclose(file);
        owner->_unlock(entry, false);
    }
    LockedBinaryFileStream(const LockedBinaryFileStream &) = delete;
    LockedBinaryFileStream &operator=(const LockedBinaryFileStream &) = delete;

    size_t length() const override { return size - position; }
    size_t pos() const override { return position; }
    using compute::BinaryStream::read;
    void read(std::span<std::byte> dst) override {
        const size_t wanted = std::min(dst.size(), length());
        const size_t got = wanted > 0 ? std::fread(dst.data(), 1, wanted, file) : 0;
        if (got < dst.size()) std::memset(dst.data() + got, 0, dst.size() - got);
        position += got;
        // A file shortened behind our back ends the stream rather than repeating.
        if (got < wanted) size = position;
    }

private:
    std::FILE *file;
    size_t size;
    size_t position = 0;
    const OrvaneLCIO *owner;
    OrvaneLCIO::LockEntry *entry;
};

void OrvaneLCIO::SpinMutex::lock() noexcept {
    while (flag.test_and_set(std::memory_order_acquire))
        while (flag.test(std::memory_order_relaxed)) std::this_thread::yield();
}

namespace {

// The folder for `key`: the configured value when it is set and can be made a
// folder, else the per-user private folder `fallbackName`. `taken` is a folder
// already used by the other store: sharing one would make clearing the cache
// delete the other store's files.
fs::path ResolveFolder(ConfigFile &ini, const char *key, const char *fallbackName, const fs::path &taken) {
    const std::string value = ini.Valid() ? ini[key] : std::string{};
    if (!value.empty()) {
        std::error_code ec;
        fs::create_directories(value, ec);
        std::string reason;
        if (ec) reason = ec.message();
        else if (!fs::is_directory(value, ec)) reason = std::make_error_code(std::errc::not_a_directory).message();
        else if (!taken.empty() && AbsoluteKey(fs::weakly_canonical(value, ec)) == AbsoluteKey(fs::weakly_canonical(taken, ec)))
            reason = "the folder is already used by the other shader store";
        if (reason.empty()) return fs::path{value};
        Log(compute::LogLevel::warning,
            "Failed to use configured directory '{}' for '{}': {}. Falling back to temp directory.", value, key, reason);
    }
    try {
        return utility::GetTempSubdirectory(fallbackName);
    } catch (const std::exception &e) {
        Log(compute::LogLevel::error, "No usable folder for '{}': {}. The shader cache keeps no '{}' entries.", key,
            e.what(), fallbackName);
        return {};
    }
}

} // namespace

OrvaneLCIO::OrvaneLCIO(const compute::Context &context) : context{context} {
    ConfigFile ini{"renderer.ini"};
    cacheFolder = ResolveFolder(ini, "CacheDir", "orvane_cache", {});
    dataFolder = ResolveFolder(ini, "DataDir", "orvane_data", cacheFolder);
    if (!dataFolder.empty()) dataStore = Store::Open(dataFolder, false);
    if (!cacheFolder.empty()) cacheStore = Store::Open(cacheFolder, true);
}

OrvaneLCIO::~OrvaneLCIO() {
    dataStore.reset();
    cacheStore.reset();
}

std::unique_ptr<compute::BinaryStream> OrvaneLCIO::read_shader_cache(std::string_view name) const {
    if (!cacheStore) return nullptr;
    auto bytes = cacheStore->Read(name);
    if (bytes.empty()) return nullptr;
    return std::make_unique<LMDBBinaryStream>(std::move(bytes));
}

std::unique_ptr<compute::BinaryStream> OrvaneLCIO::read_internal_shader(std::string_view name) const {
    if (!dataStore) return nullptr;
    auto bytes = dataStore->Read(name);
    if (bytes.empty()) return nullptr;
    return std::make_unique<LMDBBinaryStream>(std::move(bytes));
}

std::filesystem::path OrvaneLCIO::write_shader_cache(std::string_view name, std::span<const std::byte> data) const {
    if (!cacheStore || !cacheStore->Write(name, data)) return {};
    return cacheFolder / std::string{name};
}

std::filesystem::path OrvaneLCIO::write_internal_shader(std::string_view name, std::span<const std::byte> data) const {
    if (!dataStore || !dataStore->Write(name, data)) return {};
    return dataFolder / std::string{name};
}

std::unique_ptr<compute::BinaryStream> OrvaneLCIO::read_shader_bytecode(std::string_view name) const {
    std::string path;
    if (!ResolveFileName(name, context.runtime_directory(), path)) return nullptr;
    return _read(path);
}

std::unique_ptr<compute::BinaryStream> OrvaneLCIO::read_shader_source(std::string_view name) const {
    std::string path;
    if (!ResolveFileName(name, cacheFolder, path)) return nullptr;
    return _read(path);
}

std::filesystem::path OrvaneLCIO::write_shader_bytecode(std::string_view name, std::span<const std::byte> data) const {
    std::string path;
    if (!ResolveFileName(name, context.runtime_directory(), path)) {
        Log(compute::LogLevel::warning, "Refusing shader bytecode name '{}': it must be a path below the runtime folder.",
            name);
        return {};
    }
    return _write(path, data) ? fs::path{path} : fs::path{};
}

std::filesystem::path OrvaneLCIO::write_shader_source(std::string_view name, std::span<const std::byte> data) const {
    std::string path;
    if (!ResolveFileName(name, cacheFolder, path)) {
        Log(compute::LogLevel::warning, "Refusing shader source name '{}': it must be a path below the cache folder.",
            name);
        return {};
    }
    // What a relative name will create is recorded first, so that clearing
    // finds every file and folder this cache may have left under its folder,
    // and nothing else.
    if (const fs::path relative = fs::path{std::string{name}}.lexically_normal(); !relative.is_absolute()) {
        if (!cacheStore) return {};
        std::vector<Store::Made> made{{relative.string(), false}};
        for (fs::path folder = relative.parent_path(); !folder.empty(); folder = folder.parent_path()) {
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(cacheFolder / folder, ec))) made.push_back({folder.string(), true});
        }
        for (const Store::Made &entry : made)
            if (!cacheStore->RecordMade(entry)) return {};
    }
    return _write(path, data) ? fs::path{path} : fs::path{};
}

void OrvaneLCIO::clear_shader_cache() const {
    if (!cacheStore) {
        Log(compute::LogLevel::warning, "The shader cache store is not open; nothing was cleared.");
        return;
    }
    std::vector<Store::Made> made = cacheStore->Sources();
    cacheStore.reset();

    const auto removeEntry = [](const fs::path &entry) {
        std::error_code ec;
        fs::remove(entry, ec);
        if (ec && ec != std::errc::no_such_file_or_directory)
            Log(compute::LogLevel::error, "Failed to remove dir '{}': {}.", entry.string(), ec.message());
    };
    // Files first, then the folders made for them, deepest first; a folder that
    // holds anything else by now (or has become a link) is left alone.
    std::stable_partition(made.begin(), made.end(), [](const Store::Made &m) { return !m.folder; });
    std::sort(std::find_if(made.begin(), made.end(), [](const Store::Made &m) { return m.folder; }), made.end(),
              [](const Store::Made &a, const Store::Made &b) { return a.name.size() > b.name.size(); });
    for (const Store::Made &entry : made) {
        const fs::path full = cacheFolder / entry.name;
        if (!entry.folder) {
            removeEntry(full);
            continue;
        }
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(full, ec)) && fs::is_empty(full, ec) && !ec) removeEntry(full);
    }
    for (const char *storeFile : {"data.mdb", "lock.mdb"}) removeEntry(cacheFolder / storeFile);

    cacheStore = Store::Open(cacheFolder, true);
}

OrvaneLCIO::LockEntry *OrvaneLCIO::_lock(const std::string &path, bool exclusive) const {
    const std::string key = AbsoluteKey(path);
    LockEntry *entry;
    {
        std::lock_guard guard{lockTableGuard};
        entry = &*lockTable.try_emplace(key).first; // nodes are stable while the entry lives
        ++entry->second.references;
    }
    // Waiting happens outside the guard; the raised count keeps the entry.
    if (exclusive) entry->second.mutex.lock();
    else entry->second.mutex.lock_shared();
    return entry;
}

void OrvaneLCIO::_unlock(LockEntry *entry, bool exclusive) const {
    if (exclusive) entry->second.mutex.unlock();
    else entry->second.mutex.unlock_shared();
    std::lock_guard guard{lockTableGuard};
    // Erase by iterator: the key lives inside the node being erased.
    if (--entry->second.references == 0) lockTable.erase(lockTable.find(entry->first));
}

std::unique_ptr<compute::BinaryStream> OrvaneLCIO::_read(const std::string &path) const {
    // What a writer killed mid-write left beside the file goes first.
    image::RemoveLeftover(path);
    LockEntry *entry = _lock(path, false);
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        _unlock(entry, false);
        Log(compute::LogLevel::debug, "Read file {} failed.", path);
        return nullptr;
    }
    struct stat info{};
    if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        std::fclose(file);
        _unlock(entry, false);
        return nullptr;
    }
    return std::make_unique<LockedBinaryFileStream>(file, static_cast<size_t>(info.st_size), this, entry);
}

bool OrvaneLCIO::_write(const std::string &path, std::span<const std::byte> data) const {
    const fs::path parent = fs::path{path}.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) Log(compute::LogLevel::warning, "Create directory {} failed.", parent.string());
    }

    // The bytes go to the file's temporary name first and are renamed into
    // place, so a crash or a full disk never leaves a truncated file that a
    // later read would take for a valid entry.
    LockEntry *entry = _lock(path, true);
    bool ok = false;
    {
        image::TemporaryFile temporary(path);
        if (std::FILE *file = temporary.Valid() ? std::fopen(temporary.Path().c_str(), "wb") : nullptr) {
            ok = data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
            ok = std::fflush(file) == 0 && ok;
            ok = ::fsync(fileno(file)) == 0 && ok;
            ok = std::fclose(file) == 0 && ok;
            std::string error;
            ok = ok && temporary.Commit(error);
        }
    }
    _unlock(entry, true);
    if (!ok) Log(compute::LogLevel::warning, "Write file {} failed.", path);
    return ok;
}

} // namespace orvane::io
