/*
 * Wraps path text as a value that can be compared, hashed and taken apart. The text is stored as
 * given, with no check or normalizing, so "/a" and "/a/" are different paths.
 */
#pragma once
// A scene path ("/World/geo/box"); the empty path names nothing.

#include "tf/TfToken.h"

#include <functional>
#include <string>
#include <vector>

class SdfPath {
public:
    SdfPath() = default;
    explicit SdfPath(std::string text) : text(std::move(text)) {}
    // A single shared object, so functions returning a reference can hand it out without a
    // dangling temporary.
    static const SdfPath &EmptyPath() {
        static const SdfPath empty;
        return empty;
    }
    const std::string &GetString() const { return text; }
    const char *GetText() const { return text.c_str(); }
    bool IsEmpty() const { return text.empty(); }
    // The path without its last element ("/" for a top-level prim).
    SdfPath GetParentPath() const {
        const size_t slash = text.find_last_of('/');
        // Text without a slash has no parent and gives the empty path. The root gives itself, so a
        // walk upwards must stop at "/" too.
        if (slash == std::string::npos) return SdfPath();
        return SdfPath(slash == 0 ? "/" : text.substr(0, slash));
    }
    SdfPath AppendChild(const std::string &name) const {
        // The root already ends in a slash; without this case its child would become "//name".
        return SdfPath(text == "/" ? "/" + name : text + "/" + name);
    }
    std::string GetName() const {
        const size_t slash = text.find_last_of('/');
        // For the root nothing follows the slash, so the name is empty.
        return slash == std::string::npos ? text : text.substr(slash + 1);
    }
    TfToken GetNameToken() const { return TfToken(GetName()); }
    // This path written relative to `anchor`: "s" for /m/s under /m,
    // "ng/img" for /m/ng/img, "." for the anchor itself, "../x" for a
    // sibling /x of /m.
    SdfPath MakeRelativePath(const SdfPath &anchor) const {
        const auto split = [](const std::string &path) {
            std::vector<std::string> elements;
            size_t start = 0;
            while (start <= path.size()) {
                const size_t slash = path.find('/', start);
                const size_t end = slash == std::string::npos ? path.size() : slash;
                // Skips empty elements, such as the one before the leading slash: "/m/s" gives "m"
                // and "s".
                if (end > start) elements.push_back(path.substr(start, end - start));
                start = end + 1;
            }
            return elements;
        };
        const std::vector<std::string> mine = split(text), base = split(anchor.text);
        size_t common = 0;
        while (common < mine.size() && common < base.size() && mine[common] == base[common]) ++common;
        std::string relative;
        // One ".." for each anchor element beyond the common part, then the rest of this path:
        // /a/b against /a/c/d shares "a", climbs "../.." and ends as "../../b".
        for (size_t i = common; i < base.size(); ++i) relative += relative.empty() ? ".." : "/..";
        for (size_t i = common; i < mine.size(); ++i) relative += (relative.empty() ? "" : "/") + mine[i];
        return SdfPath(relative.empty() ? "." : relative);
    }
    friend bool operator==(const SdfPath &a, const SdfPath &b) { return a.text == b.text; }
    friend bool operator!=(const SdfPath &a, const SdfPath &b) { return a.text != b.text; }
    // Plain text order, not tree order: "/a-b" sorts between "/a" and "/a/b", so a map may place
    // other prims between a parent and its children.
    friend bool operator<(const SdfPath &a, const SdfPath &b) { return a.text < b.text; }
    struct Hash {
        size_t operator()(const SdfPath &path) const { return std::hash<std::string>{}(path.text); }
    };

private:
    std::string text;
};

template <>
struct std::hash<SdfPath> {
    // Lets SdfPath key the unordered containers without naming a hasher.
    size_t operator()(const SdfPath &path) const { return SdfPath::Hash{}(path); }
};

#include <vector>
using SdfPathVector = std::vector<SdfPath>;
