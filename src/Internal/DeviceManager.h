#pragma once
// Shares the machine's GPUs out among processes. An LMDB database in a folder
// that all of them open records, per device index, the ids of the processes
// using that device. A process asks for the least used of `count` devices: ended
// processes are dropped from every list, the device with the fewest live users
// (the lowest index among equals) is chosen and the caller recorded under it, all
// in one write transaction, so two processes cannot both pick a device as free.
//
// The database is a coordination hint, not a security boundary: it is created
// with mode 0664, so any member of the folder's group may rewrite the lists.
//
// Every LMDB failure is logged; the manager then degrades to "no lock" (index 0,
// nothing recorded) instead of failing the host. LMDB forbids opening one
// environment twice in a process, so at most one manager may be open at a time;
// a second one degrades the same way. A manager must not be used across fork():
// a child process opens its own.

#include <cstdint>
#include <string>
#include <vector>

struct MDB_env; // LMDB's environment; the library itself stays private to the core

namespace orvane {

class DeviceManager {
public:
    // Opens (creating when missing) the database folder `path`.
    explicit DeviceManager(const std::string &path);
    ~DeviceManager(); // releases the device as Unlock does, then closes
    DeviceManager(const DeviceManager &) = delete;
    DeviceManager &operator=(const DeviceManager &) = delete;

    // Devices are identified by their index 0 to count - 1 alone; `names` is not
    // read. Returns the chosen index; 0 without recording anything when `count` is
    // 0 or the database is unusable.
    uint32_t GetDeviceIdAndLock(const std::string *names, uint32_t count);

    // The last index chosen or locked; 0 before.
    uint32_t DeviceIdx() const { return deviceIndex; }
    bool Locked() const { return locked; }

    // The process ids recorded under a device, in registration order (empty when
    // there is no record or the database is unusable).
    std::vector<int32_t> ProcessesOf(uint32_t index) const;

protected:
    // Records this process under `index` and remembers it, without choosing and
    // without dropping ended processes.
    void LockDevice(uint32_t index);
    // Removes this process's id (and only it) from the remembered device.
    void Unlock();

private:
    bool Usable() const { return env != nullptr; }

    uint32_t deviceIndex = 0;
    bool locked = false;
    std::string databasePath;
    MDB_env *env = nullptr;
    unsigned int dbi = 0; // LMDB's MDB_dbi
};

// Whether a process of that id is running: kill with signal 0 finds it (or fails
// only for lack of permission) and it is not a zombie that has ended but is not
// yet reaped.
bool isProcessAlive(int32_t pid);
int32_t getCurrentProcessId();

} // namespace orvane
