#pragma once
// The render command: a final frame into the Render View, or the start of
// interactive rendering. The state it keeps is process-wide (PluginState.h).

#include "maya/MArgDatabase.h"
#include "maya/MPxCommand.h"
#include "maya/MSyntax.h"

class KestraMayaController : public MPxCommand {
public:
    static const char *cmdName;
    static void *creator() { return new KestraMayaController; }
    static MSyntax newSyntax();
    MStatus doIt(const MArgList &args) override;
    static void parseSyntax(MArgDatabase &database);
    static MStatus updateRenderViewDefault();
    static MStatus updateRenderViewIpr();
};
