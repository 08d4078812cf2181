#pragma once
// A one-byte spin lock and its scope guard. Used where the critical sections
// are a few map look-ups and inserts (the scene's material and texture maps),
// so spinning is cheaper than parking a thread.

#include <atomic>
#include <cstdint>
#include <thread>

namespace orvane {

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;

    // Exchanges 1 until the previous value was 0. Between attempts it only
    // reads, and yields now and then, so waiting threads do not fight over the
    // cache line or starve the holder on an oversubscribed machine.
    void lock() noexcept {
        for (unsigned spins = 0; flag.exchange(1, std::memory_order_acquire) != 0;) {
            while (flag.load(std::memory_order_relaxed) != 0)
                if (++spins % 64u == 0u) std::this_thread::yield();
        }
    }
    bool try_lock() noexcept { return flag.exchange(1, std::memory_order_acquire) == 0; }
    void unlock() noexcept { flag.store(0, std::memory_order_release); }

private:
    std::atomic<uint8_t> flag{0};
};

// Holds the lock for the scope.
class LockGuard {
public:
    explicit LockGuard(Mutex &m) noexcept : mutex(m) { mutex.lock(); }
    ~LockGuard() { mutex.unlock(); }
    LockGuard(const LockGuard &) = delete;
    LockGuard &operator=(const LockGuard &) = delete;

private:
    Mutex &mutex;
};

} // namespace orvane
