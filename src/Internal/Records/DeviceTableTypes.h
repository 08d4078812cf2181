#pragma once
// The containers the device tables of a DeviceResource are made of: maps by
// name or id, shared device buffers, and tables of objects of one interface
// that kernels dispatch over by tag.

#include <orvane/compute/Buffer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane {

// A device table's map from a name (or a scene object's id) to what it holds.
template <typename T>
using DeviceMap = std::unordered_map<std::string, T>;
// A device buffer that kernel builders may keep alive beside the table.
template <typename T>
using SharedBuffer = std::shared_ptr<compute::Buffer<T>>;

// A table of objects of one interface, addressed by the tag that emplace
// returns (their position). Kernels dispatch over it by tag.
template <typename T>
class Polymorphic {
public:
    uint32_t emplace(std::shared_ptr<T> object) {
        objects.push_back(std::move(object));
        return static_cast<uint32_t>(objects.size() - 1);
    }
    size_t size() const noexcept { return objects.size(); }
    bool empty() const noexcept { return objects.empty(); }
    T *operator[](size_t tag) const noexcept { return tag < objects.size() ? objects[tag].get() : nullptr; }
    void clear() noexcept { objects.clear(); }

private:
    std::vector<std::shared_ptr<T>> objects;
};

} // namespace orvane
