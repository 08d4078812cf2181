#pragma once
// The layer's own: the storage the typed Maya arrays share.
#include <vector>

template <typename T>
class MArrayBase {
public:
    MArrayBase() = default;
    MArrayBase(const std::vector<T> &items) : values(items) {}
    unsigned length() const { return static_cast<unsigned>(values.size()); }
    const T &operator[](unsigned i) const { return values[i]; }
    T &operator[](unsigned i) { return values[i]; }
    void append(const T &value) { values.push_back(value); }
    void clear() { values.clear(); }
    void setLength(unsigned n) { values.resize(n); }

    std::vector<T> values;
};
