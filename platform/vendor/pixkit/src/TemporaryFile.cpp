#include "TemporaryFile.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace orvane::image::detail {

namespace {
std::atomic<unsigned> counter{0};
}

TemporaryFile::TemporaryFile(const std::string &destination) : destination(destination) {
    const std::filesystem::path target(destination);
    const std::string unique = ".pixkit-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    std::filesystem::path name = target;
    name.replace_filename(target.stem().string() + unique + target.extension().string());
    temporary = name.string();
}

TemporaryFile::~TemporaryFile() {
    if (committed) return;
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
}

bool TemporaryFile::Commit(std::string &error) {
    std::error_code code;
    std::filesystem::rename(temporary, destination, code);
    if (code) {
        error = "cannot move the finished file into place: " + code.message();
        return false;
    }
    committed = true;
    return true;
}

} // namespace orvane::image::detail
