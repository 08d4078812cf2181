#pragma once
// The one language of the fake Houdini, shared by every VOP node.

#include "VOP/VOP_Language.h"

namespace hdk {

const VOP_Language &FakeLanguage();

} // namespace hdk
