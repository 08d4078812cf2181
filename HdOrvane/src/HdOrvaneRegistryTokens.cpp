#include "HdOrvaneRegistryTokens.h"

#include <atomic>

namespace {
std::atomic<HdOrvaneRegistryTokensType *> tokens{nullptr};
}

const HdOrvaneRegistryTokensType &HdOrvaneRegistryTokens() {
    HdOrvaneRegistryTokensType *current = tokens.load(std::memory_order_acquire);
    if (current) return *current;
    // Two first callers may both build a set; one installs it, the other
    // throws its copy away and uses the installed one.
    auto *mine = new HdOrvaneRegistryTokensType();
    if (tokens.compare_exchange_strong(current, mine, std::memory_order_acq_rel)) return *mine;
    delete mine;
    return *current;
}
