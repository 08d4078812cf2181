#pragma once
// What Houdini looks up in the library by plain name: the entry that fills
// the VOP operator table, and the Houdini release and compiler the library
// is built for.

#include "OP/OP_OperatorTable.h"

#define ORVHOU_EXPORT __attribute__((visibility("default")))

extern "C" {

// Adds the five operators, Volume first and AOVs last. An operator the
// table refuses is not available; the others are still added.
ORVHOU_EXPORT void newVopOperator(OP_OperatorTable *table);

ORVHOU_EXPORT void HoudiniDSOVersion(const char **version);
ORVHOU_EXPORT void HoudiniDSOVersionFull(const char **version);
ORVHOU_EXPORT int HoudiniCompilerVersion();
}
