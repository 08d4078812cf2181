#pragma once
// "kestraExportExr": the AOV buffers of the last final render as one EXR
// file of layers, with cryptomatte metadata and the render settings as text.

#include "maya/MPxCommand.h"

class ExportExrCommand : public MPxCommand {
public:
    static void *creator() { return new ExportExrCommand; }
    MStatus doIt(const MArgList &args) override;
};
