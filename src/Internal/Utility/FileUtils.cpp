/*
 * Finds the library's folder, the user's private cache folder and the locale, using the dynamic
 * loader, the environment and the password database. The library folder comes from the loaded
 * file's name, cut back by DirectoryOfFile and the hwcaps rule, unless an override guarded by one
 * mutex is set. A temporary folder is built from the top down: cache home, then the checked
 * "orvane" folder, then one named folder inside it. These steps run again on every call, since no
 * path is remembered.
 */
#include "Internal/Utility/FileUtils.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace orvane::utility {

namespace {

// Function-local statics are constructed on first use, so the override can be used even while
// other static objects are still being initialised.
std::mutex &overrideMutex() {
    static std::mutex m;
    return m;
}
std::string &libraryDirectoryOverride() {
    static std::string directory;
    return directory;
}

std::string LibraryFileName() {
    Dl_info info{};
    // Any address inside this library names its file.
    if (dladdr(reinterpret_cast<const void *>(&LibraryFileName), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    // The loader can report a relative name. It is resolved against the current directory at the
    // time of the call, and used as reported when that fails.
    fs::path file = fs::absolute(info.dli_fname, ec);
    return ec ? std::string{info.dli_fname} : file.string();
}

// An unset variable and an empty one both give the empty string, so callers need a single test.
std::string EnvValue(const char *name) {
    const char *value = std::getenv(name);
    return value ? std::string{value} : std::string{};
}

} // namespace

bool FileExists(const std::string &path) {
    struct stat info{};
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    return ::stat(path.c_str(), &info) == 0;
}

std::string DirectoryOfFile(const std::string &fileName) {
    const auto at = fileName.find_last_of("/\\");
    return at == std::string::npos ? fileName : fileName.substr(0, at);
}

std::string GetLibraryDirectory() {
    {
        std::lock_guard lock{overrideMutex()};
        // The result is copied while the lock is still held, so a concurrent override cannot
        // change the string halfway through the copy.
        if (!libraryDirectoryOverride().empty()) return libraryDirectoryOverride();
    }
    return LibraryDirectoryOfFile(LibraryFileName());
}

std::string LibraryDirectoryOfFile(const std::string &fileName) {
    const std::string folder = DirectoryOfFile(fileName);
    // The loader searches "glibc-hwcaps/<level>/" inside each folder of its
    // search path; a copy found there stands in for the baseline beside it.
    const std::string levels = DirectoryOfFile(folder);
    const auto at = levels.find_last_of("/\\");
    // DirectoryOfFile returns its input when there is no separator, so equal strings mean that the
    // folder has no parent to look at.
    if (levels != folder && at != std::string::npos && levels.compare(at + 1, std::string::npos, "glibc-hwcaps") == 0)
        return levels.substr(0, at);
    return folder;
}

void OverrideLibraryDirectory(const std::string &directory) {
    std::lock_guard lock{overrideMutex()};
    libraryDirectoryOverride() = directory;
}

fs::path GetTempSubdirectory(const std::string &name) {
    // Each of these names would resolve to the cache folder itself, its parent or a path several
    // elements deep, not to a direct child.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw std::runtime_error("Invalid temporary folder name: '" + name + "'");
    const fs::path path = get_system_temp_directory() / name;
    const fs::file_status status = fs::status(path); // throws for "status" failures other than absence
    if (fs::exists(status)) {
        if (fs::is_directory(status)) return path;
        throw std::runtime_error("Path exists but is not a directory: " + path.string());
    }
    // mkdir applies the mode as the folder appears, so it is at no moment open to other users; the
    // umask can only remove further bits.
    if (::mkdir(path.c_str(), 0700) != 0) {
        // Saved at once, because the is_directory call below may overwrite errno.
        const int err = errno;
        // Another thread or process may have created it in between.
        if (err == EEXIST && fs::is_directory(path)) return path;
        throw fs::filesystem_error("create_directories", path, std::error_code{err, std::generic_category()});
    }
    return path;
}

std::string SaveWindow(const std::string &filter, std::string &extension) { return {}; }

bool openFileWithNativeDialog(std::vector<unsigned char> &data) { return false; }

std::string SystemLocaleString() {
    // The first non-empty variable decides: LC_ALL set to "C" gives "en" even when LANG names
    // another locale.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = EnvValue(variable);
        if (value.empty()) continue;
        // "en_US.UTF-8@euro" -> "en-US"
        value = value.substr(0, value.find_first_of(".@"));
        // A value such as ".UTF-8" is empty once the suffix is cut off.
        if (value.empty() || value == "C" || value == "POSIX") return "en";
        for (char &c : value)
            if (c == '_') c = '-';
        return value;
    }
    return "en";
}

} // namespace orvane::utility

namespace orvane {

namespace {

fs::path UserCacheHome() {
    // XDG requires an absolute path; a relative one is to be ignored.
    if (const char *xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') return fs::path{xdg};
    if (const char *home = std::getenv("HOME"); home && home[0] == '/') return fs::path{home} / ".cache";
    struct passwd entry{};
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    // A return of 0 with a null result means that the user has no entry. The strings of the entry
    // lie in the buffer, so the path is built before the buffer goes out of scope.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return fs::path{found->pw_dir} / ".cache";
    throw std::runtime_error("Failed to get user temp path: neither XDG_CACHE_HOME nor HOME is set");
}

} // namespace

fs::path get_system_temp_directory() {
    const fs::path cacheHome = UserCacheHome();
    std::error_code ec;
    // Parents made here get default permissions; only the folder below them is kept private. An
    // existing folder is not an error.
    fs::create_directories(cacheHome, ec);
    if (ec) throw std::runtime_error("Failed to get user temp path: cannot create '" + cacheHome.string() + "': " + ec.message());

    const fs::path folder = cacheHome / "orvane";
    // EEXIST says only that something has this name, so the checks below decide whether it is
    // usable.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("Failed to get user temp path: cannot create '" + folder.string() +
                                 "': " + std::generic_category().message(errno));
    // lstat describes a link itself, where stat would describe its target and the symbolic link
    // test could never match.
    struct stat info{};
    if (::lstat(folder.c_str(), &info) != 0)
        throw std::runtime_error("Failed to get user temp path: cannot query '" + folder.string() + "'");
    if (S_ISLNK(info.st_mode))
        throw std::runtime_error("Refusing to use temp folder '" + folder.string() + "': it is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        throw std::runtime_error("Refusing to use temp folder '" + folder.string() + "': it is not a directory");
    // Compared with the effective user, who also owns a folder that mkdir has just created.
    if (info.st_uid != geteuid())
        throw std::runtime_error("Refusing to use temp folder '" + folder.string() + "': it is owned by another user");
    // A folder of ours with wider permissions (made by hand, or by an umask-bound
    // tool) is narrowed rather than refused.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        throw std::runtime_error("Refusing to use temp folder '" + folder.string() + "': cannot make it private");
    return folder;
}

// For example, "a|b" gives "(a)" NUL "a" NUL "(b)" NUL "b" NUL NUL. An empty filter still counts
// as one empty piece: "()" and three NULs.
std::vector<char> buildFilterString(const std::string &filter) {
    std::vector<char> list;
    size_t from = 0;
    while (true) {
        const size_t bar = filter.find('|', from);
        const std::string piece = filter.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        list.push_back('(');
        list.insert(list.end(), piece.begin(), piece.end());
        list.push_back(')');
        list.push_back('\0');
        list.insert(list.end(), piece.begin(), piece.end());
        list.push_back('\0');
        // Tested after the piece is written, so the last one is included. After a trailing '|',
        // from equals the length, which substr accepts and answers with an empty piece.
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    list.push_back('\0');
    return list;
}

} // namespace orvane
