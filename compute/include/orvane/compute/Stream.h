#pragma once
// A stream runs commands in submission order. On the CPU layer a command runs
// when it is submitted, so synchronize() only orders against other threads
// submitting to the same stream.

#include <orvane/compute/Command.h>

#include <memory>
#include <mutex>
#include <type_traits>

namespace orvane::compute {

struct SynchronizeToken {};
inline SynchronizeToken synchronize() noexcept { return {}; }

class Stream {
public:
    Stream() : _mutex{std::make_shared<std::recursive_mutex>()} {}
    Stream &operator<<(const Command &c) {
        std::lock_guard lock{*_mutex};
        c.execute();
        return *this;
    }
    Stream &operator<<(SynchronizeToken) {
        synchronize();
        return *this;
    }
    // A host callback runs after every command submitted before it.
    template <typename F, std::enable_if_t<std::is_invocable_v<F> && !std::is_same_v<std::decay_t<F>, Command>, int> = 0>
    Stream &operator<<(F &&f) {
        return *this << Command{std::forward<F>(f)};
    }
    void synchronize() { std::lock_guard lock{*_mutex}; }

private:
    std::shared_ptr<std::recursive_mutex> _mutex; // recursive: a callback may submit
};

} // namespace orvane::compute
