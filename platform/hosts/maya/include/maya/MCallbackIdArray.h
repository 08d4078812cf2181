/*
 * A growable list of callback ids; clear() only forgets the numbers and removes no callback.
 */
#pragma once
// SDK header: maya/MCallbackIdArray.h
#include <cstdint>
#include <vector>

typedef uint64_t MCallbackId;

class MCallbackIdArray {
public:
    unsigned length() const { return static_cast<unsigned>(ids.size()); }
    // Unchecked: i must be below length().
    MCallbackId operator[](unsigned i) const { return ids[i]; }
    void append(MCallbackId id) { ids.push_back(id); }
    void clear() { ids.clear(); }

private:
    std::vector<MCallbackId> ids;
};
