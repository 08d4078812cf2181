#pragma once
// Not an SDK header: the fake's failure for a call it does not define.
// A call of the fake Houdini that nothing here defines fails loudly, naming
// the call, instead of answering something plausible.

#include "HDK_API.h"

namespace hdk {

[[noreturn]] HDK_API void Unsupported(const char *call);

} // namespace hdk
