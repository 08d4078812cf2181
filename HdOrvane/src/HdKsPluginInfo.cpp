/*
 * Asks the dynamic linker which file holds this very function, then derives the resources folder
 * from that file's canonical path.
 */
#include "HdKsPluginInfo.h"

#include <dlfcn.h>

#include <filesystem>

std::string HdKsPluginInfoFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&HdKsPluginInfoFolder), &info) == 0 || !info.dli_fname) return {};
    std::error_code error;
    // The error_code overload reports failure without throwing.
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
    if (error) return {};
    // "libHdOrvane.so" -> "HdOrvane"
    std::string stem = library.stem().string();
    if (stem.rfind("lib", 0) == 0) stem = stem.substr(3);
    return (library.parent_path() / stem / "resources").string();
}
