#include "Internal/DeviceManager.h"

#include "Internal/Logger.h"

#include <lmdb.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <type_traits>

static_assert(std::is_same_v<MDB_dbi, unsigned int>);

namespace orvane {

namespace {

// LMDB allows one open environment per database per process; one manager at a
// time keeps that true whatever the paths.
std::atomic<bool> managerOpen{false};

bool Check(int rc, const char *operation, const std::string &path) {
    if (rc == MDB_SUCCESS) return true;
    logger::error("Device lock database '{}': {} failed: {}", path, operation, mdb_strerror(rc));
    return false;
}

// A transaction that aborts unless committed.
class Transaction {
public:
    Transaction(MDB_env *env, unsigned flags, const std::string &path) : path(path) {
        ok = Check(mdb_txn_begin(env, nullptr, flags, &txn), "beginning a transaction", path);
        if (!ok) txn = nullptr;
    }
    ~Transaction() {
        if (txn) mdb_txn_abort(txn);
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool Commit() {
        const int rc = mdb_txn_commit(txn);
        txn = nullptr; // a failed commit has freed the transaction too
        return Check(rc, "committing", path);
    }

    MDB_txn *txn = nullptr;
    bool ok = false;

private:
    const std::string &path;
};

// Key: the device index as a 32-bit unsigned number; value: the process ids as
// packed 32-bit signed numbers, both in the machine's byte order.
bool ReadRecord(Transaction &t, MDB_dbi dbi, uint32_t index, std::vector<int32_t> &ids, bool &found,
                const std::string &path) {
    MDB_val key{sizeof(index), &index};
    MDB_val value{};
    const int rc = mdb_get(t.txn, dbi, &key, &value);
    ids.clear();
    found = rc == MDB_SUCCESS;
    if (rc == MDB_NOTFOUND) return true;
    if (!Check(rc, "reading a device record", path)) return false;
    // A value whose length is no multiple of 4 was not written by us; its whole
    // ids are kept and the rest dropped at the next write.
    ids.resize(value.mv_size / sizeof(int32_t));
    if (!ids.empty()) std::memcpy(ids.data(), value.mv_data, ids.size() * sizeof(int32_t));
    return true;
}

bool WriteRecord(Transaction &t, MDB_dbi dbi, uint32_t index, std::vector<int32_t> &ids, const std::string &path) {
    MDB_val key{sizeof(index), &index};
    MDB_val value{ids.size() * sizeof(int32_t), ids.data()};
    return Check(mdb_put(t.txn, dbi, &key, &value, 0), "writing a device record", path);
}

void AnnounceLock(uint32_t index) {
    logger::message("lock device {}", index);
}

} // namespace

bool isProcessAlive(int32_t pid) {
    // 0 and negative ids name process groups for kill(); they are no process.
    if (pid <= 0) return false;
    if (::kill(pid, 0) != 0 && errno != EPERM) return false; // EPERM: exists, another user's
    // A process that has ended but is not yet reaped by its parent still has
    // its id; it no longer uses a device. "/proc/<pid>/stat" reads
    // "<pid> (<name>) <state> ...", the name possibly holding ')'.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true; // no /proc: trust kill()
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || (line[close + 2] != 'Z' && line[close + 2] != 'X');
}

int32_t getCurrentProcessId() { return static_cast<int32_t>(::getpid()); }

DeviceManager::DeviceManager(const std::string &path) : databasePath(path) {
    if (managerOpen.exchange(true)) {
        logger::error("Device lock database '{}': another device manager is open in this process; "
                      "devices are not locked",
                      path);
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        logger::error("Device lock database '{}': cannot create the folder: {}", path, ec.message());
        managerOpen = false;
        return;
    }
    MDB_env *created = nullptr;
    bool ok = Check(mdb_env_create(&created), "creating the environment", path);
    ok = ok && Check(mdb_env_set_maxdbs(created, 1), "setting the database count", path);
    ok = ok && Check(mdb_env_open(created, path.c_str(), 0, 0664), "opening the environment", path);
    if (ok) {
        Transaction t(created, 0, databasePath);
        ok = t.ok && Check(mdb_dbi_open(t.txn, nullptr, 0, &dbi), "opening the database", path) && t.Commit();
    }
    if (!ok) {
        if (created) mdb_env_close(created);
        managerOpen = false;
        return;
    }
    env = created;
}

DeviceManager::~DeviceManager() {
    Unlock();
    if (env) {
        mdb_dbi_close(env, dbi);
        mdb_env_close(env);
        managerOpen = false;
    }
}

uint32_t DeviceManager::GetDeviceIdAndLock(const std::string *names, uint32_t count) {
    if (count == 0) {
        logger::warning("Device lock database '{}': no device to choose from", databasePath);
        return 0;
    }
    if (!Usable()) return 0;

    // Pruning, choosing and recording in one write transaction: LMDB lets one
    // writer in at a time across processes, so no other process can pick the
    // same device as free in between.
    Transaction t(env, 0, databasePath);
    if (!t.ok) return 0;
    uint32_t chosen = 0;
    size_t chosenUsers = SIZE_MAX;
    std::vector<int32_t> chosenIds;
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<int32_t> ids;
        bool found = false;
        if (!ReadRecord(t, dbi, i, ids, found, databasePath)) return 0;
        if (found) {
            const size_t stored = ids.size();
            ids.erase(std::remove_if(ids.begin(), ids.end(), [](int32_t pid) { return !isProcessAlive(pid); }),
                      ids.end());
            if (ids.size() < stored && !WriteRecord(t, dbi, i, ids, databasePath)) return 0;
        }
        // Strictly fewer: among equal counts the lower index wins.
        if (ids.size() < chosenUsers) {
            chosen = i;
            chosenUsers = ids.size();
            chosenIds = std::move(ids);
        }
    }
    chosenIds.push_back(getCurrentProcessId());
    if (!WriteRecord(t, dbi, chosen, chosenIds, databasePath) || !t.Commit()) return 0;

    AnnounceLock(chosen);
    deviceIndex = chosen;
    locked = true;
    return chosen;
}

void DeviceManager::LockDevice(uint32_t index) {
    if (!Usable()) return;
    Transaction t(env, 0, databasePath);
    if (!t.ok) return;
    std::vector<int32_t> ids;
    bool found = false;
    if (!ReadRecord(t, dbi, index, ids, found, databasePath)) return;
    ids.push_back(getCurrentProcessId());
    if (!WriteRecord(t, dbi, index, ids, databasePath) || !t.Commit()) return;
    AnnounceLock(index);
    deviceIndex = index;
    locked = true;
}

void DeviceManager::Unlock() {
    if (!locked) return;
    locked = false;
    if (!Usable()) return;
    Transaction t(env, 0, databasePath);
    if (!t.ok) return;
    std::vector<int32_t> ids;
    bool found = false;
    if (!ReadRecord(t, dbi, deviceIndex, ids, found, databasePath) || !found) return;
    // Only this process's entries go: other live users of the device stay listed.
    const int32_t self = getCurrentProcessId();
    ids.erase(std::remove(ids.begin(), ids.end(), self), ids.end());
    if (ids.empty()) {
        MDB_val key{sizeof(deviceIndex), &deviceIndex};
        const int rc = mdb_del(t.txn, dbi, &key, nullptr);
        if (rc != MDB_NOTFOUND && !Check(rc, "deleting a device record", databasePath)) return;
    } else if (!WriteRecord(t, dbi, deviceIndex, ids, databasePath)) {
        return;
    }
    t.Commit();
}

std::vector<int32_t> DeviceManager::ProcessesOf(uint32_t index) const {
    std::vector<int32_t> ids;
    if (!Usable()) return ids;
    Transaction t(env, MDB_RDONLY, databasePath);
    bool found = false;
    if (t.ok) ReadRecord(t, dbi, index, ids, found, databasePath);
    return ids;
}

} // namespace orvane
