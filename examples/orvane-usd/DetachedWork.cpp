#include "DetachedWork.h"

#include <pxr/base/work/detachedTask.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::usd {

void WaitForDetachedWork() {
#if defined(ORVANE_USD_HAS_WAIT_FOR_DETACHED_TASKS)
    WorkWaitForDetachedTasks();
#else
    // Releases before the call above existed: the dispatcher that runs the
    // detached work (declared in the same header), whose Wait may be called
    // from any thread while USD's own waiter waits on it too.
    Work_GetDetachedDispatcher().Wait();
#endif
}

void ExitAfterUsd(int status) {
    WaitForDetachedWork();
    // Waiting is not enough: USD's waiter thread may still be on its way out
    // of its own wait (under load, for milliseconds) when main returns, and
    // the exit handlers would tear the task library down under it (measured:
    // 13 aborts in 200 runs of bad stages at load 35, with the wait above).
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace orvane::usd
