#pragma once
// Not an SDK header: the storage the stand-in's typed Maya arrays share.
// What the SDK's arrays offer is length(), operator[], append(), clear()
// and setLength(); the vector and its constructor are the fake's and the
// tests' way in.
#include "maya/MHostApi.h"

#include <vector>

// The members' own uses of the storage are not plug-in uses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

template <typename T>
class MArrayBase {
public:
    MArrayBase() = default;
    MAYA_NOT_IN_SDK MArrayBase(const std::vector<T> &items) : values(items) {}
    unsigned length() const { return static_cast<unsigned>(values.size()); }
    const T &operator[](unsigned i) const { return values[i]; }
    T &operator[](unsigned i) { return values[i]; }
    void append(const T &value) { values.push_back(value); }
    void clear() { values.clear(); }
    void setLength(unsigned n) { values.resize(n); }

    MAYA_NOT_IN_SDK std::vector<T> values;
};

#pragma GCC diagnostic pop
