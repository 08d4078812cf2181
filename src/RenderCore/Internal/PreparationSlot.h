#pragma once
// The one slot of the process for a preparation thread. Every preparation
// first joins the thread in it, whichever render core started that thread:
// each preparation sets the shader nodes' process-wide settings pointer
// (which code reads that has no render core's settings at hand), so two
// preparations must never overlap. Their plans' parameter blocks are each
// core's own.

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace orvane {

class RenderCore;

class PreparationSlot {
public:
    static PreparationSlot &Instance();
    // Joins the thread in the slot (waiting for its preparation) and empties
    // the slot; nothing when it is empty.
    void Join();
    // The same, but only when the thread in the slot prepares `owner`.
    void JoinIfOwnedBy(const RenderCore *owner);
    // Runs `body` on a new thread kept in the slot, after joining the one in
    // it. Throws std::system_error when no thread can be started.
    void Start(const RenderCore *owner, std::function<void()> body);
    bool Occupied();

    ~PreparationSlot(); // a thread still in the slot at process exit is joined

private:
    void JoinLocked();
    std::mutex mutex;
    std::unique_ptr<std::thread> thread;
    const RenderCore *owner = nullptr;
};

} // namespace orvane
