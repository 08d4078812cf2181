#pragma once
// An asset reference as authored and as the resolver found it (empty when
// it did not resolve).

#include <string>

class SdfAssetPath {
public:
    SdfAssetPath() = default;
    explicit SdfAssetPath(std::string path) : assetPath(std::move(path)) {}
    SdfAssetPath(std::string path, std::string resolved)
        : assetPath(std::move(path)), resolvedPath(std::move(resolved)) {}
    const std::string &GetAssetPath() const { return assetPath; }
    const std::string &GetResolvedPath() const { return resolvedPath; }

private:
    std::string assetPath;
    std::string resolvedPath;
};
