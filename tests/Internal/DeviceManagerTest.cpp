#include "Internal/DeviceManager.h"

#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace orvane {
namespace {

using Ids = std::vector<int32_t>;

class TestableDeviceManager : public DeviceManager {
public:
    using DeviceManager::DeviceManager;
    using DeviceManager::LockDevice;
    using DeviceManager::Unlock;
};

// A child process that runs `body` with its own manager and ends with _exit, so
// that it never returns into the test runner. LMDB environments must not cross
// fork(): every child opens its own, and the parent opens its own only after the
// children have been forked.
pid_t Fork(const std::function<void()> &body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    return pid;
}

void Reap(pid_t pid) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(DeviceManager, EmptyDatabaseChoosesDeviceZero) {
    test::TempFolder folder;
    const std::string path = (folder.path / "locks").string();
    {
        TestableDeviceManager manager(path);
        EXPECT_EQ(manager.GetDeviceIdAndLock(nullptr, 3), 0u);
        EXPECT_TRUE(manager.Locked());
        EXPECT_EQ(manager.ProcessesOf(0), Ids{getCurrentProcessId()});
    }
    TestableDeviceManager again(path);
    EXPECT_EQ(again.ProcessesOf(0), Ids{}) << "the destructor releases the device";
}

TEST(DeviceManager, LiveAndEndedProcessesShareDevices) {
    test::TempFolder folder;
    const std::string path = (folder.path / "locks").string();

    // An ended process: recorded under devices 2 and 5, then gone without unlocking.
    const pid_t ended = Fork([&] {
        auto *m = new TestableDeviceManager(path); // never destroyed: a crash keeps its records
        m->LockDevice(2);
        m->LockDevice(5);
    });
    Reap(ended);

    // A live process: device 0 twice, device 1 once; it waits until told to finish.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t live = Fork([&] {
        TestableDeviceManager m(path);
        m.LockDevice(0);
        m.LockDevice(0);
        m.LockDevice(1);
        char c = 'r';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        if (read(go[0], &c, 1) != 1) _exit(1);
    }); // its destructor unlocks device 1, the one it remembers
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);

    const int32_t self = getCurrentProcessId();
    ASSERT_TRUE(isProcessAlive(live));
    ASSERT_FALSE(isProcessAlive(ended));
    {
        TestableDeviceManager manager(path);
        // 0 has two live entries, 1 one, 2 only the ended process: 2 wins.
        EXPECT_EQ(manager.GetDeviceIdAndLock(nullptr, 3), 2u);
        EXPECT_EQ(manager.DeviceIdx(), 2u);
        EXPECT_EQ(manager.ProcessesOf(2), Ids{self});
        EXPECT_EQ(manager.ProcessesOf(0), (Ids{live, live}));
        EXPECT_EQ(manager.ProcessesOf(5), Ids{ended}) << "indices at or above count are not touched";

        manager.Unlock();
        EXPECT_EQ(manager.ProcessesOf(2), Ids{});

        manager.LockDevice(1);
        EXPECT_EQ(manager.ProcessesOf(1), (Ids{live, self}));
        manager.Unlock();
        EXPECT_EQ(manager.ProcessesOf(1), Ids{live}) << "Unlock removes only the caller";

        // A live process listed twice counts twice: 1 (one entry) beats 0 (two).
        EXPECT_EQ(manager.GetDeviceIdAndLock(nullptr, 2), 1u);
        manager.Unlock();

        ASSERT_EQ(write(go[1], "g", 1), 1);
        Reap(live);
        EXPECT_EQ(manager.ProcessesOf(1), Ids{}) << "the live process released its remembered device";
        EXPECT_EQ(manager.ProcessesOf(0), (Ids{live, live}));
        // Now ended, its entries on device 0 are dropped and 0 is free again.
        EXPECT_EQ(manager.GetDeviceIdAndLock(nullptr, 2), 0u);
        EXPECT_EQ(manager.ProcessesOf(0), Ids{self});
    }
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

TEST(DeviceManager, UnusableDatabaseDegradesToNoLock) {
    test::TempFolder folder;
    const std::string file = folder.Write("not_a_folder", "x");
    TestableDeviceManager broken(file + "/locks");
    EXPECT_EQ(broken.GetDeviceIdAndLock(nullptr, 3), 0u);
    EXPECT_FALSE(broken.Locked());
    EXPECT_EQ(broken.ProcessesOf(0), Ids{});

    TestableDeviceManager manager((folder.path / "locks").string());
    EXPECT_EQ(manager.GetDeviceIdAndLock(nullptr, 0), 0u) << "no device to choose";
    EXPECT_FALSE(manager.Locked());
    // LMDB forbids a second open environment in one process.
    TestableDeviceManager second((folder.path / "locks").string());
    EXPECT_EQ(second.GetDeviceIdAndLock(nullptr, 2), 0u);
    EXPECT_FALSE(second.Locked());
    EXPECT_EQ(manager.GetDeviceIdAndLock(nullptr, 2), 0u);
    EXPECT_TRUE(manager.Locked());
}

TEST(DeviceManager, ProcessLiveness) {
    EXPECT_TRUE(isProcessAlive(getCurrentProcessId()));
    EXPECT_TRUE(isProcessAlive(1)) << "init exists, even when it belongs to another user";
    EXPECT_FALSE(isProcessAlive(0));
    EXPECT_FALSE(isProcessAlive(-1));

    // Ended but not yet reaped: the id still exists, the process does not run.
    const pid_t child = Fork([] {});
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, child, &info, WEXITED | WNOWAIT), 0); // waits, leaves the zombie
    EXPECT_EQ(kill(child, 0), 0) << "the id is still taken";
    EXPECT_FALSE(isProcessAlive(child));
    Reap(child);
}

} // namespace
} // namespace orvane
