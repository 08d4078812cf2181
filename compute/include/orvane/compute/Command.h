#pragma once
// A command is one unit of work submitted to a stream: an upload, a download,
// a dispatch, an accel build or a host callback. On this CPU layer it is a
// closure, run by the stream in submission order.

#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace orvane::compute {

class Command {
public:
    Command() = default;
    template <typename F>
    explicit Command(F &&fn, const char *kind = "callback") : _fn{std::forward<F>(fn)}, _kind{kind} {}
    void execute() const { if (_fn) _fn(); }
    explicit operator bool() const noexcept { return static_cast<bool>(_fn); }
    const char *kind() const noexcept { return _kind; }

private:
    std::function<void()> _fn;
    const char *_kind = "none";
};

// A copy of n bytes between two places of host or device memory, read and
// written when the stream runs it (regions may overlap).
inline Command copy_command(void *dst, const void *src, size_t n, const char *kind) {
    return Command{[dst, src, n] { if (n) std::memmove(dst, src, n); }, kind};
}

} // namespace orvane::compute
