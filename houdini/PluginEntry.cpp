/*
 * Registers the five operators with Houdini's VOP table and reports the release and compiler the
 * library was built for.
 */
#include "PluginEntry.h"

#include "Operators.h"

#include <memory>

void newVopOperator(OP_OperatorTable *table) {
    // The list holds function pointers, so an operator is created only when its turn comes, after
    // the one before has been accepted or destroyed.
    for (VOP_Operator *(*create)() : {orvhou::CreateVolumeOperator, orvhou::CreateCellNoiseOperator,
                                      orvhou::CreatePerlinNoiseOperator, orvhou::CreateRayTracedOperator,
                                      orvhou::CreateAOVsOperator}) {
        // A refused operator stays ours: without this it would leak.
        std::unique_ptr<VOP_Operator> op(create());
        if (table->addOperator(op.get(), nullptr))
            op.release();
    }
}

// The text is a literal, so the pointer handed back stays valid.
void HoudiniDSOVersion(const char **version) { *version = "21.0"; }

void HoudiniDSOVersionFull(const char **version) { *version = "21.0.512"; }

int HoudiniCompilerVersion() { return 1943; }
