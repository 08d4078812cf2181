#pragma once
// The value types of the shader-definition registry: versions, token and
// string lists, metadata maps.

#include "tf/TfToken.h"

#include <map>
#include <string>
#include <vector>

using NdrTokenVec = std::vector<TfToken>;
using NdrStringVec = std::vector<std::string>;
using NdrTokenMap = std::map<TfToken, std::string>;

// A major.minor version of a node definition.
class NdrVersion {
public:
    NdrVersion() = default;
    NdrVersion(int major, int minor = 0) : major(major), minor(minor) {}
    int GetMajor() const { return major; }
    int GetMinor() const { return minor; }
    std::string GetString() const { return std::to_string(major) + "." + std::to_string(minor); }
    friend bool operator==(const NdrVersion &a, const NdrVersion &b) {
        return a.major == b.major && a.minor == b.minor;
    }
    friend bool operator!=(const NdrVersion &a, const NdrVersion &b) { return !(a == b); }

private:
    int major = 0;
    int minor = 0;
};
