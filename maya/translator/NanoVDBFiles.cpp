/*
 * Links a .vdb path to the .nanovdb files that hold its grids. The text before ".vdb" is the
 * common key: it is handed to the converter, and the directory search looks for names that start
 * with it and a dot. A found file is then renamed to a directory/stem/grid path. Nothing is
 * cached, so every search reads the disk again. The converter is run to its end before control
 * returns, so a search made afterwards sees what it wrote.
 */
#include "translator/NanoVDBFiles.h"

#include "utility/Utility.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <iostream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

// Handed to posix_spawn so the child inherits this process's environment.
extern char **environ;

namespace orvane::orvane_maya {

// Replaces the first run of '#' as a whole, whatever its length: "smoke.####.vdb" at frame 7
// becomes "smoke.7.vdb". A path without '#' comes back unchanged.
std::string replaceFrameNumber(const std::string &path, int frame) {
    const size_t first = path.find('#');
    if (first == std::string::npos) return path;
    size_t end = first;
    while (end < path.size() && path[end] == '#') ++end;
    return path.substr(0, first) + std::to_string(frame) + path.substr(end);
}

// Ignores case and returns the position of the dot, so "/c/a.VDB" gives 4; npos means the file
// name has no such extension.
size_t findVdbExtension(const std::string &path) {
    static const char vdb[] = ".vdb";
    if (path.size() < 4) return std::string::npos;
    // Only the file name counts: a folder "cache.vdb" would otherwise cut
    // the base inside the folder, and the bound would name grids that the
    // assets, named after the file, never match.
    const size_t slash = path.find_last_of("/\\");
    for (size_t i = slash == std::string::npos ? 0 : slash + 1; i + 4 <= path.size(); ++i) {
        size_t k = 0;
        while (k < 4 && std::tolower(static_cast<unsigned char>(path[i + k])) == vdb[k]) ++k;
        if (k == 4) return i;
    }
    return std::string::npos;
}

std::string vdbBase(const std::string &path) {
    const size_t at = findVdbExtension(path);
    return at == std::string::npos ? path : path.substr(0, at);
}

// The extension is given without its dot, and an empty one accepts every file. A directory that
// cannot be opened yields an empty list and a message. The order of the names is unspecified.
std::vector<std::string> getFilesInDirectory(const std::string &directory, const std::string &extension) {
    std::vector<std::string> names;
    std::error_code code;
    std::filesystem::directory_iterator it(directory, code);
    if (code) {
        std::cerr << "Error: Unable to open directory " << directory << std::endl;
        return names;
    }
    for (const std::filesystem::directory_entry &entry : it) {
        std::error_code kind;
        if (entry.is_directory(kind)) continue;
        const std::string name = entry.path().filename().string();
        if (!extension.empty()) {
            const size_t dot = name.rfind('.');
            if ((dot == std::string::npos ? name : name.substr(dot + 1)) != extension) continue;
        }
        names.push_back(name);
    }
    return names;
}

void findMatchingNanoVDBs(const std::string &vdbPath, std::vector<std::string> &found) {
    // The trailing dot keeps "smoke.vdb" from also matching "smoke2.density.nanovdb".
    const std::string prefix = vdbBase(vdbPath) + ".";
    const std::string directory = std::filesystem::path(vdbPath).parent_path().string();
    for (const std::string &name : getFilesInDirectory(directory, "nanovdb")) {
        std::string full = directory + "/" + name;
        utility::StringReplaceAll(full, "\\", "/");
        if (full.compare(0, prefix.size(), prefix) == 0 && ends_with(name, ".nanovdb")) found.push_back(full);
    }
}

// With "/v/smoke.vdb", the file "smoke.density.nanovdb" becomes "/v/smoke/density". Names with
// another ending or another stem throw std::invalid_argument, so callers must be ready to catch
// it.
std::string transformNanoVDBName(const std::string &nanoVDBPath, const std::string &vdbPath) {
    const std::string fileName = std::filesystem::path(nanoVDBPath).filename().string();
    const std::filesystem::path vdb(vdbPath);
    const std::string stem = vdb.stem().string();
    const std::string directory = vdb.parent_path().string();
    if (fileName.find('.') == std::string::npos || !ends_with(fileName, ".nanovdb"))
        throw std::invalid_argument("NanoVDB file does not follow the 'baseName.gridName.nanovdb' format");
    const std::string prefix = stem + ".";
    if (fileName.find(prefix) != 0)
        throw std::invalid_argument("NanoVDB file does not match the reference VDB base name");
    const std::string rest = fileName.substr(prefix.size());
    const size_t last = rest.rfind(".nanovdb");
    // For "smoke.nanovdb" the rest is just "nanovdb", with no dot left to cut at, so it is used
    // whole.
    return directory + "/" + stem + "/" + (last == std::string::npos ? rest : rest.substr(0, last));
}

// Asks the loader which library contains this very function, which gives the plugin's location
// wherever it is installed.
std::string getPluginDirectory() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void *>(&getPluginDirectory), &info) || !info.dli_fname) return "";
    const std::string name = info.dli_fname;
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(0, slash);
}

int executeNanoConv(const std::string &vdbPath) {
    return executeProgram(getPluginDirectory() + "/utility/nanoconv", {vdbPath, vdbBase(vdbPath)});
}

// Blocks until the child ends and returns its exit code, or -1 if it could not be started, could
// not be waited for or did not exit normally. No shell is involved, so spaces in paths need no
// quoting.
int executeProgram(const std::string &program, const std::vector<std::string> &arguments) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    // The argument list must end in a null pointer.
    argv.push_back(nullptr);
    pid_t child = 0;
    const int failed = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (failed != 0) {
        // posix_spawn returns the error number itself rather than setting errno.
        std::cerr << "Error: Failed to start program. " << std::strerror(failed) << std::endl;
        return -1;
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR tries again.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ends_with(const std::string &text, const std::string &suffix) {
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace orvane::orvane_maya
