// Scene texture loading: registration of texture paths (with UDIM tile
// expansion), parallel loading on the process-wide task arena, the process
// texture cache shared by all scenes, and the "[scene_texture]" trace lines
// on standard error.

#include "Internal/Logger.h"
#include "Internal/ProcessHolders.h"
#include "Internal/Utility/UdimTiles.h"
#include "Scene/Mutex.h"
#include "Scene/Scene.h"
#include "Scene/Textures/Texture.h"

#include <orvane/compute/Tasks.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane {

namespace {

// Every texture loaded so far in the process, by logical path; guarded by
// Scene::textureMapLock.
std::unordered_map<std::string, std::shared_ptr<Texture>> textureCache;

// Names of the regular files of each folder a UDIM expansion listed, filled
// once per folder and never refreshed.
std::mutex directoryListingLock;
std::unordered_map<std::string, std::vector<std::string>> directoryListingCache;

std::atomic<uint64_t> textureLoadNextId{0};
std::atomic<uint64_t> textureLoadStarted{0};
std::atomic<uint64_t> textureLoadFinished{0};

// One waiter in the task group at a time; later waiters queue behind it.
std::mutex finishLoadingLock;

// The loader's trace, for whoever debugs texture loading: at the logger's
// debug level, built only when that level is on.
bool TraceTextureLoads() { return logger::default_logger().should_log(spdlog::level::debug); }

void LogTextureLoadLine(const std::string &line) { logger::debug("{}", line); }

uint64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1000000u;
}

std::string CountersText() {
    return "queued=" + std::to_string(textureLoadNextId.load()) + " started=" +
           std::to_string(textureLoadStarted.load()) + " finished=" + std::to_string(textureLoadFinished.load());
}

size_t LastSeparator(const std::string &path) { return path.find_last_of("/\\"); }

const std::vector<std::string> &ListDirectory(const std::string &directory) {
    // The caller holds directoryListingLock.
    if (const auto it = directoryListingCache.find(directory); it != directoryListingCache.end()) return it->second;
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it{directory, ec};
    if (!ec) {
        // Errors after the folder was opened propagate (and nothing is
        // cached), as the throwing forms of the iteration do.
        for (const std::filesystem::directory_iterator end; it != end; ++it)
            if (it->is_regular_file()) names.push_back(it->path().filename().string());
    }
    return directoryListingCache[directory] = std::move(names);
}

bool IsTile(const std::string &name, const std::string &prefix, const std::string &suffix, std::string &digits) {
    if (name.size() != prefix.size() + suffix.size() + 4u) return false;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    digits = name.substr(prefix.size(), 4);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    const int tile = std::stoi(digits);
    return tile >= 1001 && tile <= 1990;
}

} // namespace

// One queued load: runs on an arena thread, stores the texture into its scene
// and into the process cache.
struct TextureLoadTask {
    Scene *scene;
    Scene::TEXTURE_PURPOSE purpose;
    std::string path;
    uint64_t number;

    void operator()() const;
};

void TextureLoadTask::operator()() const {
    textureLoadStarted.fetch_add(1);
    // Contents the host handed over stand for a file: nothing to resolve.
    const std::shared_ptr<const TextureBytes> contents = scene->TextureContents(path);
    const std::string resolved = contents ? path : Scene::ResolveAssetPath(path);
    const bool light = purpose == Scene::TEXTURE_PURPOSE_LIGHT;
    const bool compress = !light && scene->textureCompression.load(); // read now, not at queue time
    const auto start = std::chrono::steady_clock::now();
    if (TraceTextureLoads())
        LogTextureLoadLine("[scene_texture] begin #" + std::to_string(number) + " logical=" + path +
                           " resolved=" + resolved + " compress=" + (compress ? "1" : "0"));

    std::shared_ptr<Texture> texture;
    try {
        const std::string cachePath = compress && !contents ? Scene::ResolveTextureCachePath(resolved) : std::string{};
        const uint32_t resolutionLimit = scene->economy && !light ? 512u : 16384u;
        // Isolated: mip chains and compression run kernels under the texture
        // device's mutex, and on the CPU device those kernels are parallel
        // loops of this same task scheduler. Without isolation the thread
        // holding the mutex may pick up another load while it waits for its
        // loop, and that load would wait for the mutex forever.
        compute::isolate(
            [&] { texture = Texture::LoadTexture(resolved, compress, resolutionLimit, cachePath, contents.get()); });
    } catch (const std::exception &e) {
        // One bad file must not abort the wait of every scene: it becomes the
        // placeholder, which the end line reports as not loaded.
        logger::error("Loading the texture '{}' from '{}' failed: {}", path, resolved, e.what());
    } catch (...) {
        logger::error("Loading the texture '{}' from '{}' failed: unknown error", path, resolved);
    }
    if (!texture) texture = Texture::CreatePlaceholder(resolved);
    texture->path = path;

    {
        LockGuard guard{Scene::textureMapLock};
        scene->textures[path] = texture;
        textureCache.emplace(path, texture); // an entry made by another scene stays
    }
    const uint64_t ms = MillisecondsSince(start);
    const uint64_t finished = textureLoadFinished.fetch_add(1) + 1;
    if (TraceTextureLoads())
        LogTextureLoadLine("[scene_texture] end #" + std::to_string(number) + " logical=" + path +
                           " ms=" + std::to_string(ms) + " loaded=" + (texture->valid ? "1" : "0") +
                           " res=" + std::to_string(texture->resolution.x) + "x" +
                           std::to_string(texture->resolution.y) + " bytes=" + std::to_string(texture->data.size()) +
                           " finished_total=" + std::to_string(finished));
}

std::vector<std::string> Scene::TexturePaths(const std::string &path) {
    if (!IsUdimName(path)) return {path};

    const std::string resolved = ResolveAssetPath(path);
    const size_t resolvedSep = LastSeparator(resolved);
    const std::string fileName = resolvedSep == std::string::npos ? resolved : resolved.substr(resolvedSep + 1);
    std::string directory = resolvedSep == std::string::npos ? std::string{} : resolved.substr(0, resolvedSep);
    while (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\')) directory.pop_back();
    if (resolvedSep == 0) directory = "/";

    std::string token = "<UDIM>";
    if (fileName.find(token) == std::string::npos) token = "<udim>";
    const size_t at = fileName.find(token);
    if (at == std::string::npos) return {path};
    const std::string prefix = fileName.substr(0, at);
    const std::string suffix = fileName.substr(at + token.size());

    // Tiles are registered under the logical path's own folder, prefix and
    // suffix. When resolution mapped the file to a name without the token,
    // the logical name says nothing about the tiles: use the resolved ones.
    const size_t logicalSep = LastSeparator(path);
    const std::string logicalName = logicalSep == std::string::npos ? path : path.substr(logicalSep + 1);
    std::string logicalDir = logicalSep == std::string::npos ? std::string{} : path.substr(0, logicalSep + 1);
    std::string logicalPrefix = prefix, logicalSuffix = suffix;
    if (const size_t logicalAt = logicalName.find(token); logicalAt != std::string::npos) {
        logicalPrefix = logicalName.substr(0, logicalAt);
        logicalSuffix = logicalName.substr(logicalAt + token.size());
    } else {
        logicalDir = resolvedSep == std::string::npos ? std::string{} : resolved.substr(0, resolvedSep + 1);
    }

    std::vector<std::string> tiles;
    {
        std::lock_guard lock{directoryListingLock};
        std::string digits;
        for (const std::string &name : ListDirectory(directory.empty() ? "." : directory))
            if (IsTile(name, prefix, suffix, digits)) tiles.push_back(logicalDir + logicalPrefix + digits + logicalSuffix);
    }
    std::sort(tiles.begin(), tiles.end());
    return tiles;
}

void Scene::AddTextureContents(const std::string &path, std::shared_ptr<const TextureBytes> contents) {
    std::shared_ptr<const TextureBytes> previous; // freed after the spin lock
    LockGuard guard{textureMapLock};
    if (const auto it = textureContents.find(path); it != textureContents.end()) {
        previous = std::move(it->second);
        textureContents.erase(it);
    }
    if (contents) textureContents.emplace(path, std::move(contents));
}

std::shared_ptr<const TextureBytes> Scene::TextureContents(const std::string &path) const {
    LockGuard guard{textureMapLock};
    const auto it = textureContents.find(path);
    return it == textureContents.end() ? nullptr : it->second;
}

bool Scene::LoadTexture(const std::string &path, TEXTURE_PURPOSE purpose) {
    if (path.empty()) {
        logger::error("Scene '{}': a texture to load has an empty path", name);
        return false;
    }
    const std::vector<std::string> paths = TexturePaths(path);
    std::vector<std::string> toLoad;
    {
        LockGuard guard{textureMapLock};
        for (const std::string &p : paths) {
            const auto [entry, added] = textures.try_emplace(p);
            if (!added) {
                // Known already (maybe still loading): only the use grows.
                texturePurposes[p] = static_cast<TEXTURE_PURPOSE>(texturePurposes[p] | purpose);
                continue;
            }
            RaiseFlag(MODIFY_TEXTURE);
            texturePurposes[p] = purpose;
            if (const auto cached = textureCache.find(p); cached != textureCache.end()) entry->second = cached->second;
            else toLoad.push_back(p);
        }
    }
    for (std::string &p : toLoad) {
        const uint64_t number = textureLoadNextId.fetch_add(1) + 1;
        if (TraceTextureLoads())
            LogTextureLoadLine("[scene_texture] queue #" + std::to_string(number) + " path=" + p + " source=" + path +
                               " queued_total=" + std::to_string(textureLoadNextId.load()));
        TextureLoadTask task{this, purpose, std::move(p), number};
        textureLoadingArena.execute([&task] { textureLoadingGroup.run(std::move(task)); });
    }
    return true;
}

void Scene::FinishLoading() {
    if (TraceTextureLoads()) LogTextureLoadLine("[scene_texture] FinishLoading wait " + CountersText());
    const auto start = std::chrono::steady_clock::now();
    {
        std::lock_guard lock{finishLoadingLock};
        textureLoadingArena.execute([] { textureLoadingGroup.wait(); });
    }
    const uint64_t ms = MillisecondsSince(start);
    if (TraceTextureLoads())
        LogTextureLoadLine("[scene_texture] FinishLoading done ms=" + std::to_string(ms) + " " + CountersText());
}

void Scene::FlushAssets() {
    std::unordered_map<std::string, std::shared_ptr<Texture>> released;
    {
        LockGuard guard{textureMapLock};
        released.swap(textureCache);
    }
    // Textures nobody else holds are freed here, outside the spin lock.
}

Scene::TextureLoadCounters Scene::GetTextureLoadCounters() {
    return TextureLoadCounters{textureLoadNextId.load(), textureLoadStarted.load(), textureLoadFinished.load()};
}

} // namespace orvane
