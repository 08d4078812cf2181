#include "OutputFiles.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace orvane::examples {

namespace {

// The temporary files a signal must remove, in fixed storage: a signal
// handler may only call async-signal-safe functions, so it reads plain
// character arrays and calls unlink.
constexpr size_t kMaxPending = 16;
constexpr size_t kMaxPath = 4096;
std::array<char[kMaxPath], kMaxPending> pendingPaths{};
std::array<std::atomic<bool>, kMaxPending> pendingUsed{};
std::once_flag handlersInstalled;

void RemovePendingAndReraise(int signal) {
    for (size_t i = 0; i < kMaxPending; ++i)
        if (pendingUsed[i].load()) ::unlink(pendingPaths[i]);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallHandlers() {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = RemovePendingAndReraise;
        sigemptyset(&action.sa_mask);
        // Keep a handler the embedding program set itself.
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) sigaction(s, &action, nullptr);
    }
}

// Outputs are added and committed on one thread; the handler only reads.
void Track(const std::string &path) {
    if (path.size() >= kMaxPath) return;
    for (size_t i = 0; i < kMaxPending; ++i)
        if (!pendingUsed[i].load()) {
            std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
            pendingUsed[i].store(true);
            return;
        }
}

void Untrack(const std::string &path) {
    for (size_t i = 0; i < kMaxPending; ++i)
        if (pendingUsed[i].load() && path == pendingPaths[i]) pendingUsed[i].store(false);
}

} // namespace

OutputFiles::OutputFiles() { std::call_once(handlersInstalled, InstallHandlers); }

OutputFiles::~OutputFiles() {
    for (const File &f : files) {
        if (!committed) ::unlink(f.temporary.c_str());
        Untrack(f.temporary);
    }
}

std::string OutputFiles::Add(const std::string &path) {
    const std::filesystem::path p{path};
    // Appended piece by piece: g++ 12 misreads a chain of + that starts at
    // a literal as overlapping copies.
    std::string name = ".";
    name.append(p.stem().string()).append(".").append(std::to_string(::getpid())).append(".partial");
    name.append(p.extension().string());
    const std::string temporary = (p.parent_path() / name).string();
    Track(temporary);
    files.push_back({path, temporary});
    return temporary;
}

bool OutputFiles::Commit(std::string &error) {
    for (size_t i = 0; i < files.size(); ++i) {
        if (std::rename(files[i].temporary.c_str(), files[i].path.c_str()) == 0) continue;
        error = "cannot write \"" + files[i].path + "\": " + std::strerror(errno);
        for (size_t k = 0; k < i; ++k) ::unlink(files[k].path.c_str());
        return false;
    }
    committed = true;
    return true;
}

} // namespace orvane::examples
