#pragma once
// The shader registry's version name of the USD where the registry no
// longer has the node-definition layer beneath it.

#include "ndr/NdrTypes.h"

using SdrVersion = NdrVersion;
