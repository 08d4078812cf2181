#include "RenderCore/Internal/PreparationSlot.h"

namespace orvane {

PreparationSlot &PreparationSlot::Instance() {
    static PreparationSlot slot;
    return slot;
}

PreparationSlot::~PreparationSlot() { JoinLocked(); }

void PreparationSlot::JoinLocked() {
    // A thread never waits for itself (a render core destroyed on its own
    // preparation thread).
    if (thread && thread->joinable() && thread->get_id() != std::this_thread::get_id()) thread->join();
    if (thread && !thread->joinable()) {
        thread.reset();
        owner = nullptr;
    }
}

void PreparationSlot::Join() {
    std::lock_guard lock{mutex};
    JoinLocked();
}

void PreparationSlot::JoinIfOwnedBy(const RenderCore *core) {
    std::lock_guard lock{mutex};
    if (owner == core) JoinLocked();
}

void PreparationSlot::Start(const RenderCore *core, std::function<void()> body) {
    std::lock_guard lock{mutex};
    JoinLocked();
    if (thread && thread->joinable()) thread->detach(); // only a thread that started this call itself
    thread = std::make_unique<std::thread>(std::move(body));
    owner = core;
}

bool PreparationSlot::Occupied() {
    std::lock_guard lock{mutex};
    return thread != nullptr;
}

} // namespace orvane
