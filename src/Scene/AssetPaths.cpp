// Asset path resolution and the texture cache index: process-wide settings of
// the scene (texture directory, root folders, alternative paths by file
// name) that map the paths scenes were authored with to files on this
// machine, and the names of compressed-texture cache files in the texture
// directory.

#include "Internal/Logger.h"
#include "Internal/ProcessHolders.h"
#include "Internal/Utility/FileUtils.h"
#include "Internal/Utility/StringUtils.h"
#include "Scene/Scene.h"
#include "Scene/Textures/TextureCacheIndex.h"

// Header-only use of xxHash (as the texture cache file does): XXH3 is compiled
// into this file, so nothing links against libxxhash.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <vector>

namespace orvane {

namespace {

constexpr unsigned kIndexReaders = 126;
constexpr size_t kIndexMapSize = size_t{64} << 20; // 64 MiB: names only

// Resolution runs on the loading threads while hosts may (against the rules)
// change a setting; the lock makes that merely ill-timed, not a data race.
std::shared_mutex pathSettingsLock;
std::string textureDirectory; // empty, or ending in '/' or '\\'
std::vector<std::string> textureRoots;
std::shared_ptr<TextureCacheIndex> textureCacheIndex;

// The last piece after '/' or '\\': paths authored on Windows keep their
// backslashes.
std::string FileNameOf(const std::string &path) {
    std::vector<std::string> pieces;
    utility::StringSplit(utility::Replace(path, "\\", "/"), "/", pieces);
    return pieces.back();
}

} // namespace

std::string Scene::ResolveAssetPath(const std::string &path) {
    if (path.empty()) return path; // names no file; a directory must not stand in for it
    std::shared_lock lock{pathSettingsLock};
    const std::string fileName = FileNameOf(path);
    // The texture directory wins by file name, even over a path that exists.
    if (!textureDirectory.empty() && !fileName.empty()) {
        std::string candidate = textureDirectory + fileName;
        if (utility::FileExists(candidate)) return candidate;
    }
    if (utility::FileExists(path)) return path;
    for (const std::string &root : textureRoots) {
        std::string candidate = root + path; // plain concatenation: roots carry their own separator
        if (utility::FileExists(candidate)) return candidate;
    }
    if (const auto it = alternativeAssetPaths.find(fileName); it != alternativeAssetPaths.end()) return it->second;
    return path;
}

void Scene::SetTextureDirectory(const std::string &dir) {
    std::string directory = dir;
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
    if (directory.empty()) {
        std::unique_lock lock{pathSettingsLock};
        textureDirectory.clear();
        textureCacheIndex.reset();
        return;
    }
    // Throws before anything changes, so a folder that cannot be made leaves
    // the previous directory and its index in place.
    std::filesystem::create_directories(directory);
    std::unique_lock lock{pathSettingsLock};
    std::error_code ec;
    if (textureCacheIndex && std::filesystem::equivalent(textureCacheIndex->Directory(), directory, ec)) {
        textureDirectory = directory; // already open there
        return;
    }
    // LMDB allows one open environment per folder and process: the previous
    // index is closed before the new one opens (lookups hold no copy, since
    // the setters run only while no load does).
    textureCacheIndex.reset();
    textureDirectory = directory;
    try {
        textureCacheIndex = std::make_shared<TextureCacheIndex>(directory, kIndexReaders, kIndexMapSize);
    } catch (const std::exception &e) {
        // Without an index the cache files are kept beside their sources.
        logger::error("{}", e.what());
    }
}

std::string Scene::GetTextureDirectory() {
    std::shared_lock lock{pathSettingsLock};
    return textureDirectory;
}

void Scene::SetTextureRoots(const std::string &roots) {
    std::vector<std::string> pieces;
    utility::StringSplit(roots, " ", pieces);
    std::vector<std::string> kept;
    for (std::string &piece : pieces) {
        utility::StringTrim(piece);
        if (!piece.empty()) kept.push_back(std::move(piece));
    }
    std::unique_lock lock{pathSettingsLock};
    textureRoots = std::move(kept);
}

void Scene::AddAlternativeTexture(const std::string &fileName, const std::string &path) {
    std::unique_lock lock{pathSettingsLock};
    alternativeAssetPaths[fileName] = path;
}

std::string Scene::ResolveTextureCachePath(const std::string &resolvedPath) {
    std::string directory;
    std::shared_ptr<TextureCacheIndex> index;
    {
        std::shared_lock lock{pathSettingsLock};
        directory = textureDirectory;
        index = textureCacheIndex;
    }
    if (directory.empty() || !index) return {};
    if (const auto stored = index->Get(resolvedPath); stored && !stored->empty()) return directory + *stored;

    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(XXH3_64bits(resolvedPath.data(), resolvedPath.size())));
    const std::string cacheName = std::string{hex} + ".kstx";
    // A path the index cannot hold (too long for a key) still gets the same
    // name every time: it is a function of the path.
    index->Put(resolvedPath, cacheName);
    return directory + cacheName;
}

} // namespace orvane
