/*
 * Keeps a string-to-string map in the unnamed database of one LMDB environment. The constructor
 * opens the environment and caches the database handle; Get and Put then each begin and end a
 * transaction of their own on that handle, so no transaction outlives a call. Setup failures
 * throw, while a failed lookup or store is logged and shows only in the return value.
 */
#include "Scene/Textures/TextureCacheIndex.h"

#include "Internal/Logger.h"

#include <lmdb.h>

#include <stdexcept>

namespace orvane {

namespace {

std::runtime_error OpenError(const std::string &directory, const char *step, int rc) {
    return std::runtime_error("Cannot open the texture cache index in '" + directory + "': " + step + " failed: " +
                              mdb_strerror(rc));
}

} // namespace

TextureCacheIndex::TextureCacheIndex(const std::string &directory_, unsigned maxReaders, size_t mapSize)
    : directory{directory_} {
    int rc = mdb_env_create(&env);
    if (rc != MDB_SUCCESS) throw OpenError(directory, "creating the environment", rc);
    // The destructor does not run when the constructor throws, so every failure after
    // mdb_env_create has to close the environment here.
    const auto fail = [this](const char *step, int code) {
        mdb_env_close(env);
        env = nullptr;
        return OpenError(directory, step, code);
    };
    // LMDB accepts the reader limit only between creating and opening the environment.
    if ((rc = mdb_env_set_maxreaders(env, maxReaders)) != MDB_SUCCESS) throw fail("setting the reader limit", rc);
    if ((rc = mdb_env_set_mapsize(env, mapSize)) != MDB_SUCCESS) throw fail("setting the map size", rc);
    // Private to the user: the names in it decide which files are loaded.
    if ((rc = mdb_env_open(env, directory.c_str(), MDB_NOTLS, 0600)) != MDB_SUCCESS) throw fail("opening", rc);

    // A handle opened inside a transaction becomes usable by others only once that transaction
    // commits, and an abort would close it; dbi is therefore set last.
    MDB_txn *txn = nullptr;
    if ((rc = mdb_txn_begin(env, nullptr, 0, &txn)) != MDB_SUCCESS) throw fail("beginning a transaction", rc);
    MDB_dbi handle = 0;
    if ((rc = mdb_dbi_open(txn, nullptr, 0, &handle)) != MDB_SUCCESS) {
        mdb_txn_abort(txn);
        throw fail("opening the database", rc);
    }
    if ((rc = mdb_txn_commit(txn)) != MDB_SUCCESS) throw fail("committing", rc);
    dbi = handle;
}

TextureCacheIndex::~TextureCacheIndex() {
    if (env) mdb_env_close(env);
}

bool TextureCacheIndex::UsableKey(const std::string &key) const {
    return !key.empty() && key.size() <= static_cast<size_t>(mdb_env_get_maxkeysize(env));
}

std::optional<std::string> TextureCacheIndex::Get(const std::string &key) const {
    // An unusable key is an ordinary miss here and logs nothing, whereas Put reports it.
    if (!UsableKey(key)) return std::nullopt;
    MDB_txn *txn = nullptr;
    int rc = mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn);
    if (rc != MDB_SUCCESS) {
        logger::error("Texture cache index '{}': reading '{}' failed: {}", directory, key, mdb_strerror(rc));
        return std::nullopt;
    }
    MDB_val k{key.size(), const_cast<char *>(key.data())};
    MDB_val v{};
    std::optional<std::string> value;
    rc = mdb_get(txn, dbi, &k, &v);
    if (rc == MDB_SUCCESS)
        value.emplace(static_cast<const char *>(v.mv_data), v.mv_size); // copied before the transaction ends
    else if (rc != MDB_NOTFOUND)
        logger::error("Texture cache index '{}': reading '{}' failed: {}", directory, key, mdb_strerror(rc));
    // There is nothing to commit after a read. The abort gives the reader slot back on a hit, a
    // miss and an error alike; without it, lookups would use up maxReaders.
    mdb_txn_abort(txn);
    return value;
}

bool TextureCacheIndex::Put(const std::string &key, const std::string &value) {
    if (!UsableKey(key)) {
        logger::error("Texture cache index '{}': the path '{}' cannot be a key (at most {} bytes)", directory, key,
                      mdb_env_get_maxkeysize(env));
        return false;
    }
    // LMDB admits one writer at a time, so concurrent Put calls wait for each other here.
    MDB_txn *txn = nullptr;
    int rc = mdb_txn_begin(env, nullptr, 0, &txn);
    if (rc == MDB_SUCCESS) {
        MDB_val k{key.size(), const_cast<char *>(key.data())};
        MDB_val v{value.size(), const_cast<char *>(value.data())};
        rc = mdb_put(txn, dbi, &k, &v, 0);
        if (rc == MDB_SUCCESS) rc = mdb_txn_commit(txn); // a failed commit frees the transaction too
        else mdb_txn_abort(txn);
    }
    // Covers a failed begin, put or commit; the transaction is already gone in each case.
    if (rc != MDB_SUCCESS) {
        logger::error("Texture cache index '{}': writing '{}' failed: {}", directory, key, mdb_strerror(rc));
        return false;
    }
    return true;
}

} // namespace orvane
