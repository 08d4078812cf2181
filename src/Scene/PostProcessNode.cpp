/*
 * Hands out node serials, atomic and counting from 1.
 */
#include "Scene/PostProcessNode.h"

#include <atomic>

namespace orvane {

uint64_t PostProcessNode::NextSerial() noexcept {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

} // namespace orvane
