#include "HdKsTokens.h"

#include <atomic>

const HdKsTokensType &HdKsTokens() {
    // Lock-free: threads that race each make a table, one installs it, the
    // others destroy theirs and take the installed one. It lives as long as
    // the process, as USD's static token tables do.
    static std::atomic<HdKsTokensType *> table{nullptr};
    HdKsTokensType *current = table.load(std::memory_order_acquire);
    if (current) return *current;
    auto *fresh = new HdKsTokensType();
    if (table.compare_exchange_strong(current, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh;
    return *current;
}
