#include "pixkit/TemporaryFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::image {

namespace {

std::atomic<unsigned> counter{0};

std::string NameBeside(const std::string &destination, const std::string &tag) {
    const std::filesystem::path target(destination);
    // Appended piece by piece: g++ 12 misreads a chain of + that starts at
    // a literal as overlapping copies.
    std::string file = ".";
    file.append(target.stem().string()).append(".partial").append(tag).append(target.extension().string());
    std::filesystem::path name = target;
    name.replace_filename(file);
    return name.string();
}

// Whether `path` still names the file open as `descriptor` (a writer that
// held it may have moved it into place, or a reader removed it, between our
// open and our lock).
bool StillNamed(int descriptor, const std::string &path) {
    struct stat open{}, named{};
    return ::fstat(descriptor, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

int Lock(int descriptor, int how) {
    int status;
    do status = ::flock(descriptor, how);
    while (status != 0 && errno == EINTR);
    return status;
}

} // namespace

std::string TemporaryName(const std::string &destination) { return NameBeside(destination, ""); }

TemporaryFile::TemporaryFile(const std::string &destination)
    : destination(destination), temporary(TemporaryName(destination)) {
    const std::string &shared = temporary;
    // A few rounds at most: each retry means another process moved or removed
    // the file between two of our calls.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(shared.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            error = "cannot create '" + shared + "': " + std::strerror(errno);
            return;
        }
        if (Lock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            if (errno != EWOULDBLOCK) {
                error = "cannot lock '" + shared + "': " + std::strerror(errno);
                return;
            }
            break; // a live writer is at it: a name of our own
        }
        if (StillNamed(fd, shared)) {
            if (::ftruncate(fd, 0) != 0) {
                error = "cannot empty '" + shared + "': " + std::strerror(errno);
                ::close(fd);
                return;
            }
            descriptor = fd;
            owned = true;
            return;
        }
        ::close(fd);
    }
    std::string tag = "-";
    tag.append(std::to_string(::getpid())).append("-").append(std::to_string(counter++));
    temporary = NameBeside(destination, tag);
    owned = true;
}

TemporaryFile::~TemporaryFile() {
    if (owned && !committed) ::unlink(temporary.c_str());
    if (descriptor >= 0) ::close(descriptor); // after the unlink: nobody takes the name over in between
}

bool TemporaryFile::Commit(std::string &why) {
    if (!error.empty()) {
        why = error;
        return false;
    }
    std::error_code code;
    std::filesystem::rename(temporary, destination, code);
    if (code) {
        why = "cannot move the finished file into place: " + code.message();
        return false;
    }
    committed = true;
    return true;
}

void RemoveLeftover(const std::string &destination) {
    const std::string shared = TemporaryName(destination);
    const int fd = ::open(shared.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    // Unlocked means its writer is gone; while we hold the lock nobody else
    // writes, moves or removes the file.
    if (Lock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, shared)) ::unlink(shared.c_str());
    ::close(fd);
}

} // namespace orvane::image
