/*
 * A thin wrapper that keeps MString values in a vector.
 */
#pragma once
// SDK header: maya/MStringArray.h
#include "maya/MString.h"

#include <vector>

class MAYA_HOST_API MStringArray {
public:
    MStringArray() = default;
    // Not explicit, so a vector of std::string converts implicitly, copying each text.
    MStringArray(const std::vector<std::string> &items) {
        for (const auto &s : items) values.emplace_back(s);
    }
    unsigned length() const { return static_cast<unsigned>(values.size()); }
    const MString &operator[](unsigned i) const { return values[i]; }
    MString &operator[](unsigned i) { return values[i]; }
    void append(const MString &s) { values.push_back(s); }
    void clear() { values.clear(); }
    // Growing adds empty strings and shrinking drops the tail; references from operator[] may
    // dangle afterwards.
    void setLength(unsigned n) { values.resize(n); }

private:
    std::vector<MString> values;
};
