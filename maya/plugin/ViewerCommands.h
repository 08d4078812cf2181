#pragma once
// "kestraShowPrevo" opens the viewer window on a thread of its own;
// "kestraLastUpdate" reports when interactive rendering last started.

#include "maya/MPxCommand.h"

class ShowPrevoCommand : public MPxCommand {
public:
    static void *creator() { return new ShowPrevoCommand; }
    MStatus doIt(const MArgList &args) override;
};

class LastUpdateCommand : public MPxCommand {
public:
    static void *creator() { return new LastUpdateCommand; }
    MStatus doIt(const MArgList &args) override;
};

// The viewer thread's body.
void ViewerThreadMain();
