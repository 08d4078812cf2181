#pragma once
// The core's process-wide device as the delegates share it. The first live
// delegate initialises it for its backend; while any delegate lives, another
// one keeps the running device (a different backend is refused with a
// warning, since initialising would reset the shared kernels and replace the
// device under the live core). A renderer plug-in shuts the device down only
// when a delegate was created since the last shut-down and none lives now.

#include <string>

namespace HdKsRuntime {
// Called by each delegate's set-up.
void InitializeCore(const std::string &backend);
// Called by each delegate's destructor.
void DelegateGone();
// Called by each plug-in's destructor.
void PluginGone();
int LiveDelegates();
// The marker a delegate creation sets and a shut-down clears.
bool DelegateCreated();
void MarkDelegateCreated();
} // namespace HdKsRuntime
