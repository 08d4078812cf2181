#pragma once
// USD runs some of its clean-up as detached work: a layer's data, for one,
// is freed on a thread of its detached dispatcher after the last reference
// is gone, and a waiter thread of USD's own waits on that dispatcher for
// the rest of the process, every 50 ms or so. A process that exits while
// either is inside the task library has the library's static state
// destroyed under it, and the thread then calls into freed objects: the
// process aborts ("pure virtual method called", "terminate called without
// an active exception"), with status 134 instead of its own.

namespace orvane::usd {

// Blocks until every piece of detached work USD has started is done.
void WaitForDetachedWork();

// Ends a program that used USD: waits for USD's detached work, flushes the
// standard streams and leaves the process with `status` without running
// static destructors, so that USD's waiter thread (which nothing can stop
// or join) is never inside the task library while that library is torn
// down. Every object of the program's own must be gone before the call:
// nothing else is destroyed.
[[noreturn]] void ExitAfterUsd(int status);

} // namespace orvane::usd
