/*
 * Parses the render command's flags into process-wide state and then starts either a final frame
 * or interactive rendering. Since that state outlives the command object, sizes and IPR mode carry
 * over from one call to the next until a flag changes them.
 */
#include "plugin/KestraMayaController.h"

#include "plugin/PluginState.h"

// Loading the plug-in may replace this name before the command is registered, and unloading uses
// the same pointer to deregister it.
const char *KestraMayaController::cmdName = "orvaneRenderMain";

MSyntax KestraMayaController::newSyntax() {
    // MArgDatabase parses against this list, so a flag must be declared here before it can be
    // queried.
    MSyntax s;
    s.addFlag("-c", "-camera", MSyntax::kSelectionItem);
    s.addFlag("-b", "-background");
    s.addFlag("-e", "-editMode");
    s.addFlag("-v", "-verbose");
    s.addFlag("-ir", "-immediateRefresh");
    s.addFlag("-fr", "-fullRefresh");
    s.addFlag("-r", "-radius", MSyntax::kDouble);
    s.addFlag("-sx", "-sizeX", MSyntax::kLong);
    s.addFlag("-sy", "-sizeY", MSyntax::kLong);
    s.addFlag("-tx", "-sizeTileX", MSyntax::kLong);
    s.addFlag("-ty", "-sizeTileY", MSyntax::kLong);
    s.addFlag("-nl", "-numberLoops", MSyntax::kLong);
    s.addFlag("-p", "-pause", MSyntax::kBoolean);
    s.addFlag("-ipr", "-iprMode", MSyntax::kBoolean);
    s.addFlag("-lft", "-leftEdge", MSyntax::kDouble);
    s.addFlag("-rgt", "-rightEdge", MSyntax::kDouble);
    s.addFlag("-tp", "-topEdge", MSyntax::kDouble);
    s.addFlag("-bot", "-bottomEdge", MSyntax::kDouble);
    s.addFlag("-rc", "-useRandomColors", MSyntax::kBoolean);
    return s;
}

void KestraMayaController::parseSyntax(MArgDatabase &database) {
    // Edit mode is set anew on each call, unlike the values below, which keep their last setting
    // when their flag is absent.
    editMode = database.isFlagSet("-e");
    if (database.isFlagSet("-sx")) database.getFlagArgument("-sx", 0, imageWidth);
    if (database.isFlagSet("-sy")) database.getFlagArgument("-sy", 0, imageHeight);
    if (database.isFlagSet("-ipr")) database.getFlagArgument("-ipr", 0, iprMode);
}

MStatus KestraMayaController::doIt(const MArgList &args) {
    MArgDatabase database(newSyntax(), args);
    parseSyntax(database);
    // A call without arguments keeps the last camera, while one with arguments but no "-c" clears
    // it.
    if (args.length() > 0) {
        // In edit mode the sizes and IPR mode have already been stored, but the camera stays and
        // no render starts.
        if (database.isFlagSet("-e")) return MStatus::kSuccess;
        if (database.isFlagSet("-c")) {
            MSelectionList list;
            database.getFlagArgument("-c", 0, list);
            if (list.length() > 0) list.getDagPath(0, renderCamera);
        } else {
            renderCamera = MDagPath();
        }
    }
    if (editMode) return MStatus::kSuccess;
    if (iprMode)
        updateRenderViewIpr();
    else
        updateRenderViewDefault();
    return MStatus::kSuccess;
}
