/*
 * Keeps one temporary folder per process, made on first use, and overwrites the named file in it
 * with each input.
 */
#include "fuzz/FuzzTarget.h"

#include "Internal/Logger.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace orvane::fuzz {

namespace {

std::string MakeWorkFolder() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a work folder for the fuzz target");
    return pattern;
}

struct Folder {
    std::string path = MakeWorkFolder();
    ~Folder() {
        std::error_code ignored;
        // With an error code, a failed removal doesn't throw out of the destructor, which would
        // terminate the program.
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::string &WorkFolder() {
    static const Folder folder;
    return folder.path;
}

std::string WriteInputFile(const std::string &name, const uint8_t *data, size_t size) {
    const std::string path = WorkFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    // Flushing brings out a failed open or buffered write before a reader opens the path.
    if (!out.flush()) throw std::runtime_error("cannot write the fuzz input file " + path);
    return path;
}

void Initialize() {
    logger::set_log_level(0);
    WorkFolder();
}

} // namespace orvane::fuzz
