#pragma once
// Helpers of the scene tests: a fresh folder inside the user's private cache
// folder, small PNG files, a shader node that reports texture paths, and a
// scene that exposes what the tests inspect.

#include "Internal/NodeRegistry.h"
#include "Internal/Utility/FileUtils.h"
#include "Scene/Mutex.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <pixkit/Image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::test {

// Not a fixed name in the shared /tmp: a random folder in the private cache.
class PrivateTempFolder {
public:
    PrivateTempFolder() {
        std::string pattern = (utility::GetTempSubdirectory("tests") / "scene-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
        path = pattern;
    }
    ~PrivateTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    PrivateTempFolder(const PrivateTempFolder &) = delete;
    PrivateTempFolder &operator=(const PrivateTempFolder &) = delete;

    std::string Path(const std::string &name) const { return (path / name).string(); }
    std::string Touch(const std::string &name) const {
        std::filesystem::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << "x";
        return Path(name);
    }

    std::filesystem::path path;
};

// An 8-bit RGBA PNG of the given size with a gradient, so files differ.
inline std::string WritePng(const std::string &file, uint32_t width, uint32_t height, uint8_t seed = 0) {
    image::RawImageData image;
    image.width = width;
    image.height = height;
    image.fileChannels = 4;
    image.pixels.resize(size_t{width} * height * 4u);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(i * 7u + seed);
    if (!image::SaveImage(file, image, 4u, 1u)) throw std::runtime_error("cannot write " + file);
    return file;
}

// A node whose "file" parameter names the texture it reads.
class TextureReaderNode : public ShaderNode {
public:
    explicit TextureReaderNode(std::string name) : ShaderNode{std::move(name)} { AddInput("file", NodeParam{""}); }
    const std::string &TypeToken() const override {
        static const std::string token = "scene_test_texture";
        return token;
    }
    void GetTextureList(std::vector<std::string> &list) const override {
        list.push_back(Inputs().at("file").stringValue);
    }
};

inline void RegisterTextureReaderNode() {
    static const node_registry::AutoRegister registration{
        "scene_test_texture", [](const std::string &name) -> ShaderNode * { return new TextureReaderNode(name); }};
}

// Exposes the protected state the tests check.
class ProbeScene : public Scene {
public:
    explicit ProbeScene(const std::string &name = "probe", bool allowCompression = false)
        : Scene(name, allowCompression) {}
    using Scene::TexturePaths;
    int32_t EditCount() const { return editCount.load(); }
    std::vector<std::string> TextureKeys() const {
        LockGuard guard{textureMapLock};
        std::vector<std::string> keys;
        for (const auto &[key, texture] : textures) keys.push_back(key);
        return keys;
    }
};

} // namespace orvane::test
