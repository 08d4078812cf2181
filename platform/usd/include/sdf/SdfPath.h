/*
 * Keeps a path as plain text and cuts or joins it at slashes, without checking or normalizing it.
 * Equality, order and hash all use that text, so "/a" and "/a/" are different keys.
 */
#pragma once
// A scene path ("/World/geo/box"); the empty path names nothing.

#include <functional>
#include <string>

class SdfPath {
public:
    SdfPath() = default;
    explicit SdfPath(std::string text) : text(std::move(text)) {}
    static const SdfPath &EmptyPath() {
        static const SdfPath empty;
        return empty;
    }
    const std::string &GetString() const { return text; }
    const char *GetText() const { return text.c_str(); }
    bool IsEmpty() const { return text.empty(); }
    // The path without its last element ("/" for a top-level prim).
    SdfPath GetParentPath() const {
        // "/World/geo" has its last slash at 6 and gives "/World"; "box" has none and gives the
        // empty path. The root is its own parent, so an upward walk must stop there.
        const size_t slash = text.find_last_of('/');
        if (slash == std::string::npos) return SdfPath();
        return SdfPath(slash == 0 ? "/" : text.substr(0, slash));
    }
    SdfPath AppendChild(const std::string &name) const {
        // The root already ends in a slash; adding another would give "//World".
        return SdfPath(text == "/" ? "/" + name : text + "/" + name);
    }
    std::string GetName() const {
        const size_t slash = text.find_last_of('/');
        return slash == std::string::npos ? text : text.substr(slash + 1);
    }
    friend bool operator==(const SdfPath &a, const SdfPath &b) { return a.text == b.text; }
    friend bool operator!=(const SdfPath &a, const SdfPath &b) { return a.text != b.text; }
    friend bool operator<(const SdfPath &a, const SdfPath &b) { return a.text < b.text; }
    struct Hash {
        size_t operator()(const SdfPath &path) const { return std::hash<std::string>{}(path.text); }
    };

private:
    std::string text;
};

template <>
struct std::hash<SdfPath> {
    size_t operator()(const SdfPath &path) const { return SdfPath::Hash{}(path); }
};

#include <vector>
using SdfPathVector = std::vector<SdfPath>;
