#pragma once
// The index of texture cache files inside a texture directory: an LMDB store
// that maps a resolved texture path (its bytes) to the name of its ".kstx"
// file (bytes, no terminator). It only remembers names; whether a cache file
// is current is decided by the source hash inside the file.
//
// Thread-safe: reads and writes run in their own transactions, and the store
// is opened without thread-local reader slots, so any thread of the texture
// loading arena may use it.

#include <cstddef>
#include <optional>
#include <string>

struct MDB_env;

namespace orvane {

class TextureCacheIndex {
public:
    // Opens or creates the store in the existing folder `directory`. Throws
    // std::runtime_error naming the folder and LMDB's reason on failure.
    TextureCacheIndex(const std::string &directory, unsigned maxReaders, size_t mapSize);
    ~TextureCacheIndex();
    TextureCacheIndex(const TextureCacheIndex &) = delete;
    TextureCacheIndex &operator=(const TextureCacheIndex &) = delete;

    // The stored value; nothing when the key is absent, cannot be a key (empty
    // or longer than the store allows) or the read failed (logged).
    std::optional<std::string> Get(const std::string &key) const;
    // Stores the value under the key, replacing; false, with an error logged,
    // when the key cannot be stored or the write failed.
    bool Put(const std::string &key, const std::string &value);

    const std::string &Directory() const { return directory; }

private:
    bool UsableKey(const std::string &key) const;

    std::string directory;
    MDB_env *env = nullptr;
    unsigned int dbi = 0;
};

} // namespace orvane
